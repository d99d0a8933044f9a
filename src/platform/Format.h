#pragma once
// The one formatter for localized format strings. It understands "%@", "%d" "%i" "%u" "%ld" "%lld"
// (and "%lu" "%llu"), "%f" with flags, width and precision ("%.1f", "%05.2f"), "%%", and positional
// arguments ("%2$@"). Every conversion is checked against its argument: a format that asks for more
// arguments than it has, for an integer where a non-integer was given, or that uses a conversion it
// does not know ("%s", "%n", "%p", ...) gives no text at all, so a replaced text can never read or
// write past its arguments. Pure functions; thread-safe.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace Format {

// The formatted text, or nothing when the format and arguments do not fit together.
std::optional<QString> format(const QString &format, const QVariantList &arguments);

// The formatted text, or `fallback` when the format and arguments do not fit together.
QString formatOr(const QString &format, const QVariantList &arguments, const QString &fallback);

// The argument kinds the format asks for, by argument position ('@' object, 'd' integer,
// 'f' floating point), or nothing when the format is not valid. Two texts are interchangeable
// formats when their signatures are equal.
std::optional<QString> signature(const QString &format);

} // namespace Format
