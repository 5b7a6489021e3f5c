/*
 * Stores received documents as purchases, each with its supplier movement, and takes the movement
 * back when a document is cancelled. Write covers a cancellation known beforehand by leaving the
 * movement out; ReverseStored covers one that arrives later by marking the purchase and adding an
 * opposite movement, so the first stays in the ledger. Both start from SupplierMovement, which
 * keeps the reversal equal to what was written. No transaction is opened here: without the
 * caller's, a failure between two statements would leave purchase and ledger apart.
 */
#include "purchases/PurchaseWriter.h"

#include "purchases/StoredCancellations.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"

namespace qv::purchases {

// The constructor takes the insert's text from this map and Write takes the values from it, so
// columns and bound values keep the same order.
const ColumnMap<TPurchase>& PurchaseColumns()
{
    using P = TPurchase;
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("Purchases"))
                                        .key("InvID", &P::InvID)
                                        .column("uid", &P::uid)
                                        .column("Mark", &P::Mark)
                                        .column("Series", &P::Series)
                                        .column("InvNum", &P::InvNum)
                                        .column("CustID", &P::CustID)
                                        .column("issuer_vatNumber", &P::issuer_vatNumber)
                                        .column("PaymentID", &P::PaymentID)
                                        .column("MyData_invoiceTypeID", &P::MyData_invoiceTypeID)
                                        .column("MyData_vatExemptionCategory", &P::MyData_vatExemptionCategory)
                                        .amount("totalNetValue", &P::totalNetValue)
                                        .amount("totalVatAmount", &P::totalVatAmount)
                                        .amount("totalWithheldAmount", &P::totalWithheldAmount)
                                        .amount("totalFeesAmount", &P::totalFeesAmount)
                                        .amount("totalStampDutyAmount", &P::totalStampDutyAmount)
                                        .amount("totalOtherTaxesAmount", &P::totalOtherTaxesAmount)
                                        .amount("totalDeductionsAmount", &P::totalDeductionsAmount)
                                        .amount("totalGrossValue", &P::totalGrossValue)
                                        .column("InvDate", &P::InvDate)
                                        .column("CancelledByMark", &P::CancelledByMark);
    return map;
}

