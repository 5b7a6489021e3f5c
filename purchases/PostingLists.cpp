/*
 * Describes the lists of hand-entered postings for one account kind, with their filter and total,
 * and deletes single postings. List, filter and total all read V_CUST_TAKINGS and take their
 * amount column from AmountField, so they agree on what counts. Deletion works on the TAKINGS
 * table inside a transaction, after locking the row.
 */
#include "purchases/PostingLists.h"

#include "purchases/Postings.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv::purchases {

// Customers are listed by credit, the other kind by debit.
QString AmountField(AccountKind kind)
{
    return kind == AccountKind::Customer ? QStringLiteral("TkngsCredit") : QStringLiteral("TkngsDebit");
}

ListSpec PostingListSpec(AccountKind kind)
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("V_CUST_TAKINGS");
    // The name column shows "Name (Address)", or the name alone when the address is null or empty.
    // The hidden columns at the end include the key field TakingsId.
    spec.columns = {
        ListColumn(QStringLiteral("TakingsDate"), QStringLiteral("Ημερ/νία"), K::Date),
        ListColumn(QStringLiteral("TakingsNum"), QStringLiteral("Αριθμός"), K::Integer),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία"))
            .from(QStringLiteral("CASE WHEN COALESCE(Address, '') = '' THEN CustName "
                                 "ELSE CustName || ' (' || Address || ')' END")),
        ListColumn(AmountField(kind), QStringLiteral("Ποσό"), K::Number).withDecimals(2),
        ListColumn(QStringLiteral("Remarks"), QStringLiteral("Αιτιολογία")),
        ListColumn(QStringLiteral("TakingsId"), QStringLiteral("TakingsId"), K::Integer).hidden(),
        ListColumn(QStringLiteral("CustID"), QStringLiteral("CustID"), K::Integer).hidden(),
        ListColumn(QStringLiteral("IsInvoice"), QStringLiteral("IsInvoice"), K::Integer).hidden(),
    };
    spec.keyFields = {QStringLiteral("TakingsId")};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("TakingsDate");
    spec.defaultDescending = true;
    return spec;
}

LedgerRange CurrentWeek() { return LedgerPeriodRange(LedgerPeriod::ThisWeek, Clock::current().now().date()); }

SqlFilter PostingListFilter(AccountKind kind, const LedgerRange& period, int custId)
{
    SqlFilter f;
    f.add(AmountField(kind) + QStringLiteral(" <> 0"));
    // The enum's numeric value is compared with the column, so renumbering AccountKind would
    // change which rows match.
    f.add(QStringLiteral("TypeKind = ?"), {int(kind)});
    // What "Remarks LIKE '%%'" lets through: a row whose reason has no value
    // is no hand entry of the lists.
    f.add(QStringLiteral("Remarks IS NOT NULL"));
    f.add(DayRangeFilter(QStringLiteral("TakingsDate"), period));
    // An id of 0 or less means all customers.
    if (custId > 0)
        f.add(QStringLiteral("CustID = ?"), {custId});
    return f;
}

double PostingsTotal(Database& db, AccountKind kind, const SqlFilter& filter)
{
    // SUM over no rows is null, which COALESCE turns into 0. The values are bound in the order of
    // the question marks in the filter's text.
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS Total FROM V_CUST_TAKINGS%2")
                         .arg(AmountField(kind), filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where()),
                     filter.values())
        .toDouble();
}

bool DeletePosting(Database& db, int takingsId)
{
    Transaction tx(db);
    // The row is locked before its source is examined, and both refusals throw before anything is
    // deleted.
    const std::optional<TLockedPosting> row = LockPosting(db, takingsId);
    if (!row)
        return false;
    // A card payment's row goes with its receipt, which the provider holds:
    // only a refund receipt takes it back.
    if (row->source == LedgerRowSource::CardPayment)
        throw Error(FromCardPaymentNoDelete);
    if (row->source == LedgerRowSource::Document)
        throw Error(FromDocumentNoDelete);
    const int deleted =
        db.exec(QStringLiteral("DELETE FROM TAKINGS WHERE TakingsId = ? AND IsInvoice IS NULL"), {takingsId}).numRowsAffected();
    // The counter steps back only if the deleted posting had the latest number. With the counter
    // at 57, deleting number 57 sets it to 56, while deleting 55 leaves it and a gap remains.
    if (deleted > 0)
        db.exec(QStringLiteral("UPDATE SQNS SET SEQVAL = SEQVAL - 1 WHERE SEQID = ? AND SEQVAL = ?"),
                {TNewCreditDM::NumberCounter, row->TakingsNum});
    tx.commit();
    return deleted > 0;
}

} // namespace qv::purchases
