/*
 * Finds a customer's delivery notes that are still open for transfer, explains which ones a search
 * left out, and prepares the series and the company for goods movement. One shared filter picks
 * the notes of a search; the list then keeps those with a MARK dated from the goods-movement start
 * on, and the left-out report takes the rest with a reason for each. The series conditions are
 * shared too: the update, the check whether it is still needed and the advice in the report read
 * the same SQL texts, so a change to one of them reaches all three.
 */
#include "documents/list/DeliveryNotes.h"

#include "masterdata/Series.h"
#include "mydata/MyDataState.h"
#include "shell/app/DocumentKinds.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <optional>

namespace qv {

namespace {

using K = ListColumn::Kind;

// The self-delivery series codes that move goods.
const QStringList SelfDeliveryCodes = {QStringLiteral("ΤΔΑ"), QStringLiteral("ΤΔΑΕΕ"), QStringLiteral("ΤΔΑΤΧ"),
                                       QStringLiteral("ΤΔΑ-D")};

// The amount is multiplied by the series' SrValMv, so a stored 100.00 shows as -100.00 in a series
// where that is -1. The column name is pasted into the SQL, so it must come from the code and
// never from input.
ListColumn amount(const QString& field, const QString& title, const QString& stored, bool shown)
{
    ListColumn c = ListColumn(field, title, K::Number).from(QStringLiteral("i.%1 * s.SrValMv").arg(stored)).withDecimals(2);
    return shown ? c : c.hidden();
}

} // namespace

ListSpec DeliveryNotesListSpec()
{
    ListSpec spec;
    // The aliases i and s are a contract with the filters below, which name their columns through
    // them. Branch and myDATA header are LEFT JOINs because a note may have neither and must still
    // be listed.
    spec.from = QStringLiteral(
        "INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
        "LEFT JOIN CUSTBRANCH b ON b.CUSTBRANCHID = i.CUSTBRANCHID "
        "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");
    spec.columns = {
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12))")),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(QStringLiteral("sInfo1"), QStringLiteral("Κατάσταση myDATA"))
            .from(MyDataListStateSql(QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("h")))
            .withTexts(MyDataListStateTexts()),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("Α.Φ.Μ.")).from(QStringLiteral("c.VatNum")),
        ListColumn(QStringLiteral("CUSTBR_TITLE"), QStringLiteral("Υποκατάστημα")).from(QStringLiteral("b.TITLE")),
        amount(QStringLiteral("ExportTotAmount"), QStringLiteral("Συνολ. Αξία"), QStringLiteral("DocTotAmount"), true),
        ListColumn(QStringLiteral("DestLoc"), QStringLiteral("Παράδοση")).from(QStringLiteral("i.DestLoc")),
        ListColumn(QStringLiteral("TruckNo"), QStringLiteral("Αρ.Αυτ/του")).from(QStringLiteral("i.TruckNo")),
        ListColumn(QStringLiteral("City"), QStringLiteral("Πόλη")).from(QStringLiteral("c.City")),
        ListColumn(QStringLiteral("Address"), QStringLiteral("Διεύθυνση")).from(QStringLiteral("c.Address")),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("Μ.Α.Ρ.Κ."))
            .from(QStringLiteral("i.MyData_invoiceMark")),
        ListColumn(QStringLiteral("InvID"), QStringLiteral("InvID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
        ListColumn(QStringLiteral("SeriesID"), QStringLiteral("SeriesID"), K::Integer)
            .from(QStringLiteral("i.SeriesID"))
            .hidden(),
        ListColumn(QStringLiteral("SeriesCode"), QStringLiteral("SeriesCode")).from(QStringLiteral("s.SeriesCode")).hidden(),
        amount(QStringLiteral("ExportNetAmount"), QStringLiteral("Καθαρή Αξία"), QStringLiteral("DocNetAmount"), false),
        amount(QStringLiteral("ExportVatAmount"), QStringLiteral("Αξία Φ.Π.Α."), QStringLiteral("DocVatAmount"), false),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.thenBy = {QStringLiteral("InvNum")};
    // The net and VAT columns are totalled although they start hidden, so their names here must
    // match the fields above.
    spec.totals = {QStringLiteral("ExportNetAmount"), QStringLiteral("ExportVatAmount"), QStringLiteral("ExportTotAmount")};
    return spec;
}

namespace {

// The notes of a search, whatever their transmission and their date against
// the goods-movement start.
SqlFilter searchedNotes(const TDaSearch& search)
{
    // Refused before any SQL is built: without a customer there is no search. Conditions added
    // below may use only the aliases i and s, because the query of DeliveryNotesLeftOut joins no
    // other table.
    if (search.custId <= 0)
        throw Error(DeliveryNotesTexts::NoCustomer);
    SqlFilter filter;
    filter.add(QStringLiteral("i.CustID = ?"), {search.custId});
    // A negative branch means all of the customer's branches; 0 and above asks for exactly that
    // branch.
    if (search.custBranchId >= 0)
        filter.add(QStringLiteral("i.CUSTBRANCHID = ?"), {search.custBranchId});
    filter.add(QStringLiteral("s.SrSaleMv = ?"), {search.saleMv});
    // InvNum > 0 leaves out documents not yet issued, whether their number is 0 or NULL. Cancelled
    // and fully transferred notes are out as well, and the COALESCEs make a flag never filled in
    // count as 0.
    filter.add(QStringLiteral("COALESCE(i.IsCancel, 0) = 0 AND COALESCE(i.FullyTransfer, 0) = 0 AND i.InvNum > 0 "
                              "AND COALESCE(s.ReverseDeliveryNote, 0) = 0"));
    // The end is exclusive: to include the whole of the 31st, dateTo has to be midnight of the
    // following day.
    filter.add(QStringLiteral("i.InvDate >= ? AND i.InvDate < ?"), {search.dateFrom, search.dateTo});
    return filter;
}

QString dayText(const QDateTime& day) { return day.date().toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

// This and DeliveryNotesLeftOut split the notes of a search in two: a note with a MARK and dated
// from the start on is listed, any other is reported. A condition added here needs its opposite
// there, or notes would vanish without a reason. An invalid start sets no date limit.
SqlFilter DeliveryNotesFilter(const TDaSearch& search, const QDateTime& diakStart)
{
    SqlFilter filter = searchedNotes(search);
    filter.add(QStringLiteral("i.MyData_invoiceMark IS NOT NULL"));
    if (diakStart.isValid())
        filter.add(QStringLiteral("i.InvDate >= ?"), {diakStart});
    return filter;
}

namespace {

// The series of delivery notes, by their kind; and the invoices of the
// codes below that deliver too.
const QString NoteSeries =
    QStringLiteral("SrSaleMv IN (%1, %2)").arg(SaleKind::DeliveryNote).arg(SaleKind::RetailDeliveryNote);
// The four placeholders are filled by codeValues(), so a query containing this text once must bind
// those values once, in the place where it stands. Column names carry no alias, which suits
// queries on SERIES alone.
const QString DeliveringInvoiceSeries =
    QStringLiteral("(SrSaleMv = %1 AND SeriesCode IN (?, ?, ?, ?))").arg(SaleKind::Invoice);
// The series the marking turns into goods-movement series.
const QString NotYetMovementSeries =
    QStringLiteral("COALESCE(isDeliveryNote, 0) = 0 AND (%1 OR %2)").arg(NoteSeries, DeliveringInvoiceSeries);
// The delivery-note series that are sent to myDATA with no myDATA type: their
// documents could not be built (nor after the marking, which sends them).
const QString SendingWithoutType =
    NoteSeries
    + QStringLiteral(" AND COALESCE(isDeliveryNote, 0) = 1 AND MyData_sendDoc = 1 AND MyData_invoiceTypeID IS NULL");

// The length is fixed to the four placeholders of DeliveringInvoiceSeries. A fifth code in
// SelfDeliveryCodes would be marked by UpdateSeries but not found by the conditions until both
// places grow with it.
QVariantList codeValues() { return {SelfDeliveryCodes[0], SelfDeliveryCodes[1], SelfDeliveryCodes[2], SelfDeliveryCodes[3]}; }

// The condition becomes part of the SQL text, so callers pass only the constants above; anything
// variable goes through values.
QStringList seriesCodes(Database& db, const QString& condition, const QVariantList& values)
{
    QStringList codes;
    for (const DbRow& r : AllRows(
             db.exec(QStringLiteral("SELECT SeriesCode FROM SERIES WHERE %1 ORDER BY SeriesID").arg(condition), values)))
        codes << r.text("SeriesCode");
    return codes;
}

int countDeliverySeries(Database& db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE isDeliveryNote = 1 AND (%1 OR %2)")
                    .arg(NoteSeries, DeliveringInvoiceSeries),
                codeValues())
        .toInt();
}

QStringList pendingSeries(Database& db)
{
    // SendingWithoutType has no placeholders, so the four codes are enough for both conditions. A
    // series matching both sides would still be listed once, being one row.
    return seriesCodes(db, QStringLiteral("(%1) OR (%2)").arg(NotYetMovementSeries, SendingWithoutType), codeValues());
}

bool startMissing(Database& db)
{
    // True when any company row lacks the start; an empty table counts as not missing.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE MyData_StartDateDiak IS NULL")).toInt() > 0;
}

bool seriesUpdated(Database& db)
{
    // More than five marked series count as updated whatever is still pending. With six marked and
    // one pending the answer is true; with five marked and one pending it is false, and stays so
    // until nothing is pending and the start is set.
    return countDeliverySeries(db) > 5 || (pendingSeries(db).isEmpty() && !startMissing(db));
}

// The series codes "Ενημέρωση Στοιχείων Διακίνησης" would still change, as
// long as it is offered (none once it is made: its button is no longer shown).
QStringList seriesTheUpdateOffersToChange(Database& db)
{
    return seriesUpdated(db) ? QStringList() : pendingSeries(db);
}

} // namespace

// Gives one line of explanation per note, oldest first, up to MaxLeftOutLines, then a last line
// with the number of the others. The result can therefore be one line longer than that limit.
QStringList DeliveryNotesLeftOut(Database& db, const TDaSearch& search, const QDateTime& diakStart)
{
    SqlFilter filter = searchedNotes(search);
    // The opposite of the two conditions in DeliveryNotesFilter. Without a valid start only a
    // missing MARK can leave a note out.
    if (diakStart.isValid())
        filter.add(QStringLiteral("(i.MyData_invoiceMark IS NULL OR i.InvDate < ?)"), {diakStart});
    else
        filter.add(QStringLiteral("i.MyData_invoiceMark IS NULL"));
    QStringList lines;
    int more = 0;
    std::optional<QStringList> updateOffers; // read once, for the first note whose series does not send
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, s.SeriesCode, "
                            "s.MyData_sendDoc, i.InvDate FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
                            "WHERE %1 ORDER BY i.InvDate, i.InvNum")
                 .arg(filter.where()),
             filter.values()))) {
        if (lines.size() == DeliveryNotesTexts::MaxLeftOutLines) {
            ++more;
            continue;
        }
        const QString code = r.text("InvCode");
        // The date is tested first because it decides alone: a note from before the start would
        // stay out even after it got its MARK, so telling the user to send it would not help.
        if (diakStart.isValid() && r.dateTime("InvDate").date() < diakStart.date())
            lines << DeliveryNotesTexts::BeforeDeliveryStart.arg(code, dayText(diakStart));
        else if (r.integer("MyData_sendDoc") == 1)
            lines << DeliveryNotesTexts::NotSentYet.arg(code);
        else {
            // Where the sending is turned on: the goods-movement update while
            // it offers to (it makes the series send), else the series itself.
            if (!updateOffers)
                updateOffers = seriesTheUpdateOffersToChange(db);
            const QString series = r.text("SeriesCode");
            // A series the update would still change is answered with the update; for one it would
            // not touch, or once the update is no longer offered, the text points to the series'
            // own setting.
            lines << (updateOffers->contains(series) ? DeliveryNotesTexts::SeriesNotSending
                                                     : DeliveryNotesTexts::SeriesSendingOff)
                         .arg(code, series);
        }
    }
    if (more > 0)
        lines << DeliveryNotesTexts::MoreLeftOut.arg(more);
    return lines;
}

