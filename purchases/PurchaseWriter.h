#pragma once

#include "purchases/Ledger.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/PreparedStatement.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::purchases {

// A purchase: a document another business transmitted to myDATA about the
// company, with its totals signed (negative for a credit note). A document
// myDATA reports as cancelled keeps its row for the record, with the
// cancellation's MARK, and counts nowhere.
struct TPurchase {
    int InvID = -1;
    QString uid;
    QString Mark;
    QString Series;
    QString InvNum;
    int CustID = 0;
    QString issuer_vatNumber;
    int PaymentID = 2000; // on credit
    int MyData_invoiceTypeID = 0;
    int MyData_vatExemptionCategory = 0;
    double totalNetValue = 0;
    double totalVatAmount = 0;
    double totalWithheldAmount = 0;
    double totalFeesAmount = 0;
    double totalStampDutyAmount = 0;
    double totalOtherTaxesAmount = 0;
    double totalDeductionsAmount = 0;
    double totalGrossValue = 0;
    QDateTime InvDate;
    std::optional<qint64> CancelledByMark;
};

const ColumnMap<TPurchase>& PurchaseColumns();

// The document's totals as myDATA gives them, before the sign.
struct TDocumentTotals {
    double Net = 0;
    double Vat = 0;
    double Withheld = 0;
    double Fees = 0;
    double StampDuty = 0;
    double OtherTaxes = 0;
    double Deductions = 0;
    double Gross = 0;
};

// Writes purchases and the supplier movement of each (TAKINGS, a credit of
// the purchase's gross value), and answers the look-ups they need. The
// statements are prepared once, on the calling thread's connection; the
// caller holds the transaction that makes a purchase and its movement one.
class TPurchaseWriter {
public:
    explicit TPurchaseWriter(Database& db);

    // The purchase with this MARK exists.
    bool MarkStored(const QString& mark);
    // The id of a myDATA type code ("5.1"); 0 when the code has no row.
    int InvoiceTypeId(const QString& typeCode);
    // The counterparty with this VAT number; 0 when none.
    int SupplierByVat(const QString& vatNumber);

    // The purchase's totals from the document's: each times the sign.
    static void SetTotals(TPurchase& purchase, const TDocumentTotals& totals, int sign);
    // -1 for the credit note types (ids 13 "5.1" and 14 "5.2"), else +1.
    static int SignOfType(int invoiceTypeId) { return invoiceTypeId == 13 || invoiceTypeId == 14 ? -1 : 1; }
    // The supplier movement of a purchase: "Αγορά" or, for a negative gross,
    // "Επιστροφή", then the series and the number; the number read as an
    // integer, 0 when it is not one.
    static TTaking SupplierMovement(const TPurchase& purchase);

    // The movement that takes a purchase's movement back when myDATA reports
    // the document cancelled: the opposite credit on the cancellation's day,
    // "Ακύρωση αγοράς" or "Ακύρωση επιστροφής", the series and the number.
    static TTaking CancellationMovement(const TPurchase& purchase, const QDate& cancelled);

    // Inserts the purchase (its InvID set) and its supplier movement; a
    // cancelled one without a movement: CancelledByMark set by the caller, or
    // found among the cancellations the downloads kept for its MARK (it is
    // set then), whichever road heard of it. A purchase always has its
    // supplier, cancelled or not: one without is refused (WithoutSupplier).
    void Write(TPurchase& purchase);
    // Marks the purchase of this MARK, written before its cancellation
    // arrived, as cancelled and reverses its movement; nothing when there is
    // none or it is marked already. Answers whether it reversed it. The
    // caller holds the transaction.
    bool ReverseStored(const QString& mark, qint64 cancellationMark, const QDate& cancelled);

    static inline const QString PurchaseText = QStringLiteral("Αγορά");
    static inline const QString ReturnText = QStringLiteral("Επιστροφή");
    static inline const QString CancelledPurchaseText = QStringLiteral("Ακύρωση αγοράς");
    static inline const QString CancelledReturnText = QStringLiteral("Ακύρωση επιστροφής");
    static inline const QString WithoutSupplier = QStringLiteral("Η αγορά με MARK %1 δεν έχει προμηθευτή.");

private:
    Database& m_db;
    PreparedStatement m_markStored;
    PreparedStatement m_typeId;
    PreparedStatement m_supplier;
    PreparedStatement m_insertPurchase;
    PreparedStatement m_insertTaking;
    PreparedStatement m_markCancelled;
    PreparedStatement m_uncancelled;
    PreparedStatement m_cancellationOf;
};

} // namespace qv::purchases
