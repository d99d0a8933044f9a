// Loading sheets: the import list, merge order, variables, the two top-level forms, files that add
// nothing, YAML aliases and tags, and the warnings for bad files.
#include "StyleSheetFixtures.h"
#include "stylesheet/KDStyleSheet.h"
#include "stylesheet/KDStyleSheetImportReader.h"
#include "stylesheet/KDStyleSheetLineReader.h"
#include "stylesheet/KDStyleSheetLoader.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Turns a style's value into a map; a QVariant that holds no map gives an empty map, so a missing
// style fails the comparison instead of stopping the test.
QVariantMap map(const QVariant &value)
{
    return value.toMap();
}

// The expected order puts each sheet after every sheet it pulls in, so merging in this order lets
// the sheet that imports override what it imports.
TEST(KDStyleSheetLoading, ImportListIsDepthFirstWithEveryFileOnceAndTheNamedSheetLast)
{
    // Collects the log lines that the last assertion checks; a well-formed import tree must warn
    // about nothing.
    TestEnvironment environment;
    const auto bundle = fixtureBundle();
    // One reader serves both calls because it remembers the names it has already listed, and the
    // second call's result depends on that.
    KDStyleSheetImportReader reader(*bundle);
    EXPECT_EQ(reader.parseImports(QStringLiteral("imports-a")),
              (QStringList{QStringLiteral("imports-d"), QStringLiteral("imports-b"), QStringLiteral("imports-c"), QStringLiteral("imports-a")}));
    // A name already taken adds nothing.
    EXPECT_EQ(reader.parseImports(QStringLiteral("imports-b")), std::nullopt);
    // The joined log is printed only on failure, to show which warnings appeared.
    EXPECT_TRUE(environment.logLines().isEmpty()) << environment.logLines().join(QLatin1Char('\n')).toStdString();
}

// Variables and styles from the four files are merged in import order, so the named sheet, last in
// that order, has the final say.
TEST(KDStyleSheetLoading, LaterFilesWinForVariablesAndMapStylesMergePropertyByProperty)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("imports-a"), fixtureBundle());

    const QVariantMap variables = sheet.variablesDict();
    EXPECT_EQ(variables.value(QStringLiteral("$shared")).toString(), QStringLiteral("a"));  // the named sheet wins
    EXPECT_EQ(variables.value(QStringLiteral("$sibling")).toString(), QStringLiteral("c")); // the later sibling wins
    EXPECT_EQ(variables.value(QStringLiteral("$base")).toString(), QStringLiteral("d"));
    // Three in all: a variable defined in several files keeps one key, holding the value from the
    // latest file.
    EXPECT_EQ(variables.size(), 3);

    // Box: a map in D, B and A; each later file's properties win, the others stay.
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("Box"))),
              (QVariantMap{{QStringLiteral("p1"), QStringLiteral("d")}, {QStringLiteral("p2"), QStringLiteral("b")},
                           {QStringLiteral("p3"), QStringLiteral("a")}}));
    // Listed: a list of one-key maps in B, a map in A. The list stays and becomes a map, later items winning.
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("Listed"))),
              (QVariantMap{{QStringLiteral("q1"), QStringLiteral("b2")}, {QStringLiteral("q2"), QStringLiteral("b")}}));
    // The list-form file C: a variable item and a style item whose body is the inner map.
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("Card"))), (QVariantMap{{QStringLiteral("r1"), QStringLiteral("c")}}));
    // Only Box, Listed and Card exist; the skipped string items add no style.
    EXPECT_EQ(sheet.stylesDict().size(), 3);
    // The same order the import reader gave, so merging follows the import list exactly.
    EXPECT_EQ(sheet.loadedFiles(),
              (QStringList{QStringLiteral("imports-d"), QStringLiteral("imports-b"), QStringLiteral("imports-c"), QStringLiteral("imports-a")}));

    const QStringList lines = environment.logLines();
    // The summary counts match the sizes above; the text after "(" is not checked.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Style > parsed 3 variables and 3 styles (")).size(), 1);
    // The list was kept over the later map, a string item of the style list and one of C's list were skipped.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("imports-a.yaml: style \"Listed\": also defined in imports-b.yaml")).size(), 1);
    // The string item is skipped while the other items of the same list still merge, giving q1
    // "b2" above.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("imports-b.yaml: style \"Listed\": item 3 of the style's list is not a map")).size(), 1);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("imports-c.yaml: item 3 of the top-level list is not a map")).size(), 1);
}