QString DeliveryNotesSearchNotice(bool found, const QStringList& leftOut)
{
    // The two parts are independent: a search that found notes may still report others left out.
    // When notes were found and none left out, the result is an empty string, meaning there is
    // nothing to say.
    QStringList parts;
    if (!found)
        parts << DeliveryNotesTexts::NothingFound;
    if (!leftOut.isEmpty())
        parts << DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n") + leftOut.join(QStringLiteral("\r\n"));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

SqlFilter NoDeliveryNotes()
{
    SqlFilter filter;
    // A condition no row can meet, giving an empty list without needing a customer, which the
    // search filter would refuse to do without.
    filter.add(QStringLiteral("1 = 0"));
    return filter;
}

QList<std::pair<int, QString>> ActiveCustomerBranches(Database& db, int custId)
{
    QList<std::pair<int, QString>> branches;
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT CUSTBRANCHID, TITLE FROM CUSTBRANCH WHERE CUSTID = ? "
                                                          "AND ISACTIVE = 1 ORDER BY CUSTBRANCHID"),
                                           {custId})))
        branches.append({r.integer("CUSTBRANCHID"), r.text("TITLE")});
    return branches;
}


QString TDeliverySeriesUpdate::text() const
{
    // The closing line always stands; the others appear only for what the update touched. After an
    // UpdateSeries that found nothing to do, the lists are empty and add no line.
    QStringList lines{TSetSeriesDeliveryNote::Done};
    if (!movementSeries.isEmpty())
        lines << TSetSeriesDeliveryNote::MovementSeries.arg(movementSeries.join(QStringLiteral(", ")));
    if (!deliveryNoteType.isEmpty())
        lines << TSetSeriesDeliveryNote::DeliveryNoteType.arg(deliveryNoteType.join(QStringLiteral(", ")));
    if (start.isValid())
        lines << (startSet ? TSetSeriesDeliveryNote::StartSet : TSetSeriesDeliveryNote::StartKept)
                     .arg(start.toString(QStringLiteral("dd/MM/yyyy")));
    return lines.join(QStringLiteral("\r\n"));
}

