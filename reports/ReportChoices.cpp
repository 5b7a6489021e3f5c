/*
 * Reads the choice lists of the report windows, series and materials, as pairs of key and display
 * text.
 */
#include "reports/ReportChoices.h"

#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv::reports {

QList<ReportChoice> SeriesChoices(Database& db)
{
    QList<ReportChoice> out;
    // The ID is filled in first and both texts together in one call, so a percent sign in a code
    // is not taken for a marker.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT SeriesID, SeriesCode, SeriesName FROM SERIES WHERE IsActive = 1 "
                                                         "ORDER BY SeriesID"))))
        out << ReportChoice{r.integer("SeriesID"), QStringLiteral("(%1-%2) %3")
                                                       .arg(r.integer("SeriesID"))
                                                       .arg(r.text("SeriesCode"), r.text("SeriesName"))};
    return out;
}

QList<ReportChoice> MaterialChoices(Database& db, int type)
{
    // Any other type, -1 included, lists every material; the condition and its value are left out
    // together.
    const bool all = type != 1 && type != 2;
    QList<ReportChoice> out;
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT MtrlID, MtrlDesc FROM MTRLS %1 ORDER BY MtrlDesc, MtrlID")
                                              .arg(all ? QString() : QStringLiteral("WHERE Kind = ?")),
                                          all ? QVariantList{} : QVariantList{type})))
        out << ReportChoice{r.integer("MtrlID"), r.text("MtrlDesc")};
    return out;
}

} // namespace qv::reports
