#pragma once

#include <QList>
#include <QString>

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
// document they were found by then: the issued one of a series that moves
// value with the row's number, customer and date. Where documents of several
// series share those, the row's remark (print name, series letters, number;
// the payment's after "Από ") tells them apart, then its amount (the charge
// is the document's total with its series' direction); rows alike in all of
// these go one to each such document still without a row of that side, in
// the order documents and rows were written. A row none of these tells
// stays without a document: a document that already has its row on that
// side does not take a second one.
class TLedgerRowOwners {
public:
    explicit TLedgerRowOwners(Database& db) : m_db(db) {}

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