// The two inserts are prepared from empty rows, of which only the SQL text is used; Write and
// ReverseStored bind the real values later. This needs the text to be the same whatever a row
// holds.
TPurchaseWriter::TPurchaseWriter(Database& db)
    : m_db(db),
      m_markStored(db, QStringLiteral("SELECT 1 AS Found FROM Purchases WHERE Mark = ?")),
      m_typeId(db, QStringLiteral("SELECT MyData_invoiceTypeID FROM AADE_InvoiceTypes WHERE MyData_invoiceTypeType = ?")),
      m_supplier(db, QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = ? ORDER BY CustID") + db.dialect().limit(1)),
      m_insertPurchase(db, PurchaseColumns().insertDrawingKey(TPurchase{}).sql),
      m_insertTaking(db, TakingColumns().insertDrawingKey(TTaking{}).sql),
      m_markCancelled(db, QStringLiteral("UPDATE Purchases SET CancelledByMark = ? WHERE InvID = ? AND CancelledByMark IS NULL")),
      m_uncancelled(db, QStringLiteral("SELECT InvID, Mark, Series, InvNum, CustID, totalGrossValue, InvDate FROM Purchases "
                                       "WHERE Mark = ? AND CancelledByMark IS NULL")),
      m_cancellationOf(db, QStringLiteral("SELECT %1 AS CancellationMark").arg(CancellationOfSql(QStringLiteral("?"))))
{
}

// The query selects the constant 1, so a null answer can only mean that no row was found.
bool TPurchaseWriter::MarkStored(const QString& mark) { return !m_markStored.scalar({mark}).isNull(); }

int TPurchaseWriter::InvoiceTypeId(const QString& typeCode) { return m_typeId.scalar({typeCode}).toInt(); }

// When several counterparties share a VAT number, the lowest CustID is taken each time. The 0 for
// none is what Write refuses as a missing supplier.
int TPurchaseWriter::SupplierByVat(const QString& vatNumber) { return m_supplier.scalar({vatNumber}).toInt(); }

// With sign -1, a net of 100, VAT of 24 and gross of 124 become -100, -24 and -124. The sign of
// the gross later decides the text of the movement.
void TPurchaseWriter::SetTotals(TPurchase& p, const TDocumentTotals& t, int sign)
{
    p.totalNetValue = sign * t.Net;
    p.totalVatAmount = sign * t.Vat;
    p.totalWithheldAmount = sign * t.Withheld;
    p.totalFeesAmount = sign * t.Fees;
    p.totalStampDutyAmount = sign * t.StampDuty;
    p.totalOtherTaxesAmount = sign * t.OtherTaxes;
    p.totalDeductionsAmount = sign * t.Deductions;
    p.totalGrossValue = sign * t.Gross;
}

// A gross of 124 gives a credit of 124 with the purchase text, -124 a credit of -124 with the
// return text; zero counts as a purchase. The number " 15 " is read as 15 and "A-15" as 0, while
// the remarks keep it as written. IsInvoice marks the row as a document's, so TNewCreditDM refuses
// to save or print it.
TTaking TPurchaseWriter::SupplierMovement(const TPurchase& p)
{
    TTaking t;
    t.CustID = p.CustID;
    t.TakingsDate = p.InvDate;
    bool ok = false;
    const int number = p.InvNum.trimmed().toInt(&ok);
    t.TakingsNum = ok ? number : 0;
    t.TkngsDebit = 0;
    t.TkngsCredit = RoundValue(p.totalGrossValue, -2);
    t.Remarks = (t.TkngsCredit >= 0 ? PurchaseText : ReturnText) + QLatin1Char(' ') + p.Series + QLatin1Char(' ') + p.InvNum;
    t.IsInvoice = true;
    t.TypeKind = int(AccountKind::Supplier);
    return t;
}

TTaking TPurchaseWriter::CancellationMovement(const TPurchase& p, const QDate& cancelled)
{
    TTaking t = SupplierMovement(p);
    // The text is chosen before the credit is turned: a purchase of 124 gets the cancelled
    // purchase text and then a credit of -124. In the other order it would read as a cancelled
    // return.
    t.Remarks = (t.TkngsCredit >= 0 ? CancelledPurchaseText : CancelledReturnText) + QLatin1Char(' ') + p.Series
                + QLatin1Char(' ') + p.InvNum;
    t.TkngsCredit = -t.TkngsCredit;
    // Without a valid cancellation day the movement stays on the purchase's own date.
    if (cancelled.isValid())
        t.TakingsDate = QDateTime(cancelled, QTime(0, 0));
    return t;
}

void TPurchaseWriter::Write(TPurchase& p)
{
    if (p.CustID <= 0)
        throw Error(WithoutSupplier.arg(p.Mark));
    bool numeric = false;
    const qint64 mark = p.Mark.toLongLong(&numeric);
    // A cancellation set by the caller is kept, and a MARK that is not a number is not looked up.
    // The MARK is bound twice because the cancellation query has two places for it.
    if (!p.CancelledByMark && numeric)
        if (const QVariant kept = m_cancellationOf.scalar({mark, mark}); !kept.isNull())
            p.CancelledByMark = kept.toLongLong();
    // The values are taken only now, so that a cancellation found just above is stored with the
    // purchase.
    const SqlStatement purchase = PurchaseColumns().insertDrawingKey(p);
    p.InvID = m_insertPurchase.scalar(purchase.values).toInt();
    if (!p.CancelledByMark)
        m_insertTaking.scalar(TakingColumns().insertDrawingKey(SupplierMovement(p)).values);
}

bool TPurchaseWriter::ReverseStored(const QString& mark, qint64 cancellationMark, const QDate& cancelled)
{
    QSqlQuery& found = m_uncancelled.run({mark});
    if (!found.next())
        return false;
    const DbRow row(found.record());
    // The record is copied first, because the query gives no values after finish(); closing it
    // leaves the prepared statement free for the next call.
    found.finish();
    // What the reversing movement needs of the purchase.
    TPurchase p;
    p.InvID = row.integer("InvID");
    p.Mark = row.text("Mark");
    p.Series = row.text("Series");
    p.InvNum = row.text("InvNum");
    p.CustID = row.integer("CustID");
    p.totalGrossValue = row.number("totalGrossValue");
    p.InvDate = row.dateTime("InvDate");
    // Marked first: a purchase another run reversed already changes no row here.
    if (m_markCancelled.run({cancellationMark, p.InvID}).numRowsAffected() != 1)
        return false;
    // The mark is already set at this point, so if this insert fails the caller has to roll back,
    // or a later call would find the purchase marked and never reverse it.
    m_insertTaking.scalar(TakingColumns().insertDrawingKey(CancellationMovement(p, cancelled)).values);
    return true;
}

} // namespace qv::purchases
