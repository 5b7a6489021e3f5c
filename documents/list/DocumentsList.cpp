/*
 * Builds the SQL side of the documents list: its columns and joins, two editions of it, the
 * filters that narrow it, and the yearly counters of documents needing attention. The column
 * expressions and filter conditions are plain SQL fragments that share the table aliases i, s, c,
 * p, dy and h, so a filter made here only works over the list's own source. The general list is
 * the base from which the doctors' edition picks its columns. One myDATA state expression serves
 * the state column, the state search and the counters, which keeps the three in agreement.
 */
#include "documents/list/DocumentsList.h"

#include "mydata/MyDataState.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

namespace {

using K = ListColumn::Kind;

// SERIES, CUSTOMERS and PAYMENT are inner joins, so a document without a matching row in one of
// them does not appear. The tax office and the myDATA header may be missing: their left joins keep
// the document and leave those columns NULL.
const QString DocumentsSource = QStringLiteral(
    "INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
    "JOIN PAYMENT p ON p.PaymentID = i.PaymentID LEFT JOIN DOYDATA dy ON dy.DOYDATA = c.DOYDATA "
    "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");

// Multiplies the stored amount by the series' SrValMv, so a stored 100.00 in a series with -1 is
// shown, exported and summed as -100.00.
ListColumn amount(const QString& field, const QString& title, const QString& stored)
{
    return ListColumn(field, title, K::Number).from(QStringLiteral("i.%1 * s.SrValMv").arg(stored)).withDecimals(2);
}

// A column only the export takes, under its own name.
ListColumn exported(const QString& field, const QString& sql, K kind = K::Text)
{
    return ListColumn(field, field, kind).from(sql).hidden();
}

// The customer's column holds the text somewhere: found through the
// customers, so that the documents are reached by their customer index.
QString customerHolds(const Database& db, const QString& column)
{
    // The column name goes into the SQL text itself, so pass only fixed names; the typed text is
    // bound by the caller as a value.
    return QStringLiteral("i.CustID IN (SELECT CustID FROM CUSTOMERS WHERE %1)")
        .arg(db.dialect().likeInsensitive(column));
}

// Wraps the text for a match anywhere: "123" becomes "%123%".
QString pattern(const QString& typed) { return QLatin1Char('%') + typed + QLatin1Char('%'); }

} // namespace

ListSpec DocumentsListSpec()
{
    ListSpec spec;
    spec.from = DocumentsSource;
    spec.columns = {
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        // A document saved without its number says so beside its code.
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) "
                                 "|| CASE WHEN i.InvNum = 0 THEN '%1' ELSE '' END")
                      .arg(NotIssuedMark)),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(DocumentsListField::State, QStringLiteral("Κατάσταση myDATA"))
            .from(MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h")))
            .withTexts(MyDataListStateTexts()),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("Α.Φ.Μ.")).from(QStringLiteral("c.VatNum")),
        amount(DocumentsListField::NetAmount, QStringLiteral("Καθαρή Αξία"), QStringLiteral("DocNetAmount")),
        amount(DocumentsListField::VatAmount, QStringLiteral("Αξία Φ.Π.Α."), QStringLiteral("DocVatAmount")),
        amount(DocumentsListField::TotAmount, QStringLiteral("Συνολ. Αξία"), QStringLiteral("DocTotAmount")),
        ListColumn(QStringLiteral("DestLoc"), QStringLiteral("Παράδοση")).from(QStringLiteral("i.DestLoc")),
        ListColumn(QStringLiteral("TruckNo"), QStringLiteral("Αρ.Αυτ/του")).from(QStringLiteral("i.TruckNo")),
        ListColumn(QStringLiteral("City"), QStringLiteral("Πόλη")).from(QStringLiteral("c.City")),
        ListColumn(QStringLiteral("PaymentName"), QStringLiteral("Πληρωμή")).from(QStringLiteral("p.Name")),
        ListColumn(QStringLiteral("Address"), QStringLiteral("Διεύθυνση")).from(QStringLiteral("c.Address")),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("Μ.Αρ.Κ."))
            .from(QStringLiteral("i.MyData_invoiceMark")),
        ListColumn(DocumentsListField::InvID, QStringLiteral("InvID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
        exported(QStringLiteral("PrintName"), QStringLiteral("s.PrintName")),
        exported(QStringLiteral("IsCancel"), QStringLiteral("COALESCE(i.IsCancel, 0)"))
            .withTexts({QStringLiteral("ΟΧΙ"), QStringLiteral("ΝΑΙ")}),
        exported(QStringLiteral("DOYNAME"), QStringLiteral("dy.DOYNAME")),
        exported(QStringLiteral("ShipKind"), QStringLiteral("i.ShipKind"), K::Integer),
        exported(QStringLiteral("Shipment"), QStringLiteral("i.Shipment")),
        exported(QStringLiteral("Zip"), QStringLiteral("c.Zip")),
        exported(QStringLiteral("Phone"), QStringLiteral("c.Phone")),
        exported(QStringLiteral("JobType"), QStringLiteral("c.JobType")),
        exported(QStringLiteral("Email"), QStringLiteral("c.Email")),
    };
    // The key has to be a column of the list, which is why InvID is read although it is hidden.
    spec.keyFields = {DocumentsListField::InvID};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.defaultDescending = true;
    spec.thenBy = {QStringLiteral("InvNum"), DocumentsListField::InvID}; // the index's own order, newest first
    spec.totals = {DocumentsListField::NetAmount, DocumentsListField::VatAmount, DocumentsListField::TotAmount};
    return spec;
}

