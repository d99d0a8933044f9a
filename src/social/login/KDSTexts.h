#pragma once
// The social library's texts: table "social" of the resource bundle "socialResources", keyed by the
// English text. Any thread.
#include <QString>

QString KDSLocalizedString(const QString &key);
