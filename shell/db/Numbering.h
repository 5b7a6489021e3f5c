#pragma once

#include <QList>
#include <QString>

namespace qv {

class Database;
class Dialect;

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
// Whether a number is taken: a document of a series of the counter (first
// value) with the number (second) dated in [third, fourth). It finds the
// number through INVOICES (InvNum, InvDate), not by reading the year.
QString TakenNumberSql(const Dialect& dialect);

// The next receipt number of a card payment's series (POSSeries), 0 when the
// payment or its series does not exist.
int NextPOSSeriesNum(Database& db, int posPmntId);

} // namespace qv