// Counts from the front of the general columns, InvDate up to the total amount. Moving or
// inserting a column among the first nine changes what is shown by default.
int DocumentsListDefaultColumns() { return 9; }

// Each name must be that of a column in the general list, hidden ones included; the order here is
// the order in the export.
QStringList DocumentsListExportFields()
{
    return {QStringLiteral("InvDate"),  QStringLiteral("PrintName"),   QStringLiteral("InvCode"),
            QStringLiteral("InvNum"),   QStringLiteral("IsCancel"),    QStringLiteral("CustName"),
            QStringLiteral("VatNum"),   DocumentsListField::NetAmount, DocumentsListField::VatAmount,
            DocumentsListField::TotAmount, QStringLiteral("DOYNAME"),  QStringLiteral("PaymentName"),
            QStringLiteral("TruckNo"),  QStringLiteral("DestLoc"),     QStringLiteral("ShipKind"),
            QStringLiteral("Shipment"), QStringLiteral("Address"),     QStringLiteral("City"),
            QStringLiteral("Zip"),      QStringLiteral("Phone"),       QStringLiteral("JobType"),
            QStringLiteral("Email")};
}

TDocumentsListEdition TDocumentsListEdition::General()
{
    return {DocumentsListSpec(), DocumentsListExportFields(), DocumentsListDefaultColumns(), true};
}

// Copies the general list and replaces its columns, keeping its source, key, default order and
// totals. The columns those settings name must therefore be among the ones taken below.
TDocumentsListEdition TDocumentsListEdition::Doctors()
{
    const ListSpec general = DocumentsListSpec();
    ListSpec spec = general;
    spec.columns.clear();
    // Appends a copy of the general column and returns a reference to it for adjusting. The field
    // must exist in the general list, since the result is dereferenced unchecked, and the
    // reference should not be kept past the next append.
    const auto take = [&](const QString& field) -> ListColumn& {
        spec.columns << *general.column(field);
        return spec.columns.last();
    };
    for (const QString& field :
         {QStringLiteral("InvDate"), QStringLiteral("InvCode"), DocumentsListField::State, QStringLiteral("InvNum"),
          QStringLiteral("CustName"), DocumentsListField::NetAmount, DocumentsListField::VatAmount,
          DocumentsListField::TotAmount, QStringLiteral("MyData_invoiceMark")})
        take(field);
    // Index 1 is InvCode, the second field taken above; reordering that list would retitle another
    // column.
    spec.columns[1].title = QStringLiteral("Απόδειξη");
    // Counted before the hidden columns are added, so it covers just the nine visible ones.
    const int shown = int(spec.columns.size());
    // InvID stays for the key and the sort. Address and City are visible in the general list, so
    // hiding has to be done here.
    for (const QString& field : {DocumentsListField::InvID, QStringLiteral("PrintName"), QStringLiteral("Address"),
                                 QStringLiteral("City"), QStringLiteral("Zip"), QStringLiteral("Phone"),
                                 QStringLiteral("Email")})
        take(field).hidden();
    spec.thenBy = {QStringLiteral("InvCode"), QStringLiteral("InvNum"), DocumentsListField::InvID};
    return {spec,
            {QStringLiteral("InvDate"), QStringLiteral("PrintName"), QStringLiteral("InvCode"), QStringLiteral("InvNum"),
             QStringLiteral("CustName"), DocumentsListField::NetAmount, DocumentsListField::VatAmount,
             DocumentsListField::TotAmount, QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Zip"),
             QStringLiteral("Phone"), QStringLiteral("Email")},
            shown,
            false};
}

SqlFilter DocumentsDateWindow(const QDate& today)
{
    SqlFilter filter;
    // The upper bound is exclusive, which keeps documents of the last day whatever their time.
    // With today the 21st of March, the window runs from the 1st of March up to, but not
    // including, the 1st of April.
    filter.add(QStringLiteral("(i.InvDate >= ?) AND (i.InvDate < ?)"), {today.addDays(-20), today.addDays(11)});
    return filter;
}

