#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace qv {

class Database;
class DbRow;

// What a series gives the documents written in it and they store with
// themselves (their myDATA type and VAT exemption category), and whether it
// moves goods: read again where a document is written, as the series stands.
struct TSeriesSettings {
    std::optional<int> MyData_invoiceTypeID;
    std::optional<int> MyData_vatExemptionCategory;
    bool isDeliveryNote = false;
    bool operator==(const TSeriesSettings&) const = default;
};

// What a save or an issue reads with the document in its locked read, at no
// statement of its own: the customer it is written for, held against deletes
// until the transaction ends (none: no customer), and the series it is
// written in, as it stands now (none: no series).
struct TWriteHolds {
    std::optional<int> custId;
    std::optional<int> seriesId;
};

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
    // With TWriteHolds: the customer is there (and held), and the series'
    // settings as they stand (none: no such series).
    bool customerHeld = true;
    std::optional<TSeriesSettings> seriesNow;

    bool issued() const { return InvNum > 0; }
};

// Locks the document's row inside the caller's transaction and reads it;
// nothing when the document is gone.
std::optional<TLockedDocument> LockDocument(Database& db, int invId);
// The same read, with what a save or an issue holds beside the document.
std::optional<TLockedDocument> LockDocument(Database& db, int invId, const TWriteHolds& holds);

// The series' settings of a row that reads them (SERIES as `alias`) and the
// columns that give them, for a statement that reads a series beside
// something else.
QString SeriesSettingsColumns(const QString& alias);
TSeriesSettings SeriesSettingsOf(const DbRow& row);

} // namespace qv
