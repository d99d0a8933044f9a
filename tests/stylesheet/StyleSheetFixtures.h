#pragma once
// Bundles for the style-sheet tests: the committed fixture bundle (sheets in stylesheets/, images in
// images/), and temporary bundles that a test writes its own sheet files into.
#include "platform/Bundle.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

inline QString fixturesPath()
{
    return QStringLiteral(KD_STYLESHEET_FIXTURES_DIR);
}

inline std::shared_ptr<Bundle> fixtureBundle()
{
    return std::make_shared<Bundle>(fixturesPath());
}

// A bundle in a temporary folder: write sheets with `write`, then load them through `bundle()`.
class TemporarySheetBundle {
public:
    TemporarySheetBundle()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("stylesheets"));
        m_bundle = std::make_shared<Bundle>(m_dir.path());
    }

    std::shared_ptr<Bundle> bundle() const { return m_bundle; }
    QString path() const { return m_dir.path(); }

    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(m_dir.path() + QStringLiteral("/stylesheets/") + name + QStringLiteral(".yaml"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

    QString sheetPath(const QString &name) const { return m_dir.path() + QStringLiteral("/stylesheets/") + name + QStringLiteral(".yaml"); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Bundle> m_bundle;
};

// Console lines of the style engine that contain `fragment`.
inline QStringList linesContaining(const QStringList &lines, const QString &fragment)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.contains(fragment))
            found << line;
    }
    return found;
}