bool TDocumentSearch::isEmpty() const
{
    // Must mirror the conditions of DocumentSearchFilter. A number of 0 is a real criterion,
    // because only an absent invNum counts as empty, while one date without the other counts as
    // nothing.
    return seriesIds.isEmpty() && !invNum && custName.isEmpty() && vatNum.isEmpty() && truckNo.isEmpty()
           && !(dateFrom.isValid() && dateTo.isValid()) && !state;
}

SqlFilter DocumentSearchFilter(const Database& db, const TDocumentSearch& search, const QDateTime& diakStart)
{
    SqlFilter filter;
    filter.addIn(QStringLiteral("i.SeriesID"), search.seriesIds);
    if (search.invNum)
        filter.add(QStringLiteral("i.InvNum = ?"), {*search.invNum});
    if (!search.custName.isEmpty())
        filter.add(customerHolds(db, QStringLiteral("CustName")), {pattern(search.custName)});
    if (!search.vatNum.isEmpty())
        filter.add(customerHolds(db, QStringLiteral("VatNum")), {pattern(search.vatNum)});
    if (!search.truckNo.isEmpty())
        filter.add(db.dialect().likeInsensitive(QStringLiteral("i.TruckNo")), {pattern(search.truckNo)});
    // The end date is inclusive for the user, so the bound is the start of the following day.
    if (search.dateFrom.isValid() && search.dateTo.isValid())
        filter.add(QStringLiteral("(i.InvDate >= ? AND i.InvDate < ?)"), {search.dateFrom, search.dateTo.addDays(1)});
    if (search.state) {
        // Applies only with a state search; other searches still find goods-movement documents
        // from before the start. A NULL isDeliveryNote counts as 0, so such a series is not
        // restricted.
        if (diakStart.isValid())
            filter.add(QStringLiteral("(COALESCE(s.isDeliveryNote, 0) = 0 OR i.InvDate >= ?)"), {diakStart});
        const QString state = MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h"));
        // A missing state is NULL, which "=" never matches, so it needs its own test. The number
        // condition keeps out documents saved without being issued.
        if (*search.state == NoMyDataState)
            filter.add(QStringLiteral("(%1 IS NULL AND i.InvNum > 0)").arg(state));
        else
            filter.add(QStringLiteral("%1 = ?").arg(state), {*search.state});
    }
    return filter;
}

std::optional<int> SearchedNumber(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // toInt also fails on values beyond the int range, so "3000000000" raises the error just as
    // "12a" does, while " 12 " gives 12.
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        throw Error(NotANumber.arg(typed));
    return number;
}

// Counts both figures in one pass over the year's documents whose series has MyData_sendDoc set to
// 1. They can overlap: an issued document with no state and IsPrinted 0 adds one to each, whereas
// one numbered 0 with no state adds only to the second. COALESCE turns the NULL sum of a year
// without documents into 0.
TDocumentCounters ReadDocumentCounters(Database& db, int year, const QDateTime& diakStart)
{
    const QString state = MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h"));
    QVariantList values{QDate(year, 1, 1), QDate(year + 1, 1, 1)};
    QString goodsMovement;
    // The condition and its value are added together so that placeholders and values match. Its
    // placeholder stands last in the statement, after the two year bounds, so its value must be
    // appended last too.
    if (diakStart.isValid()) {
        goodsMovement = QStringLiteral("AND (COALESCE(s.isDeliveryNote, 0) = 0 OR i.InvDate >= ?) ");
        values << diakStart;
    }
    // An issued document whose copy never came out counts as not printed
    // whatever its myDATA state.
    const DbRow row = FirstRow(db.exec(
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN i.InvNum > 0 AND %2 THEN 1 ELSE 0 END), 0) AS invcount, "
                       "COALESCE(SUM(CASE WHEN (i.InvNum = 0 AND %2) OR (i.InvNum > 0 AND i.IsPrinted = 0) "
                       "THEN 1 ELSE 0 END), 0) AS notprintedcnt "
                       "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
                       "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID "
                       "WHERE i.InvDate >= ? AND i.InvDate < ? AND COALESCE(s.MyData_sendDoc, 0) = 1 %1")
            .arg(goodsMovement, QStringLiteral("(%1 IN (1, 3) OR %1 IS NULL)").arg(state)),
        values));
    return {row.integer("invcount"), row.integer("notprintedcnt")};
}

QString DocumentCounterText(int count, const QString& designCaption, int year)
{
    // Replaces the caption's leading number: a count of 5 turns "0 παραστατικά ..." into "5
    // παραστατικά ...". A caption without a blank gives -1 here, so mid(0) keeps it whole.
    const int blank = designCaption.indexOf(QLatin1Char(' '));
    return QString::number(count) + QLatin1Char(' ') + designCaption.mid(blank + 1) + QStringLiteral(" το ")
           + QString::number(year);
}

} // namespace qv
