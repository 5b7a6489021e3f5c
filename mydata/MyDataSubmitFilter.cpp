/*
 * Builds the WHERE conditions of the submission listing, and supplies the document types and
 * period choices its window offers. A period choice becomes a pair of dates, the dates become a
 * day window, and the window joins the user's other criteria and the fixed exclusions in one
 * SqlFilter. Each condition is added together with the values for its placeholders, so text and
 * bindings stay in the same order. Apart from the document types, which are read from the
 * database, everything here is computed from the arguments alone.
 */
#include "mydata/MyDataSubmitFilter.h"

#include "shell/app/ProviderHandOff.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

TSubmissionDays SubmissionWindowDays(const QDate& from, const QDate& to)
{
    // An empty date picker stands for the zero date of the stored form.
    const QDate first = from.isValid() ? from : QDate(1899, 12, 30);
    // With both dates empty the window is the zero date alone, not an open period. With only the
    // to-date given it runs from the zero date up to that day.
    return {first, to.isValid() ? to : first};
}

SqlFilter BuildMarkFilter(const QString& from, const QString& to)
{
    SqlFilter filter;
    // The first text decides: without it the second is ignored and the empty filter sets no MARK
    // condition.
    if (from.isEmpty())
        return filter;
    if (!to.isEmpty()) {
        filter.add(QStringLiteral("(MyData_DHMark >= ? AND MyData_DHMark <= ?)"), {from, to});
        return filter;
    }
    QString mark = from;
    // The asterisk is no wildcard: "400*" looks for the MARK equal to "400", not for those
    // beginning with it.
    if (mark.endsWith(QLatin1Char('*')))
        mark.chop(1);
    filter.add(QStringLiteral("MyData_DHMark = ?"), {mark});
    return filter;
}

SqlFilter MyDataDirectShare(int submitType, const QDate& providerStart)
{
    SqlFilter share;
    // An empty share tells the caller that the type is unknown, and it then adds none of the
    // provider conditions.
    if (submitType < 0 || submitType > 2)
        return share;
    SqlFilter either;
    if (const QString kinds = MyDataDirectKinds(submitType, QStringLiteral("ParoxosInvType")); !kinds.isEmpty())
        either.add(kinds);
    // No provider run takes a document numbered by hand, nor one dated before its start.
    either.add(QStringLiteral("(COALESCE(IsManual, 0) = 1)"));
    if (providerStart.isValid())
        either.add(QStringLiteral("(MyData_DHissueDate < ?)"), {providerStart});
    // The alternatives go in as one condition joined by OR, so a document needs to meet just one.
    // For type 1 that is a retail kind, a hand-set number or a date before the start; type 0 has
    // no kinds and leaves the last two.
    share.add(either, QStringLiteral(" OR "));
    return share;
}

QString MyDataDirectKinds(int submitType, const QString& saleKindColumn)
{
    const QString retail = ProviderGroupSaleKinds(2);
    // The provider's group is turned round: type 1 gives the provider wholesale, so retail goes
    // directly, and type 2 the reverse. A NULL kind satisfies neither IN nor NOT IN.
    if (submitType == 1)
        return QStringLiteral("(%1 IN (%2))").arg(saleKindColumn, retail);
    if (submitType == 2)
        return QStringLiteral("(%1 NOT IN (%2))").arg(saleKindColumn, retail);
    return {};
}

