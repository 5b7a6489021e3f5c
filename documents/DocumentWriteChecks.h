#pragma once

#include "documents/LockedDocument.h"
#include "shell/core/Errors.h"

#include <optional>

namespace qv {

class Database;
struct TInvHeader;

// A save or an issue refused because the document was changed or issued
// elsewhere since the editor read it: the text the program has always given a
// record another user changed. Nothing of the write stays.
class TChangedElsewhere : public Error {
public:
    TChangedElsewhere();
};

// The version a header was read or written with; a row written before
// versions were kept is at its first.
int VersionOf(const TInvHeader& header);

// Whether a stored document is closed to saves: once issued its lines and
// header are the issue's; a document of a series numbered by hand carries its
// number from its first save and stays open until myDATA's MARK is stored.
bool ClosedToSaves(int invNum, bool manual, bool marked);

// What a save or an issue of a document decides again inside its own
// transaction, before it writes anything, on what is stored now: the document
// under its row lock (LockDocument) and its customer under a lock that keeps
// it from being deleted until the transaction ends. A workstation's save or
// issue that meets another's waits for it to end and reads what it committed;
// one whose document was changed or issued since it was read writes nothing.
// The version read there is the one the write advances: no further statement.
class TDocumentWriteChecks {
public:
    explicit TDocumentWriteChecks(Database& db) : m_db(db) {}

    // The save of a document as written (its customer) over the one the
    // editor opened (none: a new document). Raises TChangedElsewhere when the
    // stored one is at another version or closed to saves; CustomerGone when
    // the customer was deleted. A document deleted meanwhile is the record
    // refused (TReconcileError), as a save has always found it.
    void BeforeSave(const std::optional<TInvHeader>& opened, const TInvHeader& written);
    // The issue of the document the editor opened (none: a new one, which
    // only its customer is checked for): the stored document under its lock,
    // for the caller to stop at when it is issued already. Raises
    // TChangedElsewhere when it was saved elsewhere since it was opened;
    // CustomerGone when the customer was deleted; TReconcileError when it is gone.
    std::optional<TLockedDocument> BeforeIssue(const std::optional<TInvHeader>& opened, const TInvHeader& written);

    // %1 the customer's name as the editor shows it.
    static inline const QString CustomerGone = QStringLiteral(
        "Ο πελάτης «%1» δεν υπάρχει πια: διαγράφηκε μετά το άνοιγμα του παραστατικού.\r\n"
        "Το παραστατικό δεν καταχωρήθηκε. Επιλέξτε πελάτη και καταχωρήστε το ξανά.");

private:
    // The stored document under its row lock; TReconcileError when it is gone.
    TLockedDocument lockStored(const TInvHeader& opened);
    // The customer under its lock; CustomerGone when it is not stored.
    void holdCustomer(const TInvHeader& written);

    Database& m_db;
};

} // namespace qv
