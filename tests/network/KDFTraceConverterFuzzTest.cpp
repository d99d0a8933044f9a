// A bounded fuzz run of the trace unpacking: a seeded random mutator over packed traces of every
// kind feeds the four decoders with raw bytes and with base64 text. Nothing may crash or read past
// the end (AddressSanitizer and UndefinedBehaviorSanitizer watch in the sanitized build), and what
// unpacks must be what the data can hold.
//
//   KD_FUZZ_ITERATIONS  inputs (default 1000; the sanitized CI run takes 5000)
//   KD_FUZZ_SEED        seed of the mutator (default 4121)
#include "network/trace/KDFTraceConverter.h"
#include "support/FuzzOptions.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

QList<QByteArray> seeds()
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    KDNetworkLocation location;
    location.unixTimestamp = 1700000000000;
    location.longitude = 8.5f;
    location.latitude = 47.4f;
    location.sessionSpeed = 3.0f;
    location.gpsHorizontalAccuracy = 5.0f;
    return {
        KDFTraceConverter::dataForGPSTrace({location, location, location}),
        KDFTraceConverter::dataForHeartRateTrace({{t, 120, 0.9f, 1000, 10}, {t, 140, 1.0f, 2000, 20}}),
        KDFTraceConverter::dataForCadenceTrace({{t, 80, 10, 1.0f, 1000, 10}, {t, 90, 20, 1.0f, 2000, 20}}),
        KDFTraceConverter::dataForSpeedTrace({{t, 4, 1, 1.0f, 1000, 10}, {t, 5, 1, 1.0f, 2000, 20}}),
        KDFTraceConverter::dataForHeartRateTrace({}),
        QByteArray::fromHex("7FFFFFFF0102030405060708090A"),
        QByteArray::fromHex("80000000"),
    };
}

class Mutator {
public:
    explicit Mutator(quint32 seed) : m_random(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    QByteArray mutate(QByteArray data)
    {
        const int steps = 1 + below(4);
        for (int i = 0; i < steps; ++i) {
            switch (below(7)) {
            case 0: // flip a byte
                if (!data.isEmpty())
                    data[below(data.size())] = static_cast<char>(below(256));
                break;
            case 1: // cut the end
                data.truncate(below(data.size() + 1));
                break;
            case 2: // insert bytes
                data.insert(below(data.size() + 1), QByteArray(1 + below(40), static_cast<char>(below(256))));
                break;
            case 3: { // an extreme count
                static const qint32 counts[] = {0, 1, 2, -1, 0x7FFFFFFF, std::numeric_limits<qint32>::min(), 0x10000, 119304647};
                const qint32 count = counts[below(8)];
                if (data.size() < 4)
                    data = QByteArray(4, '\0') + data;
                for (int b = 0; b < 4; ++b)
                    data[b] = static_cast<char>((quint32(count) >> (24 - 8 * b)) & 0xFF);
                break;
            }
            case 4: // duplicate a piece
                if (!data.isEmpty()) {
                    const int from = below(data.size());
                    data.append(data.mid(from, 1 + below(data.size() - from)));
                }
                break;
            case 5: // extreme floats and times
                if (data.size() >= 8) {
                    static const char *patterns[] = {"7FC00000", "7F800000", "FF800000", "7F7FFFFF", "7FFFFFFFFFFFFFFF", "8000000000000000"};
                    const QByteArray p = QByteArray::fromHex(patterns[below(6)]);
                    const int at = below(data.size() - p.size() + 1);
                    data.replace(at, p.size(), p);
                }
                break;
            default: // drop a byte
                if (!data.isEmpty())
                    data.remove(below(data.size()), 1);
                break;
            }
        }
        return data;
    }

    QString mutateText(QString text)
    {
        static const QString pieces[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("="), QStringLiteral("=="),
                                         QStringLiteral(" "),  QStringLiteral("*"),    QStringLiteral("\u00e9"), QStringLiteral("-_"),
                                         QStringLiteral("A"),  QStringLiteral("/+"),   QString(QChar(0))};
        const int steps = 1 + below(3);
        for (int i = 0; i < steps; ++i) {
            if (below(2) == 0 && !text.isEmpty())
                text.remove(below(text.size()), 1 + below(4));
            else
                text.insert(below(text.size() + 1), pieces[below(11)]);
        }
        return text;
    }

private:
    std::mt19937 m_random;
};

// A decoded trace may hold no more records than its data.
template <typename Trace>
void expectWithinData(const std::optional<Trace> &trace, const QByteArray &data, int recordSize)
{
    if (trace) {
        EXPECT_GE(data.size(), 4);
        EXPECT_LE(qint64(trace->size()) * recordSize, qMax<qint64>(0, data.size() - 4));
    }
}

void decodeEverything(const QByteArray &data)
{
    expectWithinData(KDFTraceConverter::decodeGPSTraceData(data), data, KDFTraceConverter::kGPSRecordSize);
    expectWithinData(KDFTraceConverter::decodeHeartrateTraceData(data), data, KDFTraceConverter::kHeartRateRecordSize);
    expectWithinData(KDFTraceConverter::decodeCadenceTraceData(data), data, KDFTraceConverter::kCadenceRecordSize);
    expectWithinData(KDFTraceConverter::decodeSpeedTraceData(data), data, KDFTraceConverter::kSpeedRecordSize);
}

} // namespace

TEST(KDFTraceConverterFuzz, MutatedTracesNeverReadPastTheirData)
{
    TestEnvironment env; // keeps the speed trace's console lines out of the output
    const int iterations = fuzzOption("KD_FUZZ_ITERATIONS", 1000);
    Mutator mutator(static_cast<quint32>(fuzzOption("KD_FUZZ_SEED", 4121)));
    const QList<QByteArray> corpus = seeds();
    for (int i = 0; i < iterations; ++i) {
        const QByteArray data = mutator.mutate(corpus[mutator.below(corpus.size())]);
        SCOPED_TRACE(data.toHex().toStdString());
        decodeEverything(data);

        // The same bytes as text, whole or mutated: the text decoder answers the bytes or nothing.
        const QString text = KDFTraceConverter::base64StringForData(data);
        if (!data.isEmpty()) {
            EXPECT_EQ(KDFTraceConverter::dataForBase64String(text), data);
        }
        const QString mutated = mutator.mutateText(text);
        if (const auto bytes = KDFTraceConverter::dataForBase64String(mutated))
            decodeEverything(*bytes);
        KDFTraceConverter::decodeGPSTraces(mutated);
        KDFTraceConverter::decodeHeartrateTraces(mutated);
        KDFTraceConverter::decodeCadenceTrace(mutated);
        KDFTraceConverter::decodeSpeedTrace(mutated);
        if (HasFailure())
            break;
        env.clearLog();
    }
}
