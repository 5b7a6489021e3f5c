/*
 * Carries the choices of one document transformation in a program-wide instance and answers two
 * questions around it from the database: where a series may go, and what a document came from. The
 * instance keeps its values between transformations, so they stay until they are cleared or it is
 * freed. The two queries do not touch it; they take the connection from the caller and read all
 * rows before building their results.
 */
#include "documents/TTranformDocsService.h"

#include "documents/Transformations.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"

#include <QSqlQuery>
#include <memory>

namespace qv {

namespace {
std::unique_ptr<TTranformDocsService> g_instance;
}

TTranformDocsService& TTranformDocsService::GetInstance()
{
    // The constructor is private, so std::make_unique could not reach it.
    if (!g_instance)
        g_instance.reset(new TTranformDocsService);
    return *g_instance;
}

// References from GetInstance() dangle after this; fetch the instance again instead of keeping
// one.
void TTranformDocsService::FreeInstance() { g_instance.reset(); }

// Without this between two transformations, AddIdToList would append the new sources to the
// earlier ones.
void TTranformDocsService::ClearFields()
{
    m_invList.clear();
    m_newDocDate = QDate();
    m_newDocSeries = 0;
    m_newDocKeepPrices = false;
}

QList<TTransformTarget> TransformTargets(Database& db, int seriesId, const QString& seriesCode)
{
    QList<TTransformTarget> targets;
    // The database builds the caption: id 12, code TIM and name Invoice give "12-TIM-Invoice".
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT SeriesTrfTo, %1 AS DropDownList FROM SERIES_TRFTO WHERE SeriesID = ?")
            .arg(db.dialect().concat({QStringLiteral("CAST(SeriesTrfTo AS VARCHAR(6))"), QStringLiteral("'-'"),
                                      QStringLiteral("SeriesTrfToCode"), QStringLiteral("'-'"),
                                      QStringLiteral("SeriesTrfToName")})),
        {seriesId});
    for (const DbRow& r : AllRows(std::move(q)))
        targets.append(TTransformTarget{r.integer("SeriesTrfTo"), r.text("DropDownList")});
    // Callers therefore never receive an empty list.
    if (targets.isEmpty())
        throw Error(QStringLiteral("Δεν έχετε ορίσει σειρά μετασχηματισμού\r\nγια τη σειρά %1 - %2")
                        .arg(seriesId)
                        .arg(seriesCode));
    return targets;
}

QList<TTransferredFrom> TransferredFrom(Database& db, int invId)
{
    QList<TTransferredFrom> rows;
    SqlFilter sources;
    sources.addIn(QStringLiteral("i.InvID"), TTransformations(db).SourcesOf(invId));
    // An empty filter would leave the WHERE below without a condition.
    if (sources.isEmpty())
        return rows;
    // The rows come by date, then id, not in the id order of SourcesOf. The inner joins drop a
    // source whose customer or series row is missing.
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT i.InvID, i.SeriesID, i.InvNum, i.InvDate, i.InvStTime, i.CustID, c.CustName, s.PrintName, "
            "%1 AS InvCode, i.InvDispatchDate "
            "FROM INVOICES i INNER JOIN CUSTOMERS c ON c.CustID = i.CustID "
            "INNER JOIN SERIES s ON s.SeriesID = i.SeriesID "
            "WHERE %2 ORDER BY i.InvDate, i.InvID")
            .arg(db.dialect().concat({QStringLiteral("s.SeriesCode"), QStringLiteral("'-'"),
                                      QStringLiteral("CAST(i.InvNum AS VARCHAR(12))")}),
                 sources.where()),
        sources.values());
    for (const DbRow& d : AllRows(std::move(q))) {
        TTransferredFrom r;
        r.InvID = d.integer("InvID");
        r.SeriesID = d.integer("SeriesID");
        r.InvNum = d.integer("InvNum");
        r.InvDate = d.dateTime("InvDate");
        r.InvStTime = d.dateTime("InvStTime");
        r.CustID = d.integer("CustID");
        r.CustName = d.text("CustName");
        r.PrintName = d.text("PrintName");
        r.InvCode = d.text("InvCode");
        r.InvDispatchDate = d.dateTime("InvDispatchDate");
        rows.append(r);
    }
    return rows;
}

} // namespace qv
