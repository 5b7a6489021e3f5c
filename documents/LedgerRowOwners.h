#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;

// A ledger row's remark is cut at this length.
inline constexpr int LedgerRemarkLength = 255;

// A sales document's row in the customer ledger (TAKINGS) as stored.
struct StoredLedgerRow {
    int takingsId = 0;
    double debit = 0;
    double credit = 0;
    QString remark;
    // The payment's row rather than the charge's: an amount on the credit
    // side, or (both sides 0) the payment's remark, "Από " first.
    bool isCredit() const;
};

// The document's own ledger rows (those carrying its key), in the order they
// were entered.
QList<StoredLedgerRow> LedgerRowsOf(Database& db, int invId);

// Ledger rows that carry no document (written before rows carried one, or by
// a workstation running a program older than the database) belong to the
// document they were found by then: an issued one of a series that moves
// value with the row's number, customer and date (its place). The rule the
// schema's upgrade 67 applied to the rows it found, and the one applied to
// the rows written since:
// - the only such document at the place takes every row there, a second row
//   of a side too (a copy: a hand-numbered document's save writes its rows
//   again without it, a delete takes it along);
// - of several, the one whose remark the row carries (print name, series
//   letters, number; the payment's after "Από "), then of those the one whose
//   charge (its total with its series' direction) is the row's amount;
// - a row whose remark none of them carries stays without a document;
// - rows that the remark and the amount leave to several documents alike go
//   one to each of those still without a row of that side, in the order
//   documents and rows were written (a document never takes a second row of
//   a side this way); one left over stays without a document. The upgrade
//   left these: it gives a row only a document the rule tells.
class TLedgerRowOwners {
public:
    explicit TLedgerRowOwners(Database& db) : m_db(db) {}

    // A row without a document at a place, and what the rule tells of it:
    // its document, or the documents it cannot tell apart (none: it stays).
    struct TKeylessRow {
        StoredLedgerRow row;
        std::optional<int> told;
        QList<int> alike;
    };
    // The rows without a document at the document's stored place, in the
    // order written, each with what the rule tells; nothing is written.
    QList<TKeylessRow> KeylessRowsAt(int invId);

    // Gives the rows without a document at the document's stored place (its
    // number, customer and date as the database holds them) their
    // documents, inside the caller's transaction, before the document's rows
    // are written again or deleted: so a row of its written without the key
    // is neither left behind nor counted beside the new ones, and another
    // document's row stays that document's.
    void GiveKeylessRowsTheirDocuments(int invId);

private:
    Database& m_db;
};

} // namespace qv
