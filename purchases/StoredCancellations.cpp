/*
 * Builds the SQL that keeps cancellations of received documents and reads them back, and reverses
 * purchases booked before their cancellation was known. Both inserts rest on one row per
 * cancellation MARK, with DateSupplied 0 for a day myDATA gave and 1 for the program's own. The
 * run reads its candidates in one query, then hands them to the purchase writer one by one, so a
 * refused purchase does not hold back the rest.
 */
#include "purchases/StoredCancellations.h"

#include "purchases/PurchaseWriter.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <QSet>

namespace qv::purchases {

// The WHERE leaves a repeated cancellation with the same day untouched. A row kept with
// DateSupplied 1 is rewritten even when the days agree, since its day now comes from myDATA.
QString StoreCancellationSql()
{
    return QStringLiteral("INSERT INTO mdx_CancelledInvoice (InvoiceMark, CancellationMark, CancellationDate, DateSupplied) "
                          "VALUES (?, ?, ?, 0) "
                          "ON CONFLICT (CancellationMark) DO UPDATE SET CancellationDate = excluded.CancellationDate, "
                          "DateSupplied = 0 "
                          "WHERE mdx_CancelledInvoice.DateSupplied <> 0 "
                          "OR mdx_CancelledInvoice.CancellationDate <> excluded.CancellationDate");
}

// DO NOTHING keeps a day myDATA already gave from being overwritten by the program's own.
QString StoreUndatedCancellationSql()
{
    return QStringLiteral("INSERT INTO mdx_CancelledInvoice (InvoiceMark, CancellationMark, CancellationDate, DateSupplied) "
                          "VALUES (?, ?, ?, 1) ON CONFLICT (CancellationMark) DO NOTHING");
}

QString MyDataCancellationDateSql()
{
    return QStringLiteral("CASE WHEN DateSupplied = 0 THEN CancellationDate END");
}

// The text of `mark` is pasted into both subqueries, so it must be a column or other SQL
// expression, not outside input, and must not rely on the aliases kc or ki. A listed cancellation
// wins over the document's own CancelledByMark, where 0 counts as none.
QString CancellationOfSql(const QString& mark)
{
    return QStringLiteral("COALESCE((SELECT MIN(kc.CancellationMark) FROM mdx_CancelledInvoice kc WHERE kc.InvoiceMark = %1), "
                          "(SELECT MAX(ki.CancelledByMark) FROM mdx_Invoice ki WHERE ki.Mark = %1 AND ki.CancelledByMark <> 0))")
        .arg(mark);
}

namespace {

// The purchases not marked cancelled whose document has a cancellation kept:
// a row per cancellation kept, the ones myDATA gave with their day first,
// then those kept under the day the program learned of them.
const QString CancelledPurchasesSql = QStringLiteral(
    "SELECT p.InvID, p.Mark, x.CancellationMark, x.CancellationDate FROM "
    "(SELECT InvoiceMark, CancellationMark, CancellationDate, DateSupplied AS Undated FROM mdx_CancelledInvoice "
    "UNION ALL SELECT Mark, CancelledByMark, NULL, 2 FROM mdx_Invoice WHERE CancelledByMark <> 0) x "
    "JOIN Purchases p ON p.Mark = CAST(x.InvoiceMark AS VARCHAR(50)) "
    "WHERE p.CancelledByMark IS NULL ORDER BY x.InvoiceMark, x.Undated, x.CancellationMark");

} // namespace

void TPurchaseReversals::Run()
{
    reversed.clear();
    failed.clear();
    const std::vector<DbRow> rows = AllRows(m_db.exec(CancelledPurchasesSql));
    QSet<QString> met; // a purchase is taken once, by its first row
    for (const DbRow& row : rows) {
        const QString mark = row.text("Mark");
        if (met.contains(mark))
            continue;
        // Noted before the attempt, so a purchase that fails is not tried again in this run with
        // its next cancellation.
        met.insert(mark);
        const qint64 cancellation = row.longInteger("CancellationMark");
        QDate day = row.dateTime("CancellationDate").date();
        // Rows that come from mdx_Invoice carry a NULL day, which reads as an invalid date.
        if (!day.isValid())
            day = Clock::current().now().date();
        try {
            Transaction tx(m_db);
            const bool done = m_writer.ReverseStored(mark, cancellation, day);
            tx.commit();
            // Listed after the commit, so a purchase whose commit throws lands in `failed`
            // instead.
            if (done)
                reversed << Reversed{mark, cancellation, row.integer("InvID")};
        } catch (const std::exception& e) {
            failed << Failed{mark, errorText(e)};
        }
    }
}

} // namespace qv::purchases
