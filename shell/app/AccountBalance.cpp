#include "shell/app/AccountBalance.h"

#include "shell/core/Rounding.h"
#include "shell/db/Database.h"

namespace qv {

double AccountBalance(Database& db, int custId, int typeKind)
{
    return RoundValue(db.scalar(QStringLiteral("SELECT COALESCE(SUM(TkngsDebit), 0) - COALESCE(SUM(TkngsCredit), 0) "
                                               "AS TotBalance FROM V_CUST_TAKINGS WHERE CustID = ? AND TypeKind = ?"),
                                {custId, typeKind})
                          .toDouble(),
                      -2);
}

} // namespace qv
