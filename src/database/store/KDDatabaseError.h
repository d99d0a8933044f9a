#pragma once
// The one status type of the local store. Every store call that can fail answers a KDDatabaseError:
// `ok()` when the call did what it was asked, otherwise the code of what failed and a message for
// logs. Results of such calls come through out-parameters. A plain value; it does not convert to
// bool, so that "if (status)" cannot be read two ways: test `ok()`.
//
// A save that wrote some of its changes and had to set others aside (NoSuchRow, Rejected) names the
// records whose changes were set aside in `objectIds` (their objectId URIs); see KDPersistentStore
// for where set-aside changes are kept.
#include <QString>
#include <QStringList>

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
        NoSuchRow = 11,       // a save changed a row that no longer exists (deleted meanwhile, by
                              // this process or another): that change was set aside, everything
                              // else of the save was written; `objectIds` names the records
        Rejected = 12,        // the file refused some changes of a save (a constraint, such as a
                              // key already taken): those were set aside, everything else was
                              // written; `objectIds` names the records (a NoSuchRow among them too)
    };

    // Success.
    KDDatabaseError() = default;
    KDDatabaseError(Code code, QString message, QStringList objectIds = {})
        : m_code(code)
        , m_message(std::move(message))
        , m_objectIds(std::move(objectIds))
    {
    }

    bool ok() const { return m_code == None; }
    Code code() const { return m_code; }
    QString message() const { return m_message; }
    // The records a partly written save set aside (NoSuchRow, Rejected); empty otherwise.
    QStringList objectIds() const { return m_objectIds; }

private:
    Code m_code = None;
    QString m_message;
    QStringList m_objectIds;
};
