#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace qv {

class Database;
class Dialect;
class Error;
class Transaction;

// Keys and document numbers that several workstations draw at the same time.
// Each draw is one atomic statement inside a transaction (a savepoint when the
// caller already has one), so two callers never get the same value.

// The next value of a named sequence of SQNS; the first use of a name answers
// 1 and creates it. Names are at most 10 characters (longer ones are cut, as
// the sequence column holds no more).
int NextVal(Database& db, const QString& seqId);

// Draws count consecutive values of each named sequence in one statement (the
// rows locked in the order of their names, so that two callers never wait on
// each other) and answers the first value of each block, in the order asked.
// A name not yet in SQNS starts at 1. Counts below 1 draw nothing (answer 0).
struct KeyBlock {
    QString seqId;
    int count = 0;
};
QList<int> NextValBlocks(Database& db, const QList<KeyBlock>& blocks);

// Keys that a writer takes many of (a document's and its lines'), drawn in
// blocks that this thread's connection keeps for itself. A block is drawn by
// one statement of its own, outside any transaction, so it holds the sequence's
// row only for that statement: two workstations never wait on each other for
// keys, whatever their transactions hold. A key handed out is never handed out
// again, by this connection or another; one whose row was not written (a
// failed save) is lost: keys may have gaps, document numbers may not.
//
// Makes sure the connection keeps what TakeKeys will be asked for. Inside a
// transaction it does nothing: call it before the writer's transaction begins.
void ReserveKeys(Database& db, const QList<KeyBlock>& needs);
// count consecutive keys of each named sequence, answered as the first of each
// (0 for a count below 1), in the order asked. What the connection does not
// keep is reserved first when no transaction is open, else drawn with
// NextValBlocks inside the caller's transaction (undone with it, never kept).
QList<int> TakeKeys(Database& db, const QList<KeyBlock>& needs);

// Takes the next number of the document's numbering series (the series named
// by SSeries when set, else the document's own) and answers it; 0 when the
// document or the series does not exist. The number is refused with
// "Υπάρχει καταχωρημένο παραστατικό για τη σειρά <series> με αριθμό <n>" when
// a document of any series sharing that counter already carries it in the
// year of the document's date. On any failure the counter keeps its value, a
// DB_Errors row records the failure (kept even when the caller's own
// transaction is rolled back), and the error reaches the caller.
int NextSeriesNum(Database& db, int invId);
// The same for a document of the series dated in the year, before the
// document is written (so that its header is written once, with its number):
// 0 when the series does not exist.
int NextSeriesNumFor(Database& db, int seriesId, int year);
// The same for a document written without its number (InvNum 0, or the
// LikelyNumber) in the caller's transaction, whose header then takes the
// number drawn: the last step before the document's ledger rows and commit,
// so that the counter's row is locked as briefly as can be (on PostgreSQL the
// draw and the header's number are one statement, which writes the header
// only when it does not carry the number drawn). The document's own number
// does not count as taken. 0 when the series does not exist (the header keeps
// what it had; the caller's transaction is to be undone).
int NumberWrittenDocument(Database& db, int invId, int seriesId, int year);
// The number a document of the series dated in the year will most likely
// draw: the one after the number this connection drew last for the series
// and year (a workstation issuing in a series of its own draws it every time),
// 0 when it drew none. A document numbered after it is written
// (NumberWrittenDocument) may be written with it, so that its header is not
// written a second time when the guess holds; nobody else sees the header
// before its transaction commits with the number drawn.
int LikelyNumber(Database& db, int seriesId, int year);
// Rows that carry the number drawn for a document (its ledger rows), written
// with it: insertSql is an INSERT whose SELECT reads the number as Number
// from the one-row relation "issued" (it answers no row when nothing was
// drawn); values are its bound values. On PostgreSQL it is a member of the
// draw's own statement, so that only the commit follows the counter's lock;
// elsewhere it runs right after the draw with "issued" made of the number.
// failed hears of any failure of those statements but a refusal of the
// number (before the error row is recorded and the error goes on).
// With commit, the caller's outermost transaction (nothing of it left to do
// but commit), PostgreSQL sends the draw and the commit together: the
// transaction ends here, committed with the number or rolled back without
// one (commit->ended() tells); elsewhere commit is left to the caller.
struct RowsWithNumber {
    QString insertSql;
    QVariantList values;
    std::function<void(const Error&)> failed;
};
int NumberWrittenDocument(Database& db, int invId, int seriesId, int year, const RowsWithNumber& rows,
                          Transaction* commit = nullptr);
// Whether an issue draws the number before it writes the document (with
// NextSeriesNumFor, the header written once with its number) rather than
// last (NumberWrittenDocument). Where the engine lets one writer in at a
// time (SQLite: the transaction holds the write lock from its start) nobody
// waits on the counter's lock, and numbering last would only cost the
// header's second write.
bool NumbersBeforeWriting(const Database& db);
// The draw of a number: the counter of the series (first value) counts on
// unless a document of a series of the counter carries its next number dated
// in [second, third); it answers the number, no row when there is no such
// series or the number is taken. It finds the number through INVOICES
// (InvNum, InvDate), not by reading the year. forWrittenDocument adds a
// fourth value, a document (InvID) whose own number is not counted as taken.
QString SeriesNumberDrawSql(bool forWrittenDocument = false);

// The next receipt number of a card payment's series (POSSeries), 0 when the
// payment or its series does not exist.
int NextPOSSeriesNum(Database& db, int posPmntId);

} // namespace qv
