#pragma once
// Reads the JSON object of a small file whole (the bundle's Info.json and string tables, the
// settings files). Stateless; any thread.
#include <QString>
#include <QVariantMap>

class JsonFile {
public:
    // The object in the file at `path`, or an empty map when the file is missing, unreadable or not
    // a JSON object; the last is logged as "<owner>: <path> is not a JSON object (<reason>)".
    // `found`, when given, tells whether an object was read.
    static QVariantMap readObject(const QString &path, const QString &owner, bool *found = nullptr);
};
