/*
 * Finds issued documents that were left without staging, decides for each whether it belongs in
 * myDATA, and stages those that do. A broad SQL query gathers candidates from a period, further
 * queries add the other half of each cancellation pair, and StagingVerdictOf then judges each
 * document as read by ReadIssuedDocument. The query only tells what is unstaged; whether a
 * document is transmitted at all is left to the verdict.
 */
#include "mydata/IssuedDocuments.h"

#include "mydata/MyDataInsert.h"
#include "mydata/MyDataSubmitFilter.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"

#include <algorithm>

namespace qv {

namespace {

// Issued documents without MARK, not handed to a provider and not staged,
// dated on or after the bound myDATA start, with the conditions that follow.
QString unstagedSql()
{
    // The argument replaces all three %1. A special cancelling document counts as staged when the
    // header of the document it cancels (InvIDS) is marked cancelled; any other counts as staged
    // when it has a header of its own. The first ? is the myDATA start, and the text ends so that
    // the caller can add AND and its own conditions.
    return QStringLiteral(
               "SELECT i.InvID, i.InvIDS, i.InvDate, COALESCE(i.IsCancel, 0) AS IsCancel, "
               "CASE WHEN %1 THEN 1 ELSE 0 END AS ThroughCancelled "
               "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
               "LEFT JOIN GSISSERIES g ON g.GsisSeriesID = s.GsisSeriesID "
               "WHERE i.InvNum > 0 AND i.InvDate >= ? AND COALESCE(i.MyData_invoiceMark, '') = '' "
               "AND COALESCE(i.MyData_IsErp, -1) = -1 "
               "AND ((%1 AND NOT EXISTS (SELECT 1 FROM MyData_DocHeader h WHERE h.MyData_DHInvID = i.InvIDS "
               "AND h.MyData_DHIsCancel = 1)) "
               "OR (NOT %1 AND NOT EXISTS (SELECT 1 FROM MyData_DocHeader h WHERE h.MyData_DHInvID = i.InvID))) ")
        .arg(SpecialCancellingDocumentSql());
}

// A candidate with just what is needed to find its counterpart. The two flags lead opposite ways:
// from a cancelled document to its cancellations, or from a cancellation to the document in
// invIdS.
struct Unstaged {
    int invId = 0;
    int invIdS = 0;
    QDateTime invDate;
    bool cancelled = false;        // INVOICES.IsCancel: a cancellation of it was issued
    bool throughCancelled = false; // it cancels through the document it cancels
};

QList<Unstaged> readUnstaged(Database& db, const QDate& myDataStart, const SqlFilter& more)
{
    // The order must follow the placeholders: the start date stands in the fixed part of the
    // query, the values of the added filter come after it.
    QVariantList values{myDataStart};
    values += more.values();
    QList<Unstaged> found;
    for (const DbRow& r : AllRows(db.exec(unstagedSql() + QStringLiteral("AND ") + more.where(), values)))
        found.append({r.integer("InvID"), r.integer("InvIDS"), r.dateTime("InvDate"), r.integer("IsCancel") == 1,
                      r.integer("ThroughCancelled") == 1});
    return found;
}

} // namespace

// Either the series or the document's type is enough here. StagingVerdictOf has by then refused
// the type on a series that isn't a goods-movement one.
bool TIssuedDocument::goodsMovement() const { return goodsMovementSeries || IsDeliveryNoteInvoiceType(typeCode); }

std::optional<TIssuedDocument> ReadIssuedDocument(Database& db, int invId)
{
    // The document's own myDATA type goes before that of its series. The left joins keep the row
    // when there is no GSIS series, no type or no cancelled document.
    const DbRow row = FirstRow(db.exec(
        QStringLiteral("SELECT i.InvID, i.InvNum, i.InvDate, i.InvIDS, s.SrSaleMv, s.MyData_sendDoc, "
                       "s.MyData_invoiceTypeID AS SeriesTypeID, s.isDeliveryNote, s.IsManual, t.MyData_invoiceTypeType, "
                       "g.GsisSeriesCode, cs.MyData_sendDoc AS CancelledSendDoc, ci.InvDate AS CancelledInvDate, "
                       "cs.SrSaleMv AS CancelledSaleMv, cs.IsManual AS CancelledIsManual "
                       "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
                       "LEFT JOIN GSISSERIES g ON g.GsisSeriesID = s.GsisSeriesID "
                       "LEFT JOIN AADE_InvoiceTypes t "
                       "ON t.MyData_invoiceTypeID = COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) "
                       "LEFT JOIN INVOICES ci ON ci.InvID = i.InvIDS "
                       "LEFT JOIN SERIES cs ON cs.SeriesID = ci.SeriesID "
                       "WHERE i.InvID = ?"),
        {invId}));
    if (!row.found())
        return std::nullopt;
    TIssuedDocument doc;
    doc.invId = row.integer("InvID");
    doc.invNum = row.integer("InvNum");
    doc.invDate = row.dateTime("InvDate");
    doc.invIdS = row.integer("InvIDS");
    doc.srSaleMv = row.integer("SrSaleMv");
    doc.sendDoc = row.integer("MyData_sendDoc");
    doc.seriesTypeId = row.integer("SeriesTypeID");
    doc.gsisSeriesCode = row.integer("GsisSeriesCode");
    doc.goodsMovementSeries = row.flag("isDeliveryNote");
    doc.typeCode = row.text("MyData_invoiceTypeType");
    doc.manual = row.flag("IsManual");
    doc.cancelledSendDoc = row.integer("CancelledSendDoc");
    doc.cancelledDate = row.dateTime("CancelledInvDate");
    doc.cancelledSaleMv = row.integer("CancelledSaleMv");
    doc.cancelledManual = row.flag("CancelledIsManual");
    return doc;
}

TStagingVerdict StagingVerdictOf(const TMyDataRec& rec, const TIssuedDocument& doc)
{
    // A series with sendDoc 0 still sends a cancellation when the cancelled document's series has
    // 1. With sendDoc 0 and cancelledSendDoc 0 it isn't sent, and a sendDoc other than 0 or 1
    // never sends.
    const bool sends = doc.sendDoc == 1 || (doc.sendDoc == 0 && doc.cancellation() && doc.cancelledSendDoc == 1);
    if (!sends)
        return TStagingVerdict::NotTransmitted;
    if (!doc.goodsMovementSeries && IsDeliveryNoteInvoiceType(doc.typeCode))
        return TStagingVerdict::NotTransmitted; // a goods-movement type on an ordinary series is never transmitted
    if (!rec.CheckMyDataInvDate(doc.invDate))
        return TStagingVerdict::BeforeMyDataStart;
    // Only goods-movement documents are held to this second start date; others pass on the myDATA
    // start alone.
    if (doc.goodsMovement() && rec.CheckMyDataDiakInvDate(doc.invDate) > 0)
        return TStagingVerdict::BeforeGoodsMovementStart;
    return TStagingVerdict::Stage;
}

TUnstagedStaging StageUnstagedDocuments(Database& db, TDmMain& dm, const QDate& from, const QDate& to)
{
    // The verdicts go by the company's settings as they stand at this run.
    TUnstagedStaging run;
    // Read before the first return, so the caller gets the settings even when nothing is staged.
    run.settings = dm.FreshMyDataRec();
    const TMyDataRec& rec = run.settings;
    const QDate myDataStart = rec.MyDataStartDate.date();
    if (!myDataStart.isValid())
        return run;
    const TSubmissionDays days = SubmissionWindowDays(from, to);
    SqlFilter period;
    // The upper bound is the day after the last one and is excluded, so a document of 31 March at
    // 18:00 is still found in a period that ends on 31 March.
    period.add(QStringLiteral("i.InvDate >= ? AND i.InvDate < ?"), {days.first, days.last.addDays(1)});
    QList<Unstaged> found = readUnstaged(db, myDataStart, period);

    // A document goes with its cancellation: the cancelled document of an
    // unstaged cancellation, the unstaged cancellations of a cancelled one.
    QList<int> cancelledOnes, cancellingOnes;
    // The earliest date among the cancelled documents bounds the search for their cancellations:
    // for documents of 3 and 10 March it starts at 3 March.
    QDate earliestCancelled;
    for (const Unstaged& u : found) {
        if (u.throughCancelled && u.invIdS > 0)
            cancelledOnes << u.invIdS;
        if (u.cancelled && !u.throughCancelled) {
            cancellingOnes << u.invId;
            if (!earliestCancelled.isValid() || u.invDate.date() < earliestCancelled)
                earliestCancelled = u.invDate.date();
        }
    }
    if (!cancelledOnes.isEmpty()) {
        SqlFilter named;
        named.addIn(QStringLiteral("i.InvID"), cancelledOnes);
        // The same base conditions apply again, so a cancelled document that is already staged
        // isn't added.
        found += readUnstaged(db, myDataStart, named);
    }
    if (!cancellingOnes.isEmpty()) {
        // A cancellation is dated on or after the document it cancels.
        SqlFilter cancellations;
        cancellations.add(QStringLiteral("i.InvDate >= ?"), {earliestCancelled});
        cancellations.add(SpecialCancellingDocumentSql());
        cancellations.addIn(QStringLiteral("i.InvIDS"), cancellingOnes);
        found += readUnstaged(db, myDataStart, cancellations);
    }

    // In the order they were made: a cancelled document before its cancellation.
    QList<int> ids;
    for (const Unstaged& u : found)
        ids << u.invId;
    // Ids stand for the order of making. When both halves of a pair lie in the period, the extra
    // queries find them again, and unique drops only neighbours, so the sort must come first: 15,
    // 12, 15 becomes 12, 15.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    for (int invId : ids) {
        // Each document is read afresh with its series and cancelled document, which the candidate
        // query doesn't return; one that is no longer found is skipped.
        const std::optional<TIssuedDocument> doc = ReadIssuedDocument(db, invId);
        if (doc && StagingVerdictOf(rec, *doc) == TStagingVerdict::Stage)
            run.staged << invId;
    }
    // The whole list goes in one call, in sorted order. Documents that fail stay in run.staged and
    // are listed in run.failed as well.
    if (!run.staged.isEmpty())
        run.failed = InsertInvsToMyData(db, run.staged, false);
    return run;
}

} // namespace qv
