/*
 * Defines the monthly forecast of sales against purchases, with its columns, sums and query, and
 * lists the years to choose from. The query is built for each run from the selection's year and
 * months.
 */
#include "reports/ForecastReport.h"

#include "shell/core/Errors.h"

#include <QDate>
#include <algorithm>

namespace qv::reports {

ReportDefinition SalesPurchasesForecast()
{
    using K = ListColumn::Kind;
    // The field names must match the aliases in the query below letter for letter, PNetAmoutn
    // included.
    auto amount = [](const char* field, const char* title) {
        return ListColumn(QLatin1String(field), QString::fromUtf8(title), K::Number).withDecimals(2);
    };
    ReportDefinition d;
    d.caption = QStringLiteral("Πρόβλεψη ΦΠΑ - Κέρδοι - Ζημίες");
    d.spec.columns << ListColumn(QStringLiteral("aYear"), QStringLiteral("Έτος"), K::Integer)
                   << ListColumn(QStringLiteral("aMonth"), QStringLiteral("Μήνας"), K::Integer)
                   << amount("SNetAmount", "Πωλήσεις Αξία") << amount("SVatAmount", "Πωλήσεις ΦΠΑ")
                   << amount("PNetAmoutn", "Αγορές Αξία") << amount("PVatAmount", "Αγορές ΦΠΑ")
                   << amount("DifSalesPurch", "Κέρδος/Ζημία") << amount("DifVatAmount", "Πληρωτέο ΦΠΑ ");
    d.spec.keyFields = {QStringLiteral("aYear"), QStringLiteral("aMonth")};
    // The month alone is enough, as a run stays within one year.
    d.spec.defaultOrder = QStringLiteral("aMonth");
    for (const char* field : {"SNetAmount", "SVatAmount", "PNetAmoutn", "PVatAmount", "DifSalesPurch", "DifVatAmount"})
        d.sums << ReportSum{QStringLiteral("Sum") + QLatin1String(field), QLatin1String(field)};
    // Months are clamped to 1 to 12 and the end is exclusive: November to December 2024 reads from
    // 1 November 2024 to before 1 January 2025. A first month after the last finds no rows. The
    // differences are rounded from the unrounded sums, so they can be a cent off the difference of
    // the two columns shown.
    d.source = [](Database&, const ReportSelection& s) {
        if (s.year <= 0)
            throw Error(ForecastYearNotANumber);
        // The months' documents and purchases through their dates, grouped
        // as V_Sales_Purchases groups them all.
        return ReportSource{QStringLiteral("SELECT aYear, aMonth, qv_round(SUM(SNet), -2) AS SNetAmount, "
                                           "qv_round(SUM(SVat), -2) AS SVatAmount, qv_round(SUM(PNet), -2) AS PNetAmoutn, "
                                           "qv_round(SUM(PVat), -2) AS PVatAmount, "
                                           "qv_round(SUM(SNet) - SUM(PNet), -2) AS DifSalesPurch, "
                                           "qv_round(SUM(SVat) - SUM(PVat), -2) AS DifVatAmount "
                                           "FROM V_Sales_Purchases_Docs WHERE InvDate >= ? AND InvDate < ? "
                                           "GROUP BY aYear, aMonth"),
                            {QDate(s.year, std::clamp(s.monthFrom, 1, 12), 1),
                             QDate(s.year, std::clamp(s.monthTo, 1, 12), 1).addMonths(1)}};
    };
    d.pdfName = QStringLiteral("ForCastSP");
    return d;
}

// Both ends count, so 2024 gives eleven years, down to 2014.
QList<int> ForecastYears(int thisYear)
{
    QList<int> years;
    for (int y = thisYear; y >= thisYear - 10; --y)
        years << y;
    return years;
}

} // namespace qv::reports
