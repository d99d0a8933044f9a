#pragma once
// Holds one measurement back from the heart-rate upload while it lasts: the measure screen takes
// one for a new measurement from the moment the measurement is bound to the user until its result
// screen has saved or discarded it, so that no upload carries a measurement whose type, feeling and
// note are still being chosen (a later change of an uploaded measurement stays on this device), nor
// one that is about to be discarded. Upload passes leave held measurements out; the first pass
// after the hold ends takes them.
//
// Movable, not copyable; ending it twice (release, then destruction) ends it once. Main thread
// only, like the upload.
#include <QString>

class KDDatabaseHeartRateMeasurement;

class KDHeartRateUploadHold {
public:
    KDHeartRateUploadHold() = default;
    explicit KDHeartRateUploadHold(const KDDatabaseHeartRateMeasurement &measurement);
    ~KDHeartRateUploadHold();
    KDHeartRateUploadHold(KDHeartRateUploadHold &&other) noexcept;
    KDHeartRateUploadHold &operator=(KDHeartRateUploadHold &&other) noexcept;
    KDHeartRateUploadHold(const KDHeartRateUploadHold &) = delete;
    KDHeartRateUploadHold &operator=(const KDHeartRateUploadHold &) = delete;

    // Ends the hold now.
    void release();
    bool isActive() const { return !m_objectId.isEmpty(); }

    // Whether some hold of the measurement (by its objectId) is active.
    static bool isHeld(const QString &measurementObjectId);

private:
    QString m_objectId;
};
