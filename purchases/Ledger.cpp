/*
 * Binds the columns of the TAKINGS table to the fields of TTaking, with Remarks alone converted by
 * a pair of functions of its own, one for each direction.
 */
#include "purchases/Ledger.h"


namespace qv::purchases {

const ColumnMap<TTaking>& TakingColumns()
{
    using T = TTaking;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const ColumnMap<T> map =
        ColumnMap<T>(QStringLiteral("TAKINGS"))
            .key("TakingsId", &T::TakingsId)
            .column("CustID", &T::CustID)
            .column("TakingsDate", &T::TakingsDate)
            .column("TakingsNum", &T::TakingsNum)
            .amount("TkngsDebit", &T::TkngsDebit)
            .amount("TkngsCredit", &T::TkngsCredit)
            // The lists filter with "Remarks LIKE '%%'", which no NULL passes.
            .column(
                "Remarks", [](const T& r) { return QVariant(r.Remarks.isNull() ? QStringLiteral("") : r.Remarks); },
                [](T& r, const QVariant& v) { r.Remarks = dbv::toText(v); })
            .column("IsInvoice", &T::IsInvoice)
            .column("Comments", &T::Comments)
            .column("TKTypeID", &T::TKTypeID)
            .column("TypeKind", &T::TypeKind);
    return map;
}

} // namespace qv::purchases