// A cycle is cut at the import that leads back; the sheets already being read keep loading and
// neither is read twice.
TEST(KDStyleSheetLoading, ImportCyclesAreCutWithAWarningAndEachFileLoadsOnce)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("cycle-one"), fixtureBundle());
    // cycle-two comes first because cycle-one imports it, and cycle-one appears once even though
    // cycle-two imports it back.
    EXPECT_EQ(sheet.loadedFiles(), (QStringList{QStringLiteral("cycle-two"), QStringLiteral("cycle-one")}));
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("One"))).value(QStringLiteral("from")).toString(), QStringLiteral("one"));
    EXPECT_TRUE(sheet.stylesDict().contains(QStringLiteral("Two")));
    // The warning names the whole chain from the named sheet down to the import that was cut.
    EXPECT_EQ(linesContaining(environment.logLines(),
                              QStringLiteral("cycle-two.yaml: import \"cycle-one\" leads back to a sheet being read (cycle-one > cycle-two > cycle-one); cut"))
                  .size(),
              1);
}

// Each line is tested alone; a name comes out only when the line starts with "#import" followed by
// whitespace and a name.
TEST(KDStyleSheetLoading, ImportLinesTakeTheNameBeforeAComment)
{
    // A nullopt name means the line is no import. A "#" after the name starts a comment even with
    // no space before it, and tabs count as whitespace on both sides.
    const struct {
        const char *line;
        std::optional<QString> name;
    } cases[] = {
        {"#import base", QStringLiteral("base")},
        {"#import base # the shared look", QStringLiteral("base")},
        {"#import base#comment", QStringLiteral("base")},
        {"#import \tbase\t", QStringLiteral("base")},
        {"#importbase", std::nullopt},
        {"# import base", std::nullopt},
        {"#import", std::nullopt},
        {"base: #import other", std::nullopt},
    };
    // The failing line is printed with the assertion so a broken case is easy to find.
    for (const auto &c : cases)
        EXPECT_EQ(KDStyleSheetImportReader::importNameInLine(QString::fromUtf8(c.line)), c.name) << c.line;
}

TEST(KDStyleSheetLoading, ImportsNameBundleSheetsOnly)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("import-lines"), fixtureBundle());
    // "#importimports-d" is no import; the indented line with a comment imports cycle-two (and so cycle-one).
    EXPECT_EQ(sheet.loadedFiles(), (QStringList{QStringLiteral("cycle-one"), QStringLiteral("cycle-two"), QStringLiteral("import-lines")}));
    const QStringList lines = environment.logLines();
    // A name with a path part is refused whether it climbs out of the folder or goes down into
    // one, so imports stay among the bundle's own sheets.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("import-lines.yaml: import \"../outside\" refused")).size(), 1);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("import-lines.yaml: import \"sub/inside\" refused")).size(), 1);
    // An unknown name only warns; the sheet's other imports and its own styles still load.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("import-lines.yaml: import \"missing-sheet\": no style sheet of that name")).size(), 1);
    EXPECT_TRUE(sheet.stylesDict().contains(QStringLiteral("Lines")));
}

// The same two-file bundle is rewritten for each kind of line end, so each round tests one
// separator on its own.
TEST(KDStyleSheetLoading, ImportLinesAreFoundWithEveryKindOfLineEnd)
{
    TemporarySheetBundle temp;
    // The colour is kept as quoted text here; it becomes a QColor only when the variable is read.
    temp.write(QStringLiteral("base"), "$fromBase: \"0x010203\"\n");
    for (const QByteArray &end : {QByteArray("\n"), QByteArray("\r"), QByteArray("\r\n")}) {
        temp.write(QStringLiteral("top"), "# header" + end + "#import base" + end + "Top:" + end + "  textColor: $fromBase" + end);
        // A fresh environment and sheet for each round, so nothing loaded in a previous round can
        // make the next one pass.
        TestEnvironment environment;
        KDStyleSheet sheet(QStringLiteral("top"), temp.bundle());
        // The hex bytes of the line end are printed on failure to tell the three rounds apart.
        EXPECT_EQ(sheet.loadedFiles(), (QStringList{QStringLiteral("base"), QStringLiteral("top")})) << end.toHex().toStdString();
        // "0x010203" reads as red 1, green 2, blue 3, which proves the variable came from base
        // through the import.
        EXPECT_EQ(sheet.objectForVariableName(QStringLiteral("$fromBase")).value<QColor>(), QColor(1, 2, 3));
    }
}

