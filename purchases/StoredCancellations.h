#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace qv {
class Database;
}

namespace qv::purchases {

class TPurchaseWriter;

// What myDATA says of the cancellation of a received document is kept in the
// download's tables, whichever download heard it: mdx_CancelledInvoice holds
// the cancellations myDATA lists (with their day) and those the received
// documents' window heard of from their document alone (with the day it heard
// of them, marked as the program's), mdx_Invoice.CancelledByMark the MARK a
// document the background download stored came with. Every road that books a
// purchase asks them (TPurchaseWriter::Write), so a document booked after its
// cancellation was heard is kept as cancelled, also when no later reply
// repeats the cancellation.

// Keeps a cancellation myDATA listed (values: the cancelled document's MARK,
// the cancellation's MARK, its day); its day replaces the one a cancellation
// known from its document alone was kept with.
QString StoreCancellationSql();
// Keeps a cancellation known only from its document's cancelledByMark (same
// values), with the day the program learned of it, until myDATA lists it.
// That day is the program's own (DateSupplied): it may date a reversal, but
// it is never shown as the day myDATA gave.
QString StoreUndatedCancellationSql();
// The day of a kept cancellation as myDATA gave it; NULL where myDATA gave
// none and the day kept is the one the program learned of it.
QString MyDataCancellationDateSql();
// The cancellation MARK kept for the document whose MARK is the SQL
// expression `mark`; NULL while none is kept.
QString CancellationOfSql(const QString& mark);

// Reverses the purchases booked before their cancellation was kept: each is
// marked cancelled and its movement reversed in a transaction of its own, on
// the cancellation's day, or where myDATA gave none on the day the program
// learned of it (the day kept with it, else the day of the run). One the
// database refuses is named in `failed` and taken again by the next run.
class TPurchaseReversals {
public:
    struct Reversed {
        QString mark;
        qint64 cancellationMark = 0;
        int invId = 0;
    };
    struct Failed {
        QString mark;
        QString reason; // the database's words, for the log
    };

    TPurchaseReversals(Database& db, TPurchaseWriter& writer) : m_db(db), m_writer(writer) {}
    void Run();

    QList<Reversed> reversed;
    QList<Failed> failed;

private:
    Database& m_db;
    TPurchaseWriter& m_writer;
};

} // namespace qv::purchases
