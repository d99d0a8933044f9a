#include "platform/ui/SoundEffect.h"

#include "platform/Bundle.h"
#include "platform/MainQueue.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

SoundEffect *SoundEffect::fromBundle(const QString &name, const QString &type, QObject *parent)
{
    return new SoundEffect(Bundle::main().pathForResource(name, type, QStringLiteral("sounds")), parent);
}

SoundEffect::SoundEffect(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    Q_ASSERT(MainQueue::isMain());
}

SoundEffect::~SoundEffect() = default;

void SoundEffect::prepare()
{
    Q_ASSERT(MainQueue::isMain());
    if (std::exchange(m_prepared, true))
        return;
    if (m_path.isEmpty() || !QFileInfo::exists(m_path) || QMediaDevices::audioOutputs().isEmpty())
        return;
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(m_path));
}

bool SoundEffect::isAudible()
{
    prepare();
    return m_effect != nullptr;
}

void SoundEffect::play()
{
    ++m_playCount;
    prepare();
    if (m_effect)
        m_effect->play();
}