// Every line keeps its own ending in the untrimmed form, the empty line is just "\n", and the last
// line is returned though no ending follows it.
TEST(KDStyleSheetLoading, LineReaderSplitsAtEveryLineEndWhateverTheChunkSize)
{
    TemporarySheetBundle temp;
    temp.write(QStringLiteral("lines"), "one\r\ntwo\rthree\n\nfour");
    const QStringList expected{QStringLiteral("one\r\n"), QStringLiteral("two\r"), QStringLiteral("three\n"), QStringLiteral("\n"), QStringLiteral("four")};
    // Sizes of 1 and 2 split "\r\n" across reads; the expected "one\r\n" shows the pair still ends
    // a single line.
    for (quint64 chunk : {0, 1, 2, 3, 4, 5, 10, 100}) {
        KDStyleSheetLineReader reader(temp.sheetPath(QStringLiteral("lines")));
        ASSERT_TRUE(reader.isOpen());
        // Set before enumeration starts so that every read of the file uses it.
        reader.setChunkSize(chunk);
        QStringList lines;
        reader.enumerateLinesUsingBlock([&](const QString &line, bool *) { lines << line; });
        EXPECT_EQ(lines, expected) << "chunk size " << chunk;
    }

    // A line that is not UTF-8 ends the reading; a stop flag ends it too.
    temp.write(QStringLiteral("bad"), "#import a\n\xff\xfe bad\n#import b\n");
    KDStyleSheetLineReader bad(temp.sheetPath(QStringLiteral("bad")));
    // The trimmed form drops the "\n".
    EXPECT_EQ(bad.readTrimmedLine(), QStringLiteral("#import a"));
    // The non-UTF-8 line ends the reading, so "#import b" after it is never returned.
    EXPECT_EQ(bad.readTrimmedLine(), std::nullopt);
    KDStyleSheetLineReader stopping(temp.sheetPath(QStringLiteral("lines")));
    int seen = 0;
    // The block sets the stop flag on the second line, so no third call happens and seen stays at
    // 2.
    stopping.enumerateTrimmedLinesUsingBlock([&](const QString &, bool *stop) { *stop = ++seen == 2; });
    EXPECT_EQ(seen, 2);
    // A file that does not exist gives a reader that reports it is not open.
    EXPECT_FALSE(KDStyleSheetLineReader(temp.path() + QStringLiteral("/none.yaml")).isOpen());
}

TEST(KDStyleSheetLoading, FilesThatAreNotMapsOrListsAddNothingAndOnlyTheFirstDocumentCounts)
{
    TestEnvironment environment;
    const auto bundle = fixtureBundle();
    // Both files leave the sheet empty; the warning checked below is the one for scalar.yaml.
    for (const char *name : {"scalar", "empty"}) {
        KDStyleSheet sheet(QString::fromUtf8(name), bundle);
        EXPECT_TRUE(sheet.variablesDict().isEmpty()) << name;
        EXPECT_TRUE(sheet.stylesDict().isEmpty()) << name;
    }
    EXPECT_EQ(linesContaining(environment.logLines(), QStringLiteral("scalar.yaml: the first document is neither a map nor a list")).size(), 1);

    KDStyleSheet documents(QStringLiteral("documents"), bundle);
    // The file holds more than one YAML document; only First, from the first document, is loaded.
    EXPECT_EQ(documents.stylesDict().keys(), QStringList{QStringLiteral("First")});
}

TEST(KDStyleSheetLoading, AnInvalidFileIsSkippedWithAWarningAndTheRestLoads)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("broken-host"), fixtureBundle());
    // broken.yaml is reached while loading broken-host and adds nothing, while Host from the rest
    // still loads.
    EXPECT_EQ(sheet.stylesDict().keys(), QStringList{QStringLiteral("Host")});
    // The warning points into the file with a line number.
    EXPECT_EQ(linesContaining(environment.logLines(), QStringLiteral("Style > broken.yaml: not valid YAML (line ")).size(), 1);
}

