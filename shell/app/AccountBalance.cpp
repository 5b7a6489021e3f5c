#include "shell/app/AccountBalance.h"

#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"

namespace qv {

namespace {

double balanceOf(Database& db, int custId, int typeKind, const QString& condition = {}, const QVariantList& values = {})
{
    return RoundValue(db.scalar(QStringLiteral("SELECT COALESCE(SUM(TkngsDebit), 0) - COALESCE(SUM(TkngsCredit), 0) "
                                               "AS TotBalance FROM V_CUST_TAKINGS WHERE CustID = ? AND TypeKind = ?%1")
                                    .arg(condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition),
                                QVariantList{custId, typeKind} + values)
                          .toDouble(),
                      -2);
}

} // namespace

double AccountBalance(Database& db, int custId, int typeKind) { return balanceOf(db, custId, typeKind); }

// Days are compared as ranges of their stored date-times (the start of the
// day, the start of the next), so the condition keeps to the index of the
// dates and needs no engine's day function.
QString LedgerPlace::beforeCondition()
{
    return QStringLiteral("(TakingsDate < ? OR (TakingsDate < ? AND TakingsId < ?))");
}

QVariantList LedgerPlace::beforeValues() const
{
    const QDateTime dayStart(date.date(), QTime(0, 0));
    return {dayStart, dayStart.addDays(1), takingsId};
}

QString LedgerPlace::order(const Dialect& dialect)
{
    return dialect.dateOnly(QStringLiteral("TakingsDate")) + QStringLiteral(", TakingsId");
}

double AccountBalanceBefore(Database& db, int custId, int typeKind, const LedgerPlace& place)
{
    return balanceOf(db, custId, typeKind, LedgerPlace::beforeCondition(), place.beforeValues());
}

} // namespace qv
