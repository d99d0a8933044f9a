/*
 * Packs lists of session samples into one count-prefixed run of fixed-size big-endian records and
 * unpacks them, with base64 text as the carrier. Each dataFor... method feeds a TraceWriter field
 * by field. The matching decode...Data method passes decodeTrace a lambda that reads the same
 * fields through a TraceReader in the same order. A field that is added, moved or resized must
 * therefore change on both sides and in the record size constant together. TraceReader draws every
 * field through readData and latches its first failure, so decodeTrace tests ok() once per record.
 * The decode... methods that take text run dataForBase64String first and then the byte decoder.
 */
#include "network/trace/KDFTraceConverter.h"

#include "common/Converter.h"
#include "common/KDUnitConverter.h"
#include "network/trace/KDTraceNumbers.h"
#include "platform/ConsoleLog.h"

#include <functional>

using namespace KDTraceNumbers;

namespace {

// An invalid date packs as 0, which unpacks as a valid date at the epoch, so an unset time stamp
// does not come back unset.
qint64 milliseconds(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

QDateTime dateOfMilliseconds(qint64 milliseconds)
{
    // UTC keeps the decoded date independent of the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Appends big-endian fields to one buffer, starting with the record count.
class TraceWriter {
public:
    // Writing the count in the constructor puts it ahead of every record. The reservation is exact
    // for full records, e.g. 10 GPS samples reserve 4 + 10 × 38 = 384 bytes.
    TraceWriter(qsizetype count, int recordSize)
    {
        m_data.reserve(4 + count * recordSize);
        // A list longer than the qint32 range is written with its count saturated to 2147483647.
        int32(truncated<qint32>(static_cast<double>(count)));
    }
    // The unsigned byte goes through qint8 keeping its eight bits, e.g. 200 is passed on as -56.
    void uint8(quint8 value) { m_data += Converter::dataForInt8(static_cast<qint8>(value)); }
    void int16(qint16 value) { m_data += Converter::dataForShort(value); }
    void int32(qint32 value) { m_data += Converter::dataForInt(value); }
    void int64(qint64 value) { m_data += Converter::dataForLongLong(value); }
    void float32(float value) { m_data += Converter::dataForFloat(value); }
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads big-endian fields in order; after the first read past the end every read answers 0 and
// `ok()` stays false.
class TraceReader {
public:
    // Keeps a reference to `data`, so the array must outlive the reader, as it does inside
    // decodeTrace.
    explicit TraceReader(const QByteArray &data) : m_data(data) {}

    bool ok() const { return m_ok; }
    qint64 remaining() const { return m_data.size() - m_position; }

    // The signed read is cast back, so a stored 0xC8 comes out as 200 again.
    quint8 uint8() { return static_cast<quint8>(read<qint8>(1, Converter::int8ForData)); }
    qint16 int16() { return read<qint16>(2, Converter::shortForData); }
    qint32 int32() { return read<qint32>(4, Converter::intForData); }
    qint64 int64() { return read<qint64>(8, Converter::longLongForData); }
    float float32() { return read<float>(4, Converter::floatForData); }

private:
    template <typename T>
    T read(qint64 length, std::optional<T> (*decode)(const QByteArray &))
    {
        // Once a read has failed, no later read touches the data, and the position stays where the
        // failing read began.
        if (!m_ok)
            return T();
        const std::optional<QByteArray> bytes = KDFTraceConverter::readData(m_data, m_position, length);
        // Too few bytes (readData answers nothing) and a decode refusal latch the same failure.
        const std::optional<T> value = bytes ? decode(*bytes) : std::nullopt;
        if (!value) {
            m_ok = false;
            return T();
        }
        return *value;
    }

    const QByteArray &m_data;
    qint64 m_position = 0;
    bool m_ok = true;
};

// Reads the count and refuses a count the remaining bytes cannot hold, then calls readRecord once
// per record. On failure the reason goes to `failure` when it is non-null, and nothing is
// returned.
template <typename Sample>
std::optional<QList<Sample>> decodeTrace(const QByteArray &data, int recordSize,
                                         const std::function<Sample(TraceReader &)> &readRecord, QString *failure)
{
    TraceReader reader(data);
    const qint32 count = reader.int32();
    if (!reader.ok()) {
        if (failure)
            *failure = QStringLiteral("the data (%1 bytes) holds no record count").arg(data.size());
        return std::nullopt;
    }
    QList<Sample> samples;
    if (count <= 0)
        return samples;
    // Checked before anything is reserved, in 64 bits: a count cannot make the trace allocate more
    // than its data could fill.
    if (static_cast<qint64>(count) * recordSize > reader.remaining()) {
        // For example, a GPS count of 3 needs 114 bytes after the count; 100 bytes of data leave
        // 96, so the trace is refused here.
        if (failure)
            *failure = QStringLiteral("the data announces %1 records of %2 bytes but holds %3 bytes after the count")
                           .arg(count)
                           .arg(recordSize)
                           .arg(reader.remaining());
        return std::nullopt;
    }
    samples.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        Sample sample = readRecord(reader);
        // With the length already checked, this trips only when readRecord consumes more than
        // recordSize bytes per record, so it also catches a lambda and its size constant drifting
        // apart.
        if (!reader.ok()) {
            if (failure)
                *failure = QStringLiteral("the data ends inside record %1 of %2").arg(i + 1).arg(count);
            return std::nullopt;
        }
        samples.append(std::move(sample));
    }
    return samples;
}

// The byte holds hundredths: 87 becomes 0.87, and 255, the largest, becomes 2.55.
float signalStrengthOfByte(quint8 value)
{
    return static_cast<float>(value) * 0.01f;
}

quint8 byteOfSignalStrength(float signalStrength)
{
    // Rounded to hundredths, then cut to the low byte rather than clamped: 0.874 gives 87, while
    // 3.0 gives 300 and is stored as 44.
    return lowByte(rounded<qint64>(static_cast<double>(signalStrength) * 100.0));
}

} // namespace

// --- Packing --------------------------------------------------------------------------------------

QByteArray KDFTraceConverter::dataForGPSTrace(const QList<KDNetworkLocation> &trace)
{
    // Each record is 8+4+4+4+1+1+4+4+4+2+2 = 38 bytes, in the order written below.
    TraceWriter writer(trace.size(), kGPSRecordSize);
    for (const KDNetworkLocation &sample : trace) {
        writer.int64(sample.unixTimestamp);
        writer.float32(sample.longitude);
        writer.float32(sample.latitude);
        writer.float32(sample.altitude);
        // Accuracies are rounded and clamped to whole metres from 0 to 255, e.g. 4.6 gives 5 and
        // 300.4 gives 255.
        writer.uint8(clampedByte(sample.gpsVerticalAccuracy));
        writer.uint8(clampedByte(sample.gpsHorizontalAccuracy));
        // Stored as km/h; the decoder converts it back with kphToMps.
        writer.float32(KDUnitConverter::mpsToKph(sample.sessionSpeed));
        writer.int32(sample.sessionDuration);
        // Distance is truncated, e.g. 1234.9 is stored as 1234.
        writer.int32(truncated<qint32>(sample.sessionDistance));
        // Only the low 16 bits survive, so a gain of 70000 is stored as 4464.
        writer.int16(low16Bits(sample.sessionElevationGain));
        writer.int16(low16Bits(sample.sessionElevationLoss));
    }
    return writer.data();
}

QByteArray KDFTraceConverter::dataForHeartRateTrace(const QList<KDNetworkHeartRate> &trace)
{
    // 8 + 1 + 1 + 4 + 4 = 18 bytes per record.
    TraceWriter writer(trace.size(), kHeartRateRecordSize);
    for (const KDNetworkHeartRate &sample : trace) {
        writer.int64(milliseconds(sample.timestamp));
        // A heart rate above 255 keeps only its low byte, e.g. 256 is stored as 0.
        writer.uint8(lowByte(sample.heartRate));
        writer.uint8(byteOfSignalStrength(sample.signalStrength));
        writer.int32(sample.sessionDuration);
        // Unlike the GPS record, distance here is rounded half away from zero: 12.5 gives 13.
        writer.int32(rounded<qint32>(sample.sessionDistance));
    }
    return writer.data();
}

QByteArray KDFTraceConverter::dataForCadenceTrace(const QList<KDNetworkCadence> &trace)
{
    TraceWriter writer(trace.size(), kCadenceRecordSize);
    for (const KDNetworkCadence &sample : trace) {
        writer.int64(milliseconds(sample.timestamp));
        // Signal strength follows the crank revolutions here, not the cadence byte; the decoder
        // reads them in this same order.
        writer.uint8(lowByte(sample.cadence));
        writer.int32(sample.totalCrankRevolutions);
        writer.uint8(byteOfSignalStrength(sample.signalStrength));
        writer.int32(sample.sessionDuration);
        writer.int32(rounded<qint32>(sample.sessionDistance));
    }
    return writer.data();
}

QByteArray KDFTraceConverter::dataForSpeedTrace(const QList<KDNetworkSpeed> &trace)
{
    TraceWriter writer(trace.size(), kSpeedRecordSize);
    for (const KDNetworkSpeed &sample : trace) {
        writer.int64(milliseconds(sample.timestamp));
        // The whole metres per second become km/h as a float; decoding truncates back to whole
        // metres per second.
        writer.float32(KDUnitConverter::mpsToKph(static_cast<float>(sample.speed)));
        writer.uint8(lowByte(sample.sourceType));
        writer.uint8(byteOfSignalStrength(sample.signalStrength));
        writer.int32(sample.sessionDuration);
        writer.int32(rounded<qint32>(sample.sessionDistance));
    }
    return writer.data();
}

QByteArray KDFTraceConverter::dataForElevationTrace(const QList<KDNetworkElevation> &trace)
{
    // 8 + 4 + 1 + 4 + 4 = 21 bytes per record; tileSetId is not written.
    TraceWriter writer(trace.size(), kElevationRecordSize);
    for (const KDNetworkElevation &sample : trace) {
        writer.int64(milliseconds(sample.timestamp));
        writer.float32(sample.elevation);
        writer.uint8(lowByte(sample.sourceType));
        writer.int32(sample.sessionDuration);
        writer.int32(rounded<qint32>(sample.sessionDistance));
    }
    return writer.data();
}

QByteArray KDFTraceConverter::dataForStepTrace(const QList<KDNetworkStep> &trace)
{
    TraceWriter writer(trace.size(), kStepRecordSize);
    for (const KDNetworkStep &sample : trace) {
        writer.int64(milliseconds(sample.timestamp));
        // The step fields are doubles and are truncated toward zero, e.g. a frequency of 170.9 is
        // stored as 170.
        writer.int32(truncated<qint32>(sample.step));
        writer.int16(truncated<qint16>(sample.stepFrequency));
        // The duration is in seconds in the sample and in milliseconds in the record: 12.3456 s
        // becomes 12345 ms.
        writer.int32(truncated<qint32>(sample.sessionDuration * 1000.0));
        writer.int32(truncated<qint32>(sample.sessionDistance));
    }
    return writer.data();
}

// --- Unpacking ------------------------------------------------------------------------------------

std::optional<QList<KDNetworkLocation>> KDFTraceConverter::decodeGPSTraceData(const QByteArray &data)
{
    return decodeTrace<KDNetworkLocation>(data, kGPSRecordSize, [](TraceReader &reader) {
        KDNetworkLocation sample;
        // gpsUnixTimestamp is absent from the record and stays 0 in decoded samples.
        sample.unixTimestamp = reader.int64();
        sample.longitude = reader.float32();
        sample.latitude = reader.float32();
        sample.altitude = reader.float32();
        // Accuracies come back as the whole metres they were packed as, and distance as its whole
        // packed value.
        sample.gpsVerticalAccuracy = reader.uint8();
        sample.gpsHorizontalAccuracy = reader.uint8();
        sample.sessionSpeed = KDUnitConverter::kphToMps(reader.float32());
        sample.sessionDuration = reader.int32();
        sample.sessionDistance = static_cast<float>(reader.int32());
        sample.sessionElevationGain = reader.int16();
        sample.sessionElevationLoss = reader.int16();
        return sample;
    }, nullptr);
}

std::optional<QList<KDNetworkHeartRate>> KDFTraceConverter::decodeHeartrateTraceData(const QByteArray &data)
{
    return decodeTrace<KDNetworkHeartRate>(data, kHeartRateRecordSize, [](TraceReader &reader) {
        KDNetworkHeartRate sample;
        sample.timestamp = dateOfMilliseconds(reader.int64());
        sample.heartRate = reader.uint8();
        sample.signalStrength = signalStrengthOfByte(reader.uint8());
        sample.sessionDuration = reader.int32();
        sample.sessionDistance = static_cast<float>(reader.int32());
        return sample;
    }, nullptr);
}

std::optional<QList<KDNetworkCadence>> KDFTraceConverter::decodeCadenceTraceData(const QByteArray &data)
{
    return decodeTrace<KDNetworkCadence>(data, kCadenceRecordSize, [](TraceReader &reader) {
        KDNetworkCadence sample;
        sample.timestamp = dateOfMilliseconds(reader.int64());
        // Read in the packing order: cadence, revolutions, then signal strength.
        sample.cadence = reader.uint8();
        sample.totalCrankRevolutions = reader.int32();
        sample.signalStrength = signalStrengthOfByte(reader.uint8());
        sample.sessionDuration = reader.int32();
        sample.sessionDistance = static_cast<float>(reader.int32());
        return sample;
    }, nullptr);
}

std::optional<QList<KDNetworkSpeed>> KDFTraceConverter::decodeSpeedTraceData(const QByteArray &data)
{
    // Only the speed decoder collects the failure reason, in order to log it; the other decoders
    // pass nullptr and fail silently.
    QString failure;
    auto trace = decodeTrace<KDNetworkSpeed>(data, kSpeedRecordSize, [](TraceReader &reader) {
        KDNetworkSpeed sample;
        sample.timestamp = dateOfMilliseconds(reader.int64());
        // Truncated toward zero, so a conversion giving 4.99 m/s yields 4.
        sample.speed = truncated<int>(KDUnitConverter::kphToMps(reader.float32()));
        sample.sourceType = reader.uint8();
        sample.signalStrength = signalStrengthOfByte(reader.uint8());
        sample.sessionDuration = reader.int32();
        sample.sessionDistance = static_cast<float>(reader.int32());
        return sample;
    }, &failure);
    if (!trace)
        ConsoleLog::log(QStringLiteral("Trace > ERROR decoding Speed trace! --> %1").arg(failure));
    return trace;
}

std::optional<QList<KDNetworkLocation>> KDFTraceConverter::decodeGPSTraces(const QString &base64)
{
    // A bad base64 text and a bad record stream both answer nothing, and the caller cannot tell
    // them apart.
    const auto data = dataForBase64String(base64);
    return data ? decodeGPSTraceData(*data) : std::nullopt;
}

std::optional<QList<KDNetworkHeartRate>> KDFTraceConverter::decodeHeartrateTraces(const QString &base64)
{
    const auto data = dataForBase64String(base64);
    return data ? decodeHeartrateTraceData(*data) : std::nullopt;
}

std::optional<QList<KDNetworkCadence>> KDFTraceConverter::decodeCadenceTrace(const QString &base64)
{
    const auto data = dataForBase64String(base64);
    return data ? decodeCadenceTraceData(*data) : std::nullopt;
}

std::optional<QList<KDNetworkSpeed>> KDFTraceConverter::decodeSpeedTrace(const QString &base64)
{
    const auto data = dataForBase64String(base64);
    return data ? decodeSpeedTraceData(*data) : std::nullopt;
}

// --- Base64 and reading -------------------------------------------------------------------------------

std::optional<QByteArray> KDFTraceConverter::dataForBase64String(const QString &text)
{
    QByteArray characters;
    characters.reserve(text.size());
    for (const QChar c : text) {
        // Line breaks are dropped before the length check, so text wrapped at 76 characters by
        // base64StringForData is accepted.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        // Anything outside ASCII becomes a character that the strict decoder refuses.
        characters.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '*');
    }
    // A packed trace always holds at least its 4-byte count, so empty text is refused. For length,
    // "QUI" (3 characters) is refused, while 76 characters plus a trailing LF count as 76 and
    // pass.
    if (characters.isEmpty() || characters.size() % 4 != 0)
        return std::nullopt;
    // With AbortOnBase64DecodingErrors, any character outside the alphabet, including the '*'
    // substituted above, or misplaced padding fails the decode instead of being skipped.
    auto result = QByteArray::fromBase64Encoding(characters, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

QString KDFTraceConverter::base64StringForData(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray text;
    // Room for the text plus one line feed per full line. For example, 60 bytes encode to 80
    // characters, stored as 76, a line feed and 4.
    text.reserve(encoded.size() + encoded.size() / kBase64LineLength + 1);
    for (qsizetype start = 0; start < encoded.size(); start += kBase64LineLength) {
        const QByteArray line = encoded.mid(start, kBase64LineLength);
        text += line;
        // Only a full line gets its line feed, so 57 bytes (76 characters) end with one while 3
        // bytes (4 characters) do not.
        if (line.size() == kBase64LineLength)
            text += '\n';
    }
    // Base64 output is ASCII, so the Latin-1 conversion keeps every character.
    return QString::fromLatin1(text);
}

std::optional<QByteArray> KDFTraceConverter::readData(const QByteArray &data, qint64 &position, qint64 length)
{
    const qint64 size = data.size();
    // Comparing `length` with `size - position`, once the position is known to lie inside the
    // data, avoids the overflow that `position + length` could reach. For example, size 10,
    // position 8 and length 4 fail because 4 > 2, and the position stays 8.
    if (position < 0 || length < 0 || position > size || length > size - position)
        return std::nullopt;
    QByteArray bytes = data.mid(position, length);
    // The position advances only after a successful read.
    position += length;
    return bytes;
}
