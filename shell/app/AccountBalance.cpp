#include "shell/app/AccountBalance.h"

#include "shell/core/Rounding.h"
#include "shell/db/Database.h"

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

QString LedgerPlace::beforeCondition()
{
    return QStringLiteral("(TakingsDate < ? OR (TakingsDate = ? AND TakingsId < ?))");
}

QVariantList LedgerPlace::beforeValues() const { return {date, date, takingsId}; }

double AccountBalanceBefore(Database& db, int custId, int typeKind, const LedgerPlace& place)
{
    return balanceOf(db, custId, typeKind, LedgerPlace::beforeCondition(), place.beforeValues());
}

} // namespace qv