int TSetSeriesDeliveryNote::CountDeliverySeries() { return countDeliverySeries(m_db); }

QStringList TSetSeriesDeliveryNote::PendingSeries() { return pendingSeries(m_db); }

bool TSetSeriesDeliveryNote::SeriesUpdated() { return seriesUpdated(m_db); }

// Marks the series, gives a type to those that would send without one, sets a missing start, then
// checks the outcome. Calling it again once SeriesUpdated() is true changes nothing.
TDeliverySeriesUpdate TSetSeriesDeliveryNote::UpdateSeries(const QDate& today)
{
    TDeliverySeriesUpdate done;
    if (SeriesUpdated())
        return done;
    {
        Transaction tx(m_db);
        // Both facts are read before the updates, which make their own conditions false: read
        // afterwards, no series would be reported and the start would seem to have been there
        // already.
        done.movementSeries = seriesCodes(m_db, NotYetMovementSeries, codeValues());
        done.startSet = startMissing(m_db);
        // Delivery-note series are also switched to sending. The invoice series in the loop below
        // are only marked, and keep their own sending setting.
        m_db.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE "
                                 "COALESCE(isDeliveryNote, 0) = 0 AND ")
                  + NoteSeries);
        for (const QString& code : SelfDeliveryCodes)
            m_db.exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1 WHERE COALESCE(isDeliveryNote, 0) = 0 "
                                     "AND SrSaleMv = %1 AND SeriesCode = ?")
                          .arg(SaleKind::Invoice),
                      {code});
        // A delivery note goes to myDATA as one: without a type none could be built.
        done.deliveryNoteType = seriesCodes(m_db, SendingWithoutType, {});
        m_db.exec(QStringLiteral("UPDATE SERIES SET MyData_invoiceTypeID = ? WHERE ") + SendingWithoutType,
                  {InvoiceTypeId::DeliveryNote});
        // A start already set is kept. A new one is midnight of today, so that notes dated earlier
        // on the same day also pass the filter's "from the start on".
        m_db.exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ? WHERE MyData_StartDateDiak IS NULL"),
                  {QDateTime(today, QTime(0, 0))});
        tx.commit();
    }
    // The start counts from now on, not from the program's next start.
    done.start = m_dm.FreshMyDataRec().MyDataStartDateDiak.date();
    // SeriesUpdated() would not do here, as it is satisfied by more than five marked series even
    // with some pending. The error comes after the commit, so what was written stays.
    if (!PendingSeries().isEmpty() || startMissing(m_db))
        throw Error(Failed);
    return done;
}

} // namespace qv
