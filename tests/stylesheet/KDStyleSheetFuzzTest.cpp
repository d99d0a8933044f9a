// A bounded fuzz run: a seeded random mutator over the bundled and fixture sheets feeds the loader,
// the application to widgets and the value parser. Nothing may crash (AddressSanitizer and
// UndefinedBehaviorSanitizer catch memory faults in the sanitized build) or take long on one input.
//
//   KD_FUZZ_ITERATIONS  inputs (default 1000; the sanitized CI run takes 5000)
//   KD_FUZZ_SEED        seed of the mutator (default 1107)
//   KD_FUZZ_INPUT_MS    the most one input may take (default 5000, times KD_TEST_TIME_SCALE)
#include "StyleSheetFixtures.h"
#include "StyledTestWidget.h"
#include "support/FuzzOptions.h"
#include "support/Wait.h"
#include "platform/ConsoleLog.h"
#include "platform/DeviceProfile.h"
#include "stylesheet/KDStyleSheet.h"
#include "stylesheet/KDStyleSheetArgumentProcessor.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>

namespace {

// Reads every .yaml file in the bundle's and the fixtures' stylesheets folders as raw bytes and
// skips files that fail to open. The result is the base input for each iteration and the source
// for splicing.
QList<QByteArray> seedSheets()
{
    QList<QByteArray> seeds;
    for (const QString &folder : {QStringLiteral(KD_SOURCE_BUNDLE_DIR "/stylesheets"), fixturesPath() + QStringLiteral("/stylesheets")}) {
        QDirIterator it(folder, {QStringLiteral("*.yaml")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                seeds << file.readAll();
        }
    }
    return seeds;
}

// Holds byte fragments that the mutator inserts: import lines, anchors and aliases, a pair of
// variables that refer to each other, the value notations, YAML directives and tags, line breaks
// and odd bytes. The list is a function-local static, so it is built once.
const QList<QByteArray> &tokens()
{
    static const QList<QByteArray> list{
        "#import other\n", "#import fuzz\n", "#import imports-a\n", "#import ../fuzz\n", "#import heartrate-palette\n",
        "&a ", "*a", "&b [*a, *a, *a]", "[", "]", "{", "}", ": ", "- ", "\n- ", "\n  ", "$x", "$x: $y\n$y: $x\n",
        "$mainColor", "0x", "0xFF00FF", "0x11223344", "0xZZ", ".png", "plain.png", "(1 2)", "(1 2 3 4)", "(-5 1e9)",
        "pattern(tile.png)", "pattern(", "nil", "yes", "\r", "\n", "\r\n", "\t", "---\n", "...\n", "!!int ", "!tag ",
        "%YAML 1.1\n", "\xff", "\xc3", "\xe2\x82", "\"", "'", "frame", "setTitleColor:forState:", ": [[\"0xFF0000\", UIControlStateNormal]]",
        "UIControlStateReserved", "9999999999", "-1", "1e308", "1,000,000.5", "..", "? ", "|\n", ">\n", "#", ",", "font: [system, 9999]",
        "iconSize: [99999999, 1]", "titleLabel.", "count: ", "image: ", "backgroundColor: ", "geometry: [0, 0, 10, 10]",
        "contentInsets: [1, 2, 3, 4]", "shadowOffset: [1, 2]", "minimumSize: [16777215, 16777215]",
    };
    return list;
}

// All randomness comes from one mt19937 seeded once. The same seed therefore gives the same
// sequence of inputs, as long as the calls happen in the same order.
class Mutator {
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Returns a uniform integer from 0 to n-1. For n of 0 or 1 it returns 0 without drawing, so a
    // draw is only consumed when there is a real choice.
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // data is taken by value, so the seed sheet passed in stays unchanged.
    QByteArray mutate(QByteArray data, const QList<QByteArray> &seeds)
    {
        // Mostly light mutations, so that many inputs still parse and reach the application.
        const int rounds = below(4) == 0 ? 1 + below(8) : 1 + below(2);
        for (int r = 0; r < rounds; ++r) {
            // at runs from 0 to size inclusive, so inserts can append at the end. The in-place
            // cases reduce it modulo size.
            const int at = below(static_cast<int>(data.size()) + 1);
            switch (below(8)) {
            case 0: // flip a bit
                if (!data.isEmpty())
                    data[at % data.size()] = static_cast<char>(data[at % data.size()] ^ (1 << below(8)));
                break;
            case 1: // a random byte
                if (!data.isEmpty())
                    data[at % data.size()] = static_cast<char>(below(256));
                break;
            case 2:
            case 3: // a token of the grammars
                data.insert(at, tokens()[below(static_cast<int>(tokens().size()))]);
                break;
            case 4: // drop a stretch
                // Removes between 0 and 31 bytes starting at at.
                data.remove(at, below(32));
                break;
            case 5: { // repeat a stretch
                // Copies up to 63 bytes and inserts them again at a fresh random position.
                const QByteArray part = data.mid(at, below(64));
                data.insert(below(static_cast<int>(data.size()) + 1), part);
                break;
            }
            case 6: { // splice in part of another sheet
                // If the other sheet is empty, below(0) gives 0 and mid yields nothing, so this
                // round inserts nothing.
                const QByteArray &other = seeds[below(static_cast<int>(seeds.size()))];
                const int from = below(static_cast<int>(other.size()));
                data.insert(at, other.mid(from, below(200)));
                break;
            }
            default: // cut the end
                // Because at may be 0, this can empty the data completely.
                data.truncate(at);
                break;
            }
        }
        // Caps each input at 64 KiB, whatever the rounds added.
        return data.left(64 * 1024);
    }

    // Builds a value from one to four trimmed tokens. One time in three the text is replaced by a
    // number from -50000 to 49999, with ".5" appended half of the time; for example, below(100000)
    // = 0 gives "-50000" or "-50000.5".
    QString value()
    {
        QByteArray text;
        const int parts = 1 + below(4);
        for (int i = 0; i < parts; ++i)
            text += tokens()[below(static_cast<int>(tokens().size()))].trimmed();
        if (below(3) == 0)
            text = QByteArray::number(below(100000) - 50000) + (below(2) ? ".5" : "");
        return QString::fromUtf8(text);
    }

private:
    std::mt19937 m_random;
};

// Each iteration mutates a seed into a "fuzz" sheet and an "other" sheet, loads "fuzz", and
// applies up to 40 of its styles to four kinds of element. It then resolves variables and pushes
// random texts through the argument processor, with the time for each input asserted.
TEST(KDStyleSheetFuzz, MutatedSheetsAndValuesNeverCrashOrHang)
{
    const int iterations = fuzzOption("KD_FUZZ_ITERATIONS", 1000);
    const quint32 seed = static_cast<quint32>(fuzzOption("KD_FUZZ_SEED", 1107));
    const int inputLimitMs = scaledTimeout(fuzzOption("KD_FUZZ_INPUT_MS", 5000));
    const QList<QByteArray> seeds = seedSheets();
    // Requiring at least 10 seeds stops a missing folder from quietly making the run trivial.
    ASSERT_GE(seeds.size(), 10);

    const DeviceProfile savedProfile = DeviceProfile::current();
    TemporarySheetBundle temp;
    // Copies the fixture images so that image values in mutated sheets can resolve inside the
    // temporary bundle.
    QDir().mkpath(temp.path() + QStringLiteral("/images"));
    for (const QString &image : QDir(fixturesPath() + QStringLiteral("/images")).entryList(QDir::Files))
        QFile::copy(fixturesPath() + QStringLiteral("/images/") + image, temp.path() + QStringLiteral("/images/") + image);
    // Writes the sheets that the import tokens name. "heartrate-palette" is taken from the bundle,
    // the others from the fixtures.
    for (const char *name : {"imports-a", "imports-b", "imports-c", "imports-d", "heartrate-palette"}) {
        QFile source(QString::fromUtf8(name).startsWith(QStringLiteral("heartrate"))
                         ? QStringLiteral(KD_SOURCE_BUNDLE_DIR "/stylesheets/") + QString::fromUtf8(name) + QStringLiteral(".yaml")
                         : fixturesPath() + QStringLiteral("/stylesheets/") + QString::fromUtf8(name) + QStringLiteral(".yaml"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        temp.write(QString::fromUtf8(name), source.readAll());
    }

    std::atomic<long> consoleLines{0};
    // Console lines are counted rather than printed. The previous sink is put back after the loop.
    const ConsoleLog::Sink previous = ConsoleLog::setSink([&](const QString &) { ++consoleLines; });
    // These are the target types the converter is forced into, picked at random for each value.
    const QList<QMetaType> types{QMetaType::fromType<int>(), QMetaType::fromType<bool>(), QMetaType::fromType<double>(),
                                 QMetaType::fromType<float>(), QMetaType::fromType<uint>(), QMetaType::fromType<QColor>(),
                                 QMetaType::fromType<QBrush>(), QMetaType::fromType<QImage>(), QMetaType::fromType<QRect>(),
                                 QMetaType::fromType<QSize>(), QMetaType::fromType<QMargins>(), QMetaType::fromType<QFont>()};

    Mutator mutator(seed);
    QElapsedTimer total;
    total.start();
    qint64 slowest = 0;
    long stylesApplied = 0;
    int inputsWithStyles = 0;
    long valuesParsed = 0;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Short and tall screens take different image paths.
        DeviceProfile profile = savedProfile;
        // Height 568 or 480 is chosen at random for each input, so both image paths get exercised.
        profile.screenSizePoints = QSize(320, mutator.below(2) ? 568 : 480);
        DeviceProfile::setCurrent(profile);

        temp.write(QStringLiteral("fuzz"), mutator.mutate(seeds[mutator.below(static_cast<int>(seeds.size()))], seeds));
        // "other" is never loaded directly. It is reached only through the "#import other" token.
        temp.write(QStringLiteral("other"), mutator.mutate(seeds[mutator.below(static_cast<int>(seeds.size()))], seeds));
        KDStyleSheet sheet(QStringLiteral("fuzz"), temp.bundle());

        QWidget parent;
        auto *widget = new StyledTestWidget(&parent);
        auto *label = new QLabel(&parent);
        auto *button = new QPushButton(&parent);
        QObject plain;
        // At most 40 styles per input keeps the time per input bounded.
        const QStringList styles = sheet.stylesDict().keys().mid(0, 40);
        inputsWithStyles += styles.isEmpty() ? 0 : 1;
        for (const QString &style : styles) {
            for (QObject *element : {static_cast<QObject *>(widget), static_cast<QObject *>(label),
                                     static_cast<QObject *>(button), &plain})
                sheet.styleElementWithStyles(element, style);
            ++stylesApplied;
        }
        // All the names joined with spaces take the multi-style path in one call.
        sheet.styleElementWithStyles(widget, styles.join(QLatin1Char(' ')));
        for (const QString &variable : sheet.variablesDict().keys().mid(0, 40))
            sheet.objectForVariableName(variable);

        KDStyleSheetArgumentProcessor *processor = sheet.argumentProcessor();
        ASSERT_NE(processor, nullptr);
        for (int v = 0; v < 8; ++v) {
            const QString text = mutator.value();
            // Parses the text, then forces the result into a random type. The next call adds a
            // four-item list, the shape that frames and margins take.
            const QVariant value = processor->convertArgumentToObject(text);
            QVariant fitted;
            processor->converter().convertToType(value, types[mutator.below(static_cast<int>(types.size()))], &fitted);
            processor->converter().convertToType(QVariantList{text, mutator.value(), mutator.value(), mutator.value()},
                                                 types[mutator.below(static_cast<int>(types.size()))], &fitted);
            ++valuesParsed;
        }

        // elapsed covers mutating, loading, styling and parsing for this one input.
        slowest = std::max(slowest, timer.elapsed());
        // The message gives the input index and the seed, so rerunning with KD_FUZZ_SEED
        // reproduces the sequence up to that input.
        ASSERT_LT(timer.elapsed(), inputLimitMs) << "input " << i << " of seed " << seed << " took too long";
    }
    ConsoleLog::setSink(previous);
    DeviceProfile::setCurrent(savedProfile);

    // inputsWithStyles shows how many inputs got past the loader into styling, and stylesApplied
    // shows how much styling was done.
    std::printf("style-sheet fuzz: %d inputs (seed %u), %d of them with styles, %ld styles applied, %ld values parsed, %ld console lines, "
                "%lld ms in all, slowest input %lld ms\n",
                iterations, seed, inputsWithStyles, stylesApplied, valuesParsed, consoleLines.load(), static_cast<long long>(total.elapsed()),
                static_cast<long long>(slowest));
    ::testing::Test::RecordProperty("inputs", iterations);
    ::testing::Test::RecordProperty("slowest_ms", static_cast<int>(slowest));
}

} // namespace
