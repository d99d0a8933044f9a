#pragma once
// The one status type of the local store. Every store call that can fail answers a KDDatabaseError:
// `ok()` when the call did what it was asked, otherwise the code of what failed and a message for
// logs. Results of such calls come through out-parameters. A plain value; it does not convert to
// bool, so that "if (status)" cannot be read two ways: test `ok()`.
#include <QString>

class KDDatabaseError {
public:
    enum Code {
        None = 0,             // no failure
        OpenFailed = 1,       // the store file could not be opened, created or brought up to date
        NotAStore = 2,        // the file is not an SQLite database (it is left untouched)
        ReadFailed = 3,       // a query failed
        WriteFailed = 4,      // a save could not be written; the changes stay pending
        StoreClosed = 5,      // the store the context belongs to no longer exists
        InvalidPredicate = 6, // a predicate that does not parse or names an unknown attribute
        Damaged = 7,          // the file fails SQLite's check of its pages (it is left untouched)
        ReadOnly = 8,         // the file or its folder cannot be written (it is left untouched)
        ForeignSchema = 9,    // an SQLite database of another program (it is left untouched)
        InvalidValue = 10,    // a value the attribute cannot hold (another kind, out of its range,
                              // NaN) or an attribute the entity lacks; nothing was changed
    };

    // Success.
    KDDatabaseError() = default;
    KDDatabaseError(Code code, QString message) : m_code(code), m_message(std::move(message)) {}

    bool ok() const { return m_code == None; }
    Code code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Code m_code = None;
    QString m_message;
};
