#pragma once

#include "mydata/DocumentClaims.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;
class Dialect;
struct TMyDataRec;

// The myDATA document type codes of goods-movement documents, compared exactly.
inline const QStringList DeliveryNoteInvoiceTypes = {QStringLiteral("9.1"), QStringLiteral("9.2"), QStringLiteral("9.3")};
// The myDATA document type codes that may carry zero values.
inline const QStringList ZeroValueInvoiceTypes = {QStringLiteral("9.1"),  QStringLiteral("9.2"),  QStringLiteral("9.3"),
                                                  QStringLiteral("11.1"), QStringLiteral("11.2"), QStringLiteral("11.3"),
                                                  QStringLiteral("11.4"), QStringLiteral("11.5")};

// Staging of issued documents into the myDATA tables (MyData_DocHeader and its
// lines, classifications and charge lines), from which every transmitter reads.
// A staging is never changed in place: re-staging is DeleteUnsentMyDataDoc
// followed by InsertInvToMyData. Each routine works on the database it is
// given (the caller's, usually the program's).

// The texts the staging routines show or raise.
struct MyDataStaging {
    static inline const QString CancelledNotStaged =
        QStringLiteral("Δεν βρέθηκε το τιμολόγιο προς ακύρωση\n\rστα παραστατικά του myDATA.");
    static inline const QString ErrorReport = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2"); // class, message
    static inline const QString DocumentNotFound = QStringLiteral("Το παραστατικό δεν βρέθηκε.");
    static inline const QString NotPrinted = QStringLiteral("Το τιμολόγιο δεν είναι εκτυπωμένο.");
};

bool IsDeliveryNoteInvoiceType(const QString& invoiceTypeCode);

// The assignment an accepted document's row takes beside its MARK (myDATA's
// or a provider's acceptance, in the statement that stores it): the myDATA
// type it was sent with, when the row has none. A delivery note issued
// before its series had a type (before "Ενημέρωση Στοιχείων Διακίνησης") is
// staged and sent with the type its series has since; its row kept none. Its
// one value is the staging header's key (MyData_DHID).
QString SentTypeAssignment();

// The classification category of a document type and item accounting
// category, -1 when no rule maps them.
int GetMyDataCharsCategory(Database& db, int invoiceTypeId, int mtrlAcnId);
// The classification type, -1 when no rule maps the arguments.
int GetMyDataCharsType(Database& db, int charsCategoryId, int invoiceTypeId, int custAcnId, int mtrlSpecialType,
                       int mtrlAcnId);

// The document's cancellation shows as still to be transmitted again: clears
// the cancellation MARK of a cancelled header, in one transaction (a savepoint
// inside the caller's). Refused (TDocumentClaims::BeingSent) while a run
// holds the staging: it may be posting that cancellation now. Database
// errors pass through.
void ResetMyDataCancelMark(Database& db, int invId);

// Deletes the document's staging (with its rows) unless it holds a cancellation
// MARK or a cancellation state other than 0 and 1, and takes the document's old
// MARK off the accommodation-tax document that copied it, in one transaction
// (a savepoint inside the caller's). Refused (`refusal`, as
// TDocumentClaims::RefuseWhileBeingSent words it) while a run other than
// ownRun (a run's holder) holds the staging: it may be posting it now.
// Database errors pass.
void DeleteUnsentMyDataDoc(Database& db, int invId, const QString& ownRun = {},
                           const QString& refusal = TDocumentClaims::BeingSent);

// Gives a document without a VAT exemption category its series', else its
// customer's, as the editor gives one; a document's own (typed, or taken from
// its series) is kept, also for a customer without one. One statement.
// Database errors pass.
void SyncInvVatExemption(Database& db, int invId);

// A document whose staging failed, and the text that says why.
struct TStagingFailure {
    int invId = 0;
    QString reason;
};

// Stages the document in one transaction; a document that already has a
// header is left alone. Never raises: a failure leaves nothing staged and is
// shown (showMessages) or written to the daily log; its text is answered
// (empty when nothing failed).
QString InsertInvToMyData(Database& db, int invId, bool showMessages);

// The same staging, in one transaction (a savepoint inside the caller's),
// raising what fails instead of reporting it; false when it staged nothing
// (a cancellation whose cancelled document has no staging to mark).
bool StageInvToMyData(Database& db, int invId);

// Stages the documents in order as InsertInvToMyData stages each, reading
// and writing a batch of up to 256 documents at a time: each read one
// statement for the batch, the rows written several to a statement, each
// batch one transaction. A batch that fails is rolled back and staged again
// document by document, so a failure stays with its document and is reported
// as InsertInvToMyData reports it. Answers the documents that failed, in order.
QList<TStagingFailure> InsertInvsToMyData(Database& db, const QList<int>& invIds, bool showMessages);

// The analysis rows that staging reads, V_INVOICES_VATANAL_myDATA's rows of
// the documents `InvID IN %1` (the same values and rounding), as a WITH clause
// whose last table is `analysed`: a SELECT from it follows. The view works the
// VAT rate and myDATA VAT category out for every row; this once per VAT
// category, day and reduced-rate flag of the documents.
QString StagingAnalysisSql(const Dialect& dialect);

// What the recalculation did with one document.
enum class TMyDataRecalcResult {
    NoDocument,      // no such document
    BeforeStartDate, // dated before the company's myDATA start date
    SentThroughProvider,
    SentDeliveryNote,
    BeforeDeliveryStartDate, // a goods-movement document without, or before, the goods-movement start date
    Unstaged,                // its series is not transmitted: the staging was removed and not rebuilt
    Restaged,
};

// Rebuilds the staging of one issued document as the recalculation window does
// for each chosen row: skips what must not be rebuilt, else deletes the unsent
// staging and, for a transmitted series (or a cancellation whose own series is
// not), syncs the exemption and stages again. Raises "Το τιμολόγιο δεν είναι
// εκτυπωμένο." for a document without number, and the start-date refusal of
// TMyDataRec::CheckMyDataInvDate. By the company's settings the run read at
// its start (rec).
TMyDataRecalcResult RecalcMyDataInvoice(Database& db, const TMyDataRec& rec, int invId);

} // namespace qv
