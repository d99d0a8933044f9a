#pragma once
// Big-endian byte encoding and decoding of 8-, 16-, 32- and 64-bit integers and of IEEE 754 single
// and double floating-point numbers, as the binary trace format packs them.
//
// Encoders answer new bytes of the type's width. Decoders read the first bytes of what they are
// given and answer signed values (an unsigned field is the caller's reinterpretation); given fewer
// bytes than the width they answer nothing and never read past the end. Pure functions; thread-safe.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

class Converter {
public:
    static QByteArray dataForInt8(qint8 value);
    static QByteArray dataForShort(qint16 value);
    static QByteArray dataForInt(qint32 value);
    static QByteArray dataForLongLong(qint64 value);
    static QByteArray dataForFloat(float value);
    static QByteArray dataForDouble(double value);

    static std::optional<qint8> int8ForData(const QByteArray &data);
    static std::optional<qint16> shortForData(const QByteArray &data);
    static std::optional<qint32> intForData(const QByteArray &data);
    static std::optional<qint64> longLongForData(const QByteArray &data);
    static std::optional<float> floatForData(const QByteArray &data);
    static std::optional<double> doubleForData(const QByteArray &data);
};
