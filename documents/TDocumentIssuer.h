#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;
class Transaction;

// The database side of issuing a sales document: its series number, its rows
// in the customer ledger (TAKINGS) and the marks on the delivery notes a
// transformation consumed (the mark on the document a cancellation cancels
// is TCancellations').
class TDocumentIssuer {
public:
    explicit TDocumentIssuer(Database& db) : m_db(db) {}

    // The next number of the numbering series of a document of the series
    // dated invDate (0: no such series), drawn inside the caller's
    // transaction, so that the draw is undone with it; the document need not
    // be written yet.
    int NextNumber(int seriesId, const QDateTime& invDate);
    // The same for the document written without its number in the caller's
    // transaction: its header takes the number drawn (NumberWrittenDocument).
    int NumberDocument(int invId, int seriesId, const QDateTime& invDate);

    // What the ledger rows of a document say: its series' direction, its
    // total, the remark (print name, series letters, number) and whether its
    // payment method settles itself.
    struct LedgerEntry {
        int direction = 0;
        double total = 0;
        QString remark;
        QString seriesSr;
        bool autoPayment = false;
        // False for a document written in the issue's own transaction that
        // correlates no MARK: no card prepayment can be correlated with it.
        bool prepaymentsPossible = true;
    };
    // What the ledger rows of a document of the series paid by the method
    // take of them, read by key (not through the documents' view) before the
    // document's number is drawn; entryFor() completes the entry with the
    // document's key and own total.
    struct LedgerSeries {
        int direction = 0;
        QString printName;
        QString oldLetters;         // the series letters of documents before the new myDATA series
        QString letters;            // the series code, for the documents after them
        std::optional<int> lastOldInvId;
        bool autoPayment = false;
        // The remark ends before the number, which the ledger rows add.
        LedgerEntry entryFor(int invId, double total) const;
    };
    // Nothing when the series or the payment method is missing, as the
    // documents' view would not list the document then.
    std::optional<LedgerSeries> LedgerSeriesOf(int seriesId, int paymentId);

    // The ledger rows of an issued document, inside the caller's transaction:
    // a debit of direction × total and, for a payment method that settles
    // itself, a credit of what the correlated card prepayments left (or,
    // with wholeCredit, of the whole amount, also when it is 0), each remark
    // entry's followed by invNum. A row that cannot be written is logged and
    // the failure reaches the caller.
    void WriteInvoiceTakings(const LedgerEntry& entry, int invId, int invNum, const QDateTime& invDate, int custId,
                             bool wholeCredit = false);
    // NumberDocument with the document's ledger rows written as the number
    // is drawn (NumberWrittenDocument's RowsWithNumber): entry's remark is
    // the text before the number. The rows are the ones WriteInvoiceTakings
    // writes, whatever is read for them read before the draw; on PostgreSQL
    // one statement draws, numbers the header and writes them, so only the
    // commit follows the counter's lock; with commit (the caller's outermost
    // transaction, nothing else left to do in it) the commit is sent with
    // that statement and the transaction ends here (NumberWrittenDocument).
    // 0 when the series does not exist.
    int NumberDocumentWithTakings(const LedgerEntry& entry, int invId, int seriesId, const QDateTime& invDate,
                                  int custId, bool wholeCredit = false, Transaction* commit = nullptr);

    // A document's ledger rows are found by its key (TAKINGS.InvID), which
    // every row written for it carries: its number, customer and date may
    // change (a manually numbered one) or be another document's too (two
    // series of the same numbers). Rows of its written without the key are
    // given it first (TLedgerRowOwners).
    // Deletes the document's ledger rows, in the caller's transaction.
    void DeleteInvoiceTakings(int invId);
    // Writes the ledger rows of a manually numbered document again, in the
    // caller's transaction (its save's): the document's rows, whatever
    // number, customer and date they were written with, take the debit (and,
    // for a self-settling method, an equal credit) of the document as it now
    // stands, each where it stands in the ledger, so the document keeps its
    // place in its day; a row it lacks is written, one it no longer needs
    // deleted. Rows written without the key are the caller's to give their
    // document first (TLedgerRowOwners), before its save changes the
    // document's number, customer or date.
    void ProcessInvPaymentManual(int invId, int invNum, int custId, const QDateTime& invDate);

    // True when the date is not earlier (as a day) than the latest issued
    // document of the series; true when the series has none.
    bool CheckPrevInvDate(int seriesId, const QDateTime& date);
    // True when the date is not earlier (as a day) than the date of the
    // document that carries the series' last number; true when none does.
    bool CheckDateAfterLastNumber(int seriesId, const QDateTime& date);

    // Marks the delivery notes that a transformed document was built from as
    // fully transformed (TTransformations), inside the caller's transaction (the document's
    // issue), so that they are taken exactly when it is issued. Raises
    // NotesNotFound (logged) when it finds none, NoteTransformedAlready when
    // another document took one of them meanwhile and the opening's
    // TransformCancelled when one was cancelled meanwhile, each decided under
    // the note's row lock.
    void UpdateFullyTransfDa(int invId, int custId);
    // Gives the notes back (fully transformed 1 to 0), each in a transaction
    // of its own, after the document they were made into was deleted. Raises
    // NotesNotRestored for an empty list (logged).
    void RevertFullyTransfDa(const QList<int>& notes, int invId, int custId);

    // Writes the ledger rows that issuing the document should have written
    // and that it is missing (the same amount on the same side), each in one
    // transaction; what exists, and any failure, goes to the daily log
    // Takings_Logs. True when a row was written.
    bool AddMissingInvPayment(int invId, int invNum, int custId);

    // The card prepayments of the customer correlated with the document.
    double GetPOSCorrelatedAmount(int invId, int custId);

    static inline const QString NotesNotRestored =
        QStringLiteral("Δεν βρέθηκαν τα δελτία που μετασχηματίσθηκαν\r\nγια επαναφορά (revertfullytrasfer).");
    static inline const QString NotesNotFound =
        QStringLiteral("Δεν βρέθηκαν τα δελτία που επιλέχθηκαν\r\nγια μετασχηματισμό (updatefullytrasfer).");
    // A note another document was made from, issued meanwhile (its code).
    static inline const QString NoteTransformedAlready = QStringLiteral(
        "Το παραστατικό %1 έχει ήδη μετασχηματιστεί σε άλλο παραστατικό.\r\nΤο παραστατικό δεν εκδόθηκε.");

private:
    Database& m_db;
};

} // namespace qv