TEST(KDStyleSheetLoading, AnUnknownSheetLoadsNothing)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("no-such-sheet"), fixtureBundle());
    EXPECT_TRUE(sheet.stylesDict().isEmpty());
    // The summary is still logged, with zero counts, when nothing could be loaded.
    EXPECT_EQ(linesContaining(environment.logLines(), QStringLiteral("Style > parsed 0 variables and 0 styles")).size(), 1);
    EXPECT_EQ(linesContaining(environment.logLines(), QStringLiteral("no-such-sheet: no style sheet of that name")).size(), 1);
    // A path loads the file itself.
    KDStyleSheet byPath(fixturesPath() + QStringLiteral("/stylesheets/imports-d.yaml"), fixtureBundle());
    EXPECT_TRUE(byPath.stylesDict().contains(QStringLiteral("Box")));
}

TEST(KDStyleSheetLoading, AliasesResolveAndTagsAreIgnored)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("aliases"), fixtureBundle());
    // The variables dictionary holds the aliased text itself, not a converted colour.
    EXPECT_EQ(sheet.variablesDict().value(QStringLiteral("$alsoRed")).toString(), QStringLiteral("0xFF0000"));
    const QVariantMap base = map(sheet.stylesDict().value(QStringLiteral("Base")));
    EXPECT_EQ(base.value(QStringLiteral("textColor")).toString(), QStringLiteral("0xFF0000"));
    EXPECT_EQ(base.value(QStringLiteral("count")).typeId(), QMetaType::QString); // "!!int" ignored
    // Derived ends up with exactly Base's properties, nothing more and nothing less.
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("Derived"))), base);
    // The tag does not change the value; it stays the text "yes".
    EXPECT_EQ(map(sheet.stylesDict().value(QStringLiteral("Tagged"))).value(QStringLiteral("flag")).toString(), QStringLiteral("yes"));
}

// Each refusal comes back as nullopt with a reason in error; the timer checks that refusing stays
// fast.
TEST(KDStyleSheetLoading, AliasExpansionAndNestingAreBounded)
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    EXPECT_EQ(KDStyleSheetLoader::loadYamlFile(fixturesPath() + QStringLiteral("/stylesheets/laughs.yaml"), &error), std::nullopt);
    EXPECT_TRUE(error.contains(QStringLiteral("once aliases are expanded"))) << error.toStdString();

    // Two hundred opening brackets, then two hundred closing ones: a single document nested 200
    // levels deep.
    const QByteArray deep = QByteArray(200, '[') + QByteArray(200, ']');
    EXPECT_EQ(KDStyleSheetLoader::loadYamlData(deep, &error), std::nullopt);
    EXPECT_TRUE(error.contains(QStringLiteral("nested more than"))) << error.toStdString();

    // An alias to an anchor that is not complete yet (itself) is refused rather than followed.
    EXPECT_EQ(KDStyleSheetLoader::loadYamlData("a: &x [1, *x]\n", &error), std::nullopt);
    EXPECT_LT(timer.elapsed(), scaledTimeout(2000)); // bounded work, not an exponential blow-up

    // Sixty levels are accepted, so the nesting limit lies between 60 and 200; the result is a
    // list with one document.
    const std::optional<QVariantList> nested = KDStyleSheetLoader::loadYamlData(QByteArray(60, '[') + QByteArray(60, ']'), &error);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->size(), 1);
}

TEST(KDStyleSheetLoading, MapKeysThatAreNotScalarsAreDropped)
{
    // The key "? [a, b]" is a list and is dropped; "kept" is given twice and the later value "y"
    // wins.
    const std::optional<QVariantList> documents = KDStyleSheetLoader::loadYamlData("? [a, b]\n: dropped\nkept: x\nkept: y\n");
    ASSERT_TRUE(documents.has_value());
    EXPECT_EQ(documents->first().toMap(), (QVariantMap{{QStringLiteral("kept"), QStringLiteral("y")}}));
}

} // namespace
