#pragma once
// An error of the local store: what failed (the code) and a message for logs. A plain value.
#include <QString>

class KDDatabaseError {
public:
    enum Code {
        OpenFailed = 1,      // the store file could not be opened, created or brought up to date
        NotAStore = 2,       // the file is not an SQLite database (it is left untouched)
        ReadFailed = 3,      // a query failed
        WriteFailed = 4,     // a save could not be written; the changes stay pending
        StoreClosed = 5,     // the store the context belongs to no longer exists
        InvalidPredicate = 6 // a predicate that does not parse or names an unknown attribute
    };

    KDDatabaseError() = default;
    KDDatabaseError(Code code, QString message) : m_code(code), m_message(std::move(message)) {}

    Code code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Code m_code = OpenFailed;
    QString m_message;
};
