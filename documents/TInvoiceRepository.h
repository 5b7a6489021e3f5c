#pragma once

#include "documents/DocumentRecords.h"
#include "shell/core/Errors.h"

#include <QHash>
#include <QSet>
#include <QVariantList>
#include <optional>

namespace qv {

class Database;

// A document of the customer correlated with the current one, as the editor
// lists it.
struct TCorrelatedDocument {
    int InvID = 0;
    QDate FInvDate;
    QString InvCode;
    QString MARK;
};

// A card prepayment of the customer correlated with the current document.
struct TPOSCorrelated {
    int POSPmntID = 0;
    QDate FPmntDate;
    QString POSPmntCode;
    QString MyData_invoiceMark;
    double POSPmntAmount = 0;
};

// A branch of the company as the editor offers it.
struct TCompanyBranch {
    int BRANCHID = 0;
    QString TITLE;
    int MYDATA_BRANCHCODE = 0;
};

// What the database holds of a document as far as this program last read or
// wrote it; a save writes only what differs from it.
struct TStoredDocument {
    std::optional<TInvHeader> header; // none: the document is not stored yet
    QHash<int, TInvLine> lines;       // by InvLineID
    QList<TInvCharge> charges;
    QSet<qint64> marks;
};

// What is stored of a document just read or written.
TStoredDocument StoredOf(const TInvDocument& document);
// The values a save writes of a header (INVOICES' columns), to tell whether
// two headers would be stored alike.
QVariantList StoredHeaderValues(const TInvHeader& header);

// A record the database refused while a document was written: the kind of
// change ("Εισαγωγή", "Μεταβολή", "Διαγραφή"), the dataset the record belongs
// to and the database's own message.
class TReconcileError : public DbError {
public:
    TReconcileError(QString kind, QString dataset, const QString& message)
        : DbError(message), m_kind(std::move(kind)), m_dataset(std::move(dataset)) {}
    const QString& kind() const { return m_kind; }
    const QString& dataset() const { return m_dataset; }

private:
    QString m_kind;
    QString m_dataset;
};

// A condition a statement is written under, with its values (none: none).
struct TWriteCondition {
    QString sql;
    QVariantList values;
};

// The header of a new document was not inserted: the condition it was
// written under did not hold. Nothing of the document was written.
class TNewHeaderRefused : public Error {
public:
    TNewHeaderRefused() : Error(QStringLiteral("new header refused")) {}
};

// Reads and writes sales documents: the header (INVOICES), its lines
// (INVLINES), charge rows (EXPENSESANAL) and correlated marks
// (InvCorrelatedInvoices). Writing runs inside the caller's transaction.
class TInvoiceRepository {
public:
    explicit TInvoiceRepository(Database& db) : m_db(db) {}
    Database& database() const { return m_db; }

    // The stored document, lines in key order; nothing when there is none.
    std::optional<TInvDocument> Load(int invId);
    // A document as the source of another one, read through V_INVOICES (so a
    // document without payment method is not found), with its lines
    // (V_MTRLINES) and charge rows.
    std::optional<TSourceDocument> LoadSource(int invId);

    // The lines of several delivery notes combined: one per material code,
    // and per price when prices are kept, ordered by code and price.
    static QString BuildCombinedLinesSql(int documents, bool keepPrices);
    QList<TSourceLine> CombinedLines(const QList<int>& invIds, bool keepPrices);

    // Makes sure the connection keeps the keys the document lacks (its own,
    // its new lines'), drawn outside any transaction (see ReserveKeys in
    // shell/db/Numbering.h); called before the save's transaction begins.
    void ReserveKeys(const TInvDocument& doc);
    // Gives the document the keys it lacks from what the connection keeps
    // (drawn inside the caller's transaction when it keeps too few) and the
    // document's id to its lines, charge rows and marks. A key given to a
    // document that is not written is lost, never given again.
    void DrawKeys(TInvDocument& doc);
    // Writes the document over what is stored (the caller holds the
    // transaction). Raises TReconcileError for the first record refused. A
    // new document's header is inserted only while `newHeaderWhile` holds,
    // in the same statement; when it does not, nothing is written and
    // TNewHeaderRefused raised.
    void Save(const TInvDocument& doc, const TStoredDocument& stored, const TWriteCondition& newHeaderWhile = {});
    // Deletes the document with its lines, charge rows and marks.
    void Delete(int invId);

    QString MaterialCode(int mtrlId);
    // MyData_sendDoc of a document's series through V_INVOICES.
    std::optional<int> MyDataSendDocOf(int invId);
    std::optional<int> SeriesOf(int invId);
    // MyData_invoiceTypeID of the document as stored, 0 when empty.
    int InvTypeOfCanceled(int invId);

    // Card prepayments and correlated marks, in the caller's transaction:
    // true when the mark was not linked yet; a mark of 0 or less unlinks all.
    bool AddCorrelated(int invId, qint64 mark);
    void DeleteCorrelated(int invId, qint64 mark);
    // The stored document has no trace of a transmission (no provider or
    // myDATA ids, no authentication code) and no number; false when there is none.
    bool UntouchedByTransmission(int invId);
    // The issued, not cancelled documents of the customer whose MARK the document correlates.
    QList<TCorrelatedDocument> CorrelatedDocuments(int invId, int custId);
    // The card prepayments of the customer the document correlates; none where
    // the card-payment tables are not installed.
    QList<TPOSCorrelated> CorrelatedPrepayments(int custId, int invId);

    // Master data the editor offers beside the document.
    bool HasActivePosTerminal();
    // The myDATA type of a payment method (7 card, 8 IRIS); 0 when it has none.
    int PaymentMethodType(int paymentId);
    // The first payment method of the myDATA type with the name; -1 when none.
    int PaymentIdOf(int methodType, const QString& name);
    QList<TCompanyBranch> CompanyBranches(int company);

    // The kinds of change a refused record names, and the reason when the row is gone.
    static inline const QString Insertion = QStringLiteral("Εισαγωγή");
    static inline const QString Modification = QStringLiteral("Μεταβολή");
    static inline const QString Deletion = QStringLiteral("Διαγραφή");
    static inline const QString RowGone = QStringLiteral("Η εγγραφή δεν βρέθηκε ή την άλλαξε άλλος χρήστης.");
    // The dataset a refused header is named by.
    static inline const QString Headers = QStringLiteral("Invoices");

private:
    void saveHeader(const TInvHeader& h, const std::optional<TInvHeader>& stored, const TWriteCondition& newHeaderWhile);
    void saveLines(const TInvDocument& doc, const TStoredDocument& stored);
    void saveCharges(const TInvDocument& doc, const TStoredDocument& stored);
    void saveMarks(const TInvDocument& doc, const TStoredDocument& stored);

    Database& m_db;
};

} // namespace qv
