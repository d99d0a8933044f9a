/*
 * Encodes numbers as big-endian bytes and decodes them back. Signed integers are cast to the
 * unsigned type of the same width, and floats are bit-cast to it, so one pair of helpers serves
 * every width. The decoders cast the result back to the signed or floating type. Decoding answers
 * nullopt when the array is shorter than the type's width, and reads only the leading bytes when
 * it is longer.
 */
#include "common/Converter.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace {

// The buffer is left uninitialised because qToBigEndian writes every byte of it. For example,
// 0x1234 as quint16 becomes the bytes 0x12, 0x34.
template <typename U>
QByteArray bigEndianBytes(U value)
{
    QByteArray bytes(static_cast<qsizetype>(sizeof(U)), Qt::Uninitialized);
    qToBigEndian<U>(value, bytes.data());
    return bytes;
}

template <typename U>
std::optional<U> fromBigEndianBytes(const QByteArray &data)
{
    // This size check is the only guard before the raw read, and any bytes past the width are
    // ignored.
    if (data.size() < static_cast<qsizetype>(sizeof(U)))
        return std::nullopt;
    return qFromBigEndian<U>(data.constData());
}

} // namespace

QByteArray Converter::dataForInt8(qint8 value)
{
    // One byte needs no ordering. For example, -1 becomes 0xFF.
    return QByteArray(1, static_cast<char>(value));
}

QByteArray Converter::dataForShort(qint16 value)
{
    // For example, -2 becomes 0xFFFE, which is written as FF FE.
    return bigEndianBytes<quint16>(static_cast<quint16>(value));
}

QByteArray Converter::dataForInt(qint32 value)
{
    return bigEndianBytes<quint32>(static_cast<quint32>(value));
}

QByteArray Converter::dataForLongLong(qint64 value)
{
    return bigEndianBytes<quint64>(static_cast<quint64>(value));
}

QByteArray Converter::dataForFloat(float value)
{
    static_assert(sizeof(float) == 4, "IEEE 754 single expected");
    // bit_cast keeps the exact bit pattern. For example, 1.0f is written as 3F 80 00 00.
    return bigEndianBytes<quint32>(std::bit_cast<quint32>(value));
}

QByteArray Converter::dataForDouble(double value)
{
    static_assert(sizeof(double) == 8, "IEEE 754 double expected");
    return bigEndianBytes<quint64>(std::bit_cast<quint64>(value));
}

std::optional<qint8> Converter::int8ForData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // An empty array answers nullopt. Otherwise only the first byte is read, so FF gives -1.
    return static_cast<qint8>(data.at(0));
}

std::optional<qint16> Converter::shortForData(const QByteArray &data)
{
    auto value = fromBigEndianBytes<quint16>(data);
    if (!value)
        return std::nullopt;
    // Casting back gives two's complement, so FF FE decodes to -2.
    return static_cast<qint16>(*value);
}

std::optional<qint32> Converter::intForData(const QByteArray &data)
{
    auto value = fromBigEndianBytes<quint32>(data);
    if (!value)
        return std::nullopt;
    return static_cast<qint32>(*value);
}

std::optional<qint64> Converter::longLongForData(const QByteArray &data)
{
    auto value = fromBigEndianBytes<quint64>(data);
    if (!value)
        return std::nullopt;
    return static_cast<qint64>(*value);
}

std::optional<float> Converter::floatForData(const QByteArray &data)
{
    auto value = fromBigEndianBytes<quint32>(data);
    if (!value)
        return std::nullopt;
    // The bit pattern comes back unchanged, so an encode followed by a decode returns the same
    // float.
    return std::bit_cast<float>(*value);
}

std::optional<double> Converter::doubleForData(const QByteArray &data)
{
    auto value = fromBigEndianBytes<quint64>(data);
    if (!value)
        return std::nullopt;
    return std::bit_cast<double>(*value);
}
