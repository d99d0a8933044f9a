// libFuzzer entry of the style-sheet engine. Each input is a sheet "fuzz" in a temporary bundle that
// also holds the fixture images and a sheet "other" it may import; the sheet is loaded, every style
// is applied to a widget, a label, a button and a plain object, every variable is read, and the
// input's first line goes through the value parser and the type fitting.
#include "StyledTestWidget.h"
#include "platform/Bundle.h"
#include "platform/ConsoleLog.h"
#include "stylesheet/KDStyleSheet.h"
#include "stylesheet/KDStyleSheetArgumentProcessor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
QTemporaryDir *folder = nullptr;
std::shared_ptr<Bundle> bundle;

void writeSheet(const QString &name, const QByteArray &content)
{
    QFile file(folder->path() + QStringLiteral("/stylesheets/") + name + QStringLiteral(".yaml"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_stylesheet";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    ConsoleLog::setSink([](const QString &) {});
    folder = new QTemporaryDir;
    QDir(folder->path()).mkpath(QStringLiteral("stylesheets"));
    QDir(folder->path()).mkpath(QStringLiteral("images"));
    const QString images = QStringLiteral(KD_STYLESHEET_FIXTURES_DIR "/images/");
    for (const QString &image : QDir(images).entryList(QDir::Files))
        QFile::copy(images + image, folder->path() + QStringLiteral("/images/") + image);
    writeSheet(QStringLiteral("other"), "#import fuzz\n$other: \"0x102030\"\nOther:\n  textColor: $other\n");
    bundle = std::make_shared<Bundle>(folder->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    writeSheet(QStringLiteral("fuzz"), input);
    KDStyleSheet sheet(QStringLiteral("fuzz"), bundle);

    QWidget parent;
    auto *widget = new StyledTestWidget(&parent);
    auto *label = new QLabel(&parent);
    auto *button = new QPushButton(&parent);
    QObject plain;
    const QStringList styles = sheet.stylesDict().keys().mid(0, 40);
    for (const QString &style : styles) {
        for (QObject *element : {static_cast<QObject *>(widget), static_cast<QObject *>(label), static_cast<QObject *>(button), &plain})
            sheet.styleElementWithStyles(element, style);
    }
    for (const QString &variable : sheet.variablesDict().keys().mid(0, 40))
        sheet.objectForVariableName(variable);

    KDStyleSheetArgumentProcessor *processor = sheet.argumentProcessor();
    const QString firstLine = QString::fromUtf8(input.left(input.indexOf('\n')));
    const QVariant value = processor->convertArgumentToObject(firstLine);
    for (const QMetaType type : {QMetaType::fromType<int>(), QMetaType::fromType<double>(), QMetaType::fromType<QColor>(),
                                 QMetaType::fromType<QImage>(), QMetaType::fromType<QRect>(), QMetaType::fromType<QFont>()}) {
        QVariant fitted;
        processor->converter().convertToType(value, type, &fitted);
        processor->converter().convertToType(QVariantList(4, firstLine), type, &fitted);
    }
    return 0;
}