SqlFilter BuildMyDataSubmitFilter(const TMyDataSubmitCriteria& criteria, const TMyDataRec& rec,
                                  const QDateTime& myDataStartDate)
{
    SqlFilter filter;
    filter.add(BuildMarkFilter(criteria.markFrom.trimmed(), criteria.markTo.trimmed()));

    const TSubmissionDays days = SubmissionWindowDays(criteria.dateFrom, criteria.dateTo);
    // The upper bound is the day after the last one, exclusive, so a time of day on the last day
    // still counts: a to-date of 31 January becomes "before 1 February".
    filter.add(QStringLiteral("(MyData_DHissueDate >= ?) AND (MyData_DHissueDate < ?)"), {days.first, days.last.addDays(1)});

    // An empty list means every type, and no condition is added, since an IN with nothing in it is
    // not valid SQL everywhere.
    if (!criteria.invoiceTypeIds.isEmpty()) {
        QStringList marks;
        QVariantList ids;
        // One placeholder goes with each id, in the same order: ids 3 and 7 give "IN (?, ?)" bound
        // to 3, 7.
        for (int id : criteria.invoiceTypeIds) {
            marks << QStringLiteral("?");
            ids << id;
        }
        filter.add(QStringLiteral("(MyData_DHinvoiceTypeID IN (%1))").arg(marks.join(QStringLiteral(", "))), ids);
    }
    if (criteria.sInfo)
        filter.add(QStringLiteral("(sInfo = ?)"), {*criteria.sInfo});

    // From here on the conditions apply whatever the user chose, and can only narrow the listing.
    filter.add(QStringLiteral("(MyData_sendDoc = 1)"));
    if (myDataStartDate.isValid())
        filter.add(QStringLiteral("(MyData_DHissueDate >= ?)"), {myDataStartDate.date()});

    if (rec.IsParoxos) {
        // What goes through the e-invoicing provider is not sent from here.
        const SqlFilter share = MyDataDirectShare(rec.ParoxosSubmitType, rec.ParoxosStartDate.date());
        if (!share.isEmpty()) {
            // Under type 0 a document that already has a MARK is left out as well; for the other
            // types this block tests only the authentication code.
            if (rec.ParoxosSubmitType == 0)
                filter.add(QStringLiteral("(MyData_DHMark IS NULL)"));
            filter.add(QStringLiteral("(MyData_DHauthenticationCode IS NULL)"));
            filter.add(share);
        }
    }

    // Not handed to a provider. A document myDATA has not accepted yet keeps
    // the column NULL (the documents' writer stores it so), which counts as -1.
    filter.add(QStringLiteral("(COALESCE(MyData_IsErp, -1) IN (-1, 1))"));
    // The listing's query must name its source q, because this subquery refers to it. A header
    // whose invoice row no longer exists drops out.
    filter.add(QStringLiteral("EXISTS (SELECT 1 FROM INVOICES x WHERE x.InvID = q.MyData_DHInvID)"));
    // These are the states MyDataStateText shows as fully transmitted and cancelled. A user's
    // choice of 0 or 4 therefore lists nothing, and neither does a NULL state pass.
    filter.add(QStringLiteral("(sInfo NOT IN (0, 4))"));
    // Goods-movement documents only from the goods-movement start date on,
    // and none while that date is not set.
    if (rec.MyDataStartDateDiak.isValid())
        filter.add(QStringLiteral("(COALESCE(isDeliveryNote, 0) <> 1 OR MyData_DHissueDate >= ?)"),
                   {rec.MyDataStartDateDiak.date()});
    else
        filter.add(QStringLiteral("(COALESCE(isDeliveryNote, 0) <> 1)"));
    return filter;
}

QList<std::pair<int, QString>> MyDataInvoiceTypes(Database& db)
{
    // The dialect writes the concatenation, as its syntax differs between databases.
    const QString text = db.dialect().concat(
        {QStringLiteral("MyData_invoiceTypeType"), QStringLiteral("' - '"), QStringLiteral("MyData_invoiceTypeName")});
    QList<std::pair<int, QString>> types;
    // Ordering by length first puts "9.3" before "11.1", which plain text order would reverse.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT MyData_invoiceTypeID, %1 AS DropDownField FROM "
                                                         "AADE_InvoiceTypes ORDER BY LENGTH(MyData_invoiceTypeType), "
                                                         "MyData_invoiceTypeType")
                                              .arg(text))))
        types.append({r.integer("MyData_invoiceTypeID"), r.text("DropDownField")});
    return types;
}

QStringList MyDataDateChoices()
{
    // The position of each text is the choice number MyDataDateRange switches on, so the two must
    // change together.
    return {QStringLiteral("Σήμερα"),           QStringLiteral("Χθές"),          QStringLiteral("Τρέχον μήνας"),
            QStringLiteral("Προηγούμενος μήνας"), QStringLiteral("Τρέχον έτος"),   QStringLiteral("Προηγούμενο έτος"),
            QStringLiteral("Οριζόμενες ημερομηνίες")};
}

TMyDataDateRange MyDataDateRange(int choice, const QDate& today)
{
    // Month limits are reckoned from the first of the month, which avoids month lengths. For 15
    // March, choice 2 gives 1 to 31 March and choice 3 gives 1 February to the last day of
    // February; in January, choice 3 falls in the previous year.
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate lastMonthStart = monthStart.addMonths(-1);
    switch (choice) {
    case 0:
        // The null to-date makes SubmissionWindowDays take the from-date's day alone.
        return {today, {}, false, false};
    case 1:
        return {today.addDays(-1), {}, false, false};
    case 2:
        return {monthStart, monthStart.addMonths(1).addDays(-1), true, false};
    case 3:
        return {lastMonthStart, monthStart.addDays(-1), true, false};
    case 4:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31), true, false};
    case 5:
        return {QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31), true, false};
    default:
        // The last choice, and also a number outside the list such as -1, clears both dates and
        // lets the user type them.
        return {{}, {}, true, true};
    }
}

} // namespace qv
