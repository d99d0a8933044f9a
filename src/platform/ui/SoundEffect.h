#pragma once
// A short sound (a WAV file, usually from the bundle) played without blocking the main thread:
// Qt Multimedia's QSoundEffect loads it once and the audio backend mixes it, so `play()` returns at
// once and a new play restarts the sound. Where the machine has no audio output the effect is
// silent: nothing is loaded and `play()` only counts (the console says so once, and the audio
// backend's own complaint about the missing sound server is kept off it).
//
// The audio backend is asked for an output, and the file loaded, only on `prepare()` or the first
// `play()` (starting the backend takes tens of milliseconds, which a screen should not pay while it
// is being built).
//
// Main thread only. The effect owns its QSoundEffect.
#include <QObject>
#include <QString>

class QSoundEffect;

class SoundEffect : public QObject {
    Q_OBJECT
public:
    // The bundle's "<name>.<type>" in its "sounds" folder (or wherever the bundle finds it).
    static SoundEffect *fromBundle(const QString &name, const QString &type, QObject *parent = nullptr);
    // An empty or missing path gives a silent effect.
    explicit SoundEffect(const QString &path, QObject *parent = nullptr);
    ~SoundEffect() override;

    // Loads the sound now (once), so that a later play is heard without delay.
    void prepare();
    void play();

    QString path() const { return m_path; }
    // Whether plays reach an audio output (an output exists and the file was found); prepares.
    bool isAudible();
    // Plays asked for since creation, heard or not.
    int playCount() const { return m_playCount; }

private:
    QString m_path;
    QSoundEffect *m_effect = nullptr;
    bool m_prepared = false;
    int m_playCount = 0;
};
