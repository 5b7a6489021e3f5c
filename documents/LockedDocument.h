#pragma once

#include <QString>
#include <optional>

namespace qv {

class Database;

// What a check made again where a document is acted on (its save and issue,
// its delete, the issue of its cancellation, the issue of an invoice made from
// it) reads of it, with its row locked until the caller's transaction ends:
// another workstation's save, issue or delete that touches it waits for this
// one to end, and this one reads what the other committed. On SQLite the
// transaction's write lock keeps every other writer out already.
struct TLockedDocument {
    int InvID = 0;
    QString InvCode; // series code and number: "ΔΑΠ-3", "ΑΤΙΠ-0" while it is only saved
    int InvNum = 0;  // 0 while it is only saved
    bool IsCancel = false;
    int FullyTransfer = 0;
    bool deliveryNote = false; // IsDeliveryNote, by its own myDATA type or else its series'
    bool cancellation = false; // a document of a cancelling series that names its source
    int Version = 1;           // advanced by every save and issue (a row from before versions: 1)
    bool manual = false;       // of a series numbered by hand
    bool marked = false;       // myDATA's MARK is stored

    bool issued() const { return InvNum > 0; }
};

// Locks the document's row inside the caller's transaction and reads it;
// nothing when the document is gone.
std::optional<TLockedDocument> LockDocument(Database& db, int invId);

} // namespace qv
