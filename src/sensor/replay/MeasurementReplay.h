#pragma once
// MeasurementReplay measures a recording the way the application measures a fingertip on the camera:
// the recording becomes the back camera (a colour trace "time,R,G,B" through the replay source, any
// other file through the video-file source), and the camera manager, the sensor listener, the
// decoder and the store do the rest. The replay runs as fast as the pipeline takes frames (the
// camera's delivery gate holds it at the decoder's door, so no frame is lost) or, with `realtime`,
// at the recording's own pace; the decoder's clock is the recording's time either way (ReplayClock).
// A finished measurement is saved in the given store by KDFMeasurementRecordSaver, as the
// application saves it. pulsory-measure (bench/measure) and the sensor tests run it.
//
// Threads: run() on the main thread; it turns the main queue's event loop until the measurement has
// finished or failed or the recording has ended. It installs the recording as the only capture
// device for that time (the default device list afterwards). Events are reported on the main thread.
#include "database/KDDatabaseHeartRateMeasurement.h"

#include <QString>

#include <functional>
#include <memory>

class KDPersistentStore;

class MeasurementReplay {
public:
    struct Options {
        QString file;
        bool realtime = false;
        // Where the finished measurement is saved; none: nothing is saved.
        std::shared_ptr<KDPersistentStore> store;
        // Lines as the measurement goes: finger placed or lifted, progress, heart rate.
        std::function<void(const QString &line)> report;
    };

    enum class Outcome { Finished, TimedOut, EndedWithoutResult, Unreadable };

    struct Result {
        Outcome outcome = Outcome::Unreadable;
        int bpm = 0;
        // Recording time from the first frame to the result (the finish, the time-out, or the last
        // frame of a recording that ended without one).
        double secondsToResult = 0.0;
        // Frames of the recording that reached the sensor up to the result.
        int frames = 0;
        // Those frames per second of wall-clock time from the start to the result.
        double framesPerSecond = 0.0;
        // Frames in the recording (colour traces) or 0 when unknown (video files).
        int recordingFrames = 0;
        double recordingSeconds = 0.0;
        KDDatabaseHeartRateMeasurement::Ptr record;
        // Why the file could not be read, or why the record could not be saved.
        QString error;

        bool finished() const { return outcome == Outcome::Finished; }
    };

    static Result run(const Options &options);
};
