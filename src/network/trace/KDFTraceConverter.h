#pragma once
// Packs the sample traces of a sport session into the server's binary records and unpacks them.
//
// A packed trace is a signed 32-bit record count followed by that many records of one kind, every
// multi-byte value big-endian, floats IEEE 754 single, no padding (GPS 38 bytes, heart rate 18,
// cadence 22, speed 22, elevation 21, step 22 bytes per record). Time stamps are milliseconds since
// 1970. The packed bytes travel as base64 text with a line feed after every 76 characters.
//
// Packing never fails: a value outside its field is saturated (floats) or cut to the field's low
// bits (integers), never undefined. Unpacking answers nothing for data that ends before the records
// it announces; the count is checked against the bytes that remain before anything is reserved, a
// negative count gives an empty trace, and bytes after the last record are ignored. Base64 text is
// refused when it holds a character outside the alphabet other than CR and LF, or is not padded to
// a multiple of four characters.
//
// Class methods only; pure apart from the console line of a failed speed trace; any thread.
#include "network/trace/KDNetworkCadence.h"
#include "network/trace/KDNetworkElevation.h"
#include "network/trace/KDNetworkHeartRate.h"
#include "network/trace/KDNetworkLocation.h"
#include "network/trace/KDNetworkSpeed.h"
#include "network/trace/KDNetworkStep.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class KDFTraceConverter {
public:
    static constexpr int kGPSRecordSize = 38;
    static constexpr int kHeartRateRecordSize = 18;
    static constexpr int kCadenceRecordSize = 22;
    static constexpr int kSpeedRecordSize = 22;
    static constexpr int kElevationRecordSize = 21;
    static constexpr int kStepRecordSize = 22;
    static constexpr int kBase64LineLength = 76;

    // --- Packing (count, then one record per sample in order)
    static QByteArray dataForGPSTrace(const QList<KDNetworkLocation> &trace);
    static QByteArray dataForHeartRateTrace(const QList<KDNetworkHeartRate> &trace);
    static QByteArray dataForCadenceTrace(const QList<KDNetworkCadence> &trace);
    static QByteArray dataForSpeedTrace(const QList<KDNetworkSpeed> &trace);
    static QByteArray dataForElevationTrace(const QList<KDNetworkElevation> &trace);
    static QByteArray dataForStepTrace(const QList<KDNetworkStep> &trace);

    // --- Unpacking of base64 text (dataForBase64String, then the matching ...Data method)
    static std::optional<QList<KDNetworkLocation>> decodeGPSTraces(const QString &base64);
    static std::optional<QList<KDNetworkHeartRate>> decodeHeartrateTraces(const QString &base64);
    static std::optional<QList<KDNetworkCadence>> decodeCadenceTrace(const QString &base64);
    static std::optional<QList<KDNetworkSpeed>> decodeSpeedTrace(const QString &base64);

    // --- Unpacking of packed bytes
    static std::optional<QList<KDNetworkLocation>> decodeGPSTraceData(const QByteArray &data);
    static std::optional<QList<KDNetworkHeartRate>> decodeHeartrateTraceData(const QByteArray &data);
    static std::optional<QList<KDNetworkCadence>> decodeCadenceTraceData(const QByteArray &data);
    // Also writes "Trace > ERROR decoding Speed trace! --> <reason>" to the console on failure.
    static std::optional<QList<KDNetworkSpeed>> decodeSpeedTraceData(const QByteArray &data);

    // --- Base64
    // Standard base64 decoding; line breaks (CR, LF) are skipped. Nothing for empty or invalid text.
    static std::optional<QByteArray> dataForBase64String(const QString &text);
    // Standard base64 with "=" padding and a line feed after every 76 characters (also after the
    // last line when the text's length is a multiple of 76).
    static QString base64StringForData(const QByteArray &data);

    // The `length` bytes at `position`, which then advances by `length`; nothing (and the position
    // unchanged) when they do not all lie inside the data or an argument is negative.
    static std::optional<QByteArray> readData(const QByteArray &data, qint64 &position, qint64 length);
};
