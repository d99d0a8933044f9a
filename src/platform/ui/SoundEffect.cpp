#include "platform/ui/SoundEffect.h"

#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace {
QtMessageHandler &forwardedHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Whether the machine has an audio output now. The first question starts Qt's audio backend,
// which, where no sound server answers (the ordinary state of a machine without audio), complains
// on the console; that complaint is dropped and the fact told once in the console's own words.
bool hasAudioOutput()
{
    static bool asked = false;
    if (std::exchange(asked, true))
        return !QMediaDevices::audioOutputs().isEmpty();
    forwardedHandler() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.startsWith(QLatin1String("PulseAudioService:")))
            return;
        forwardedHandler()(type, context, message);
    });
    const bool any = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(forwardedHandler());
    if (!any)
        ConsoleLog::log(QStringLiteral("Sound: no audio output; sounds are silent"));
    return any;
}
} // namespace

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
    if (m_path.isEmpty() || !QFileInfo::exists(m_path) || !hasAudioOutput())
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
