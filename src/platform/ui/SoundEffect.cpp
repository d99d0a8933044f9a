#include "platform/ui/SoundEffect.h"

#include "platform/Bundle.h"
#include "platform/MainQueue.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

SoundEffect *SoundEffect::fromBundle(const QString &name, const QString &type, QObject *parent)
{
    return new SoundEffect(Bundle::main().pathForResource(name, type, QStringLiteral("sounds")), parent);
}

SoundEffect::SoundEffect(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    Q_ASSERT(MainQueue::isMain());
    if (path.isEmpty() || !QFileInfo::exists(path) || QMediaDevices::audioOutputs().isEmpty())
        return;
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(path));
}

SoundEffect::~SoundEffect() = default;

void SoundEffect::play()
{
    ++m_playCount;
    if (m_effect)
        m_effect->play();
}
