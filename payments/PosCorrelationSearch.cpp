/*
 * Builds the queries behind two searches: the documents a card receipt settles, and the
 * prepayments a document uses up. Each search supplies its list columns, its fixed conditions and
 * a condition for the kind of row wanted; the shared filter joins the last two. The conditions are
 * SQL text using the aliases set in spec, i and cp, so a change of alias has to be made in both
 * places. The chosen rows are then summed, and for receipts Choose holds that sum against the
 * amount to pay.
 */
#include "payments/PosCorrelationSearch.h"

#include "shell/app/MyDataRec.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"

namespace qv {

namespace {
// The customer's rows of the period's days, not before the provider's start day.
SqlFilter CommonConditions(const QString& custColumn, const QString& dateColumn, DayColumn kind,
                           const TPosCorrelationQuery& q)
{
    SqlFilter f;
    f.add(custColumn + QStringLiteral(" = ?"), {q.custId});
    f.add(DayRangeFilter(dateColumn, q.period, kind));
    const QDate start = q.providerStart.date();
    // Only the day of the provider's start counts. With a start at 15:30, a payment at 09:00 that
    // day still passes, because a date-and-time column is compared with midnight; a date column is
    // compared with the bare date.
    f.add(dateColumn + QStringLiteral(" >= ?"),
          {kind == DayColumn::Dates ? QVariant(start) : QVariant(QDateTime(start, QTime(0, 0)))});
    return f;
}
} // namespace

SqlFilter TPosCorrelationSearch::filter(const TPosCorrelationQuery& query)
{
    // The last condition that was not empty stays in force: after a search for type 25, a type
    // with no condition of its own still leaves out 140 and 150.
    const QString kind = kindCondition();
    if (!kind.isEmpty())
        m_kind = kind;
    SqlFilter f = base(query);
    if (!m_kind.isEmpty())
        f.add(m_kind);
    return f;
}

// ---- documents a receipt settles ----

ListSpec TSearchPOSCorrelatedDM::spec() const
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("V_INVOICES i");
    spec.columns = {
        ListColumn(QStringLiteral("InvID"), QStringLiteral("ID"), K::Integer).from(QStringLiteral("i.InvID")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό")).from(QStringLiteral("i.InvCode")),
        ListColumn(QStringLiteral("PrintName"), QStringLiteral("Σειρά")).from(QStringLiteral("i.PrintName")),
        ListColumn(QStringLiteral("FInvDate"), QStringLiteral("Ημερομηνία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("M.A.R.K."), K::Integer)
            .from(QStringLiteral("i.MyData_invoiceMark")),
        ListColumn(QStringLiteral("TotAmount"), QStringLiteral("Αξία"), K::Number).withDecimals(2).from(QStringLiteral("i.TotAmount")),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    return spec;
}

TPosCorrelationColumns TSearchPOSCorrelatedDM::columns() const
{
    // These are the column names given in spec, not the SQL expressions behind them, so renaming a
    // column there means renaming it here.
    return {QStringLiteral("InvID"), QStringLiteral("MyData_invoiceMark"), QStringLiteral("TotAmount")};
}

SqlFilter TSearchPOSCorrelatedDM::base(const TPosCorrelationQuery& query) const
{
    SqlFilter f;
    // Sales and returns are both let in at this point; kindCondition narrows them to one side.
    f.add(QStringLiteral("i.MyData_paymentMethodType = 5 AND COALESCE(i.IsCancel, 0) = 0 AND i.SrSaleMv IN (120, 130, 140, 150)"));
    // Choose hands back MARKs, so a document without one could not be referred to.
    f.add(QStringLiteral("i.MyData_invoiceMark IS NOT NULL AND i.MyData_invoiceUid IS NOT NULL "
                         "AND i.MyData_authenticationCode IS NOT NULL"));
    f.add(CommonConditions(QStringLiteral("i.CustID"), QStringLiteral("i.InvDate"), DayColumn::Dates, query));
    return f;
}

QString TSearchPOSCorrelatedDM::kindCondition() const
{
    switch (InvoiceType) {
    case 25: // a collection: invoices and receipts of sale
        return QStringLiteral("i.SrSaleMv NOT IN (140, 150)");
    case 26: // a refund: credit notes and returns
        return QStringLiteral("i.SrSaleMv IN (140, 150)");
    // Any other type adds no condition, which leaves all four SrSaleMv values of the base filter.
    default:
        return {};
    }
}

double TSearchPOSCorrelatedDM::selectionSum(const QList<double>& amounts) const
{
    double sum = 0;
    // Rounded to cents at each step, so binary remainders do not build up: 0.10 and 0.20 give
    // 0.30, not 0.30000000000000004.
    for (double a : amounts)
        sum = RoundValue(sum + a, -2);
    return sum;
}

QList<qint64> TSearchPOSCorrelatedDM::Choose(const QList<qint64>& marks, double selectionSum, double payAmount)
{
    if (marks.isEmpty())
        throw Error(NothingChosen);
    // Both sides are compared in whole cents: 99.99 chosen for 100.00 is refused, while 100.00 or
    // 120.00 is accepted. The sum may exceed the payment but not fall short of it.
    if (RoundValue(selectionSum, -2) < RoundValue(payAmount, -2))
        throw Error(SumBelowAmount);
    return marks;
}

// ---- prepayments a document uses up ----

ListSpec TSearchInvPOSCorrelatedDM::spec() const
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("V_CUST_POSPAYMENTS cp");
    spec.columns = {
        ListColumn(QStringLiteral("POSPmntID"), QStringLiteral("ID"), K::Integer).from(QStringLiteral("cp.POSPmntID")),
        ListColumn(QStringLiteral("POSPmntCode"), QStringLiteral("Παραστατικό")).from(QStringLiteral("cp.POSPmntCode")),
        ListColumn(QStringLiteral("POSSeriesName"), QStringLiteral("Σειρά")).from(QStringLiteral("cp.POSSeriesName")),
        ListColumn(QStringLiteral("FPmntDate"), QStringLiteral("Ημερομηνία"), K::Date).from(QStringLiteral("cp.POSPmntDate")),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("M.A.R.K."), K::Integer)
            .from(QStringLiteral("cp.MyData_invoiceMark")),
        ListColumn(QStringLiteral("POSPmntAmount"), QStringLiteral("Αξία"), K::Number)
            .withDecimals(2)
            .from(QStringLiteral("cp.POSPmntAmount")),
    };
    spec.keyFields = {QStringLiteral("POSPmntID")};
    return spec;
}

TPosCorrelationColumns TSearchInvPOSCorrelatedDM::columns() const
{
    return {QStringLiteral("POSPmntID"), QStringLiteral("MyData_invoiceMark"), QStringLiteral("POSPmntAmount")};
}

SqlFilter TSearchInvPOSCorrelatedDM::base(const TPosCorrelationQuery& query) const
{
    SqlFilter f;
    f.add(QStringLiteral("cp.IsPrepayment = 1 AND cp.MyData_invoiceMark IS NOT NULL AND cp.MyData_invoiceUid IS NOT NULL "
                         "AND cp.POSTempUid IS NOT NULL"));
    // POSPmntDate is treated as a date with a time, unlike InvDate in the other search, so the
    // start bound is bound as midnight of that day.
    f.add(CommonConditions(QStringLiteral("cp.CustID"), QStringLiteral("cp.POSPmntDate"), DayColumn::DateTimes, query));
    return f;
}

QString TSearchInvPOSCorrelatedDM::kindCondition() const
{
    // Each provider leaves its id in its own column, so only prepayments carrying the current
    // provider's id are listed. Another provider adds no condition.
    switch (ParoxosId) {
    case Provider::Own:
        return QStringLiteral("cp.Paroxos_userRequestID IS NOT NULL");
    case Provider::Epsilon:
        return QStringLiteral("cp.EpsilonProcessId IS NOT NULL");
    default:
        return {};
    }
}

double TSearchInvPOSCorrelatedDM::selectionSum(const QList<double>& amounts) const
{
    double sum = 0;
    // Added without rounding, unlike the sum for receipts, so the result can carry a binary
    // remainder; round it before comparing it with an amount.
    for (double a : amounts)
        sum += a;
    return sum;
}

} // namespace qv
