/*
 * Builds the analyses of materials per customer and of customers per material, each as single
 * lines or grouped. PartyReport turns the two choices into columns, sums and template names, and
 * its source passes them on to PartyLines, which checks the selection and writes the matching
 * query. The field names in the columns, the sums and the SELECT lists must therefore agree.
 * MaterialByCode stands apart and looks up a material from a typed or scanned code.
 */
#include "reports/PartyAnalysisReports.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv::reports {

namespace {

using K = ListColumn::Kind;

// A line's value signed by the series: a retail line its value with VAT less
// its discount; any other line its amount, which is already net of the line's
// discount.
const QString LineDiscount = QStringLiteral("COALESCE(qv_round(qv_round(d.Qty * d.Price, -2) * d.LnDiscAmount / 100, -2), 0)");
// LnDiscAmount is used as a percentage: 3 pieces at 12.40 with 10 give 37.20 - 3.72 = 33.48,
// negative when SrValMv is -1. LineDiscount has to stay defined above this constant, since the
// text is put together during static initialisation, in order of definition.
const QString SignedLineValue =
    QStringLiteral("(CASE WHEN ser.RetailVatMode = 1 THEN qv_round(d.Qty * d.Price, -2) - %1 ELSE d.Amount END) * ser.SrValMv")
        .arg(LineDiscount);
// The period's documents first, each with its lines of a stored item and unit
// (joinEach): a material is on lines of every month, and starting from it
// reads every line of the company.
QString Lines(const Dialect& dialect)
{
    // The lines must be joined before MTRLS, whose condition reads d.MtrlID. CUSTOMERS is a left
    // join, so a document without a customer row keeps its lines, with a null name.
    return QStringLiteral("FROM INVOICES h%1 JOIN MTRLS m ON m.MtrlID = d.MtrlID JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID "
                          "JOIN SERIES ser ON ser.SeriesID = h.SeriesID LEFT JOIN CUSTOMERS c ON c.CustID = h.CustID")
        .arg(dialect.joinEach(QStringLiteral("INVLINES"), QStringLiteral("d"), QStringLiteral("d.InvID = h.InvID")));
}

// Names what the user picks, not what the rows show: Customer lists materials, Material lists
// customers.
enum class Party { Customer, Material };

// Puts the conditions together first, then one of three SELECTs around the same joins and line
// value. The document's own discount, h.DiscPerc, does not enter that value, unlike in the item
// sales reports.
ReportSource PartyLines(const Dialect& dialect, const ReportSelection& s, Party party, bool grouped)
{
    SqlFilter where;
    AddDateRange(where, QStringLiteral("h.InvDate"), s.dates);
    if (party == Party::Customer) {
        // Without this check the query would look for customer 0. The error leaves TReport::run
        // before a new source is set.
        if (s.custId <= 0)
            throw Error(QStringLiteral("Πρέπει να επιλέξετε πελάτη για να\r\n\r\nπροχωρήσετε με την εκτύπωση!"));
        where.add(QStringLiteral("h.CustID = ?"), {s.custId});
    } else {
        if (s.mtrlId <= 0)
            throw Error(QStringLiteral("Πρέπει να επιλέξετε είδος για να\r\n\r\nπροχωρήσετε με τον υπολογισμό!"));
        where.add(QStringLiteral("d.MtrlID = ?"), {s.mtrlId});
    }
    where.addIn(QStringLiteral("h.SeriesID"), s.seriesIds);
    where.add(QStringLiteral("h.InvNum > 0"));
    // Every variant has its question marks in the WHERE alone, so the filter's values serve all
    // three. In the detailed rows Qty, Amount and LnAmount are signed, while Price and discvalue
    // are not; a series code A with number 15 shows as A-15. Grouping by material includes the
    // description written on the line, so one material written in two ways gives two rows.
    QString select;
    if (!grouped)
        select = QStringLiteral("SELECT d.InvID, d.InvLineID, d.MtrlID, m.MtrlCode, d.MtrlDesc, d.Qty * ser.SrQtyMv AS Qty, d.Price, "
                                "d.Amount * ser.SrValMv AS Amount, ser.RetailVatMode, %4 AS discvalue, %1 AS LnAmount, h.InvDate, "
                                "ser.SeriesCode || '-' || CAST(h.InvNum AS VARCHAR(12)) AS InvCode, h.CustID, c.CustName, "
                                "c.VatNum, ser.SrValMv %2 WHERE %3")
                     .arg(SignedLineValue, Lines(dialect), where.where(), LineDiscount);
    else if (party == Party::Customer)
        select = QStringLiteral("SELECT d.MtrlID, m.MtrlCode, SUM(d.Qty * ser.SrQtyMv) AS Qty, d.MtrlDesc, qv_round(SUM(%1), -2) AS LnAmount, "
                                "h.CustID, c.CustName %2 WHERE %3 GROUP BY h.CustID, c.CustName, d.MtrlID, m.MtrlCode, d.MtrlDesc")
                     .arg(SignedLineValue, Lines(dialect), where.where());
    else
        // +h.CustID: grouping by the bare key has SQLite walk every
        // document through the customers' index, in the key's order.
        select = QStringLiteral("SELECT +h.CustID AS CustID, c.CustName, SUM(d.Qty * ser.SrQtyMv) AS Qty, "
                                "qv_round(SUM(%1), -2) AS LnAmount %2 WHERE %3 GROUP BY +h.CustID, c.CustName")
                     .arg(SignedLineValue, Lines(dialect), where.where());
    return {select, where.values()};
}

ReportDefinition PartyReport(Party party, bool grouped)
{
    const bool perCustomer = party == Party::Customer;
    ReportDefinition d;
    d.caption = perCustomer ? QStringLiteral("Ανάλυση ειδών ανά πελάτη") : QStringLiteral("Ανάλυση πελατών ανά είδος");
    const ListColumn qty = ListColumn(QStringLiteral("Qty"), QStringLiteral("Ποσότητα"), K::Number).withDecimals(3);
    const ListColumn value = ListColumn(QStringLiteral("LnAmount"), QStringLiteral("Αξία"), K::Number).withDecimals(2);
    const ListColumn code(QStringLiteral("MtrlCode"), QStringLiteral("Κωδικός"));
    const ListColumn desc(QStringLiteral("MtrlDesc"), QStringLiteral("Περιγραφή"));
    const ListColumn name(QStringLiteral("CustName"), QStringLiteral("Επωνυμία"));
    // The field name doubles as the title, as the grid does not show the column.
    auto hidden = [](const char* field, K kind = K::Text) { return ListColumn(QLatin1String(field), QLatin1String(field), kind).hidden(); };
    if (!grouped) {
        d.spec.columns << ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date)
                       << ListColumn(QStringLiteral("InvCode"), QStringLiteral("Παραστατικό"));
        // The party that varies gets visible columns; the chosen one is the same on every row and
        // goes among the hidden columns below.
        if (perCustomer)
            d.spec.columns << code << desc;
        else
            d.spec.columns << name;
        d.spec.columns << qty << value << hidden("InvID", K::Integer) << hidden("InvLineID", K::Integer)
                       << hidden("MtrlID", K::Integer) << hidden("Price", K::Number) << hidden("Amount", K::Number)
                       << hidden("RetailVatMode", K::Integer) << hidden("discvalue", K::Number)
                       << hidden("CustID", K::Integer) << hidden("SrValMv", K::Integer) << hidden("VatNum");
        if (perCustomer)
            d.spec.columns << hidden("CustName");
        else
            d.spec.columns << hidden("MtrlCode") << hidden("MtrlDesc");
        // A document has several lines, so only the line's own ID tells the rows apart.
        d.spec.keyFields = {QStringLiteral("InvLineID")};
        d.spec.defaultOrder = QStringLiteral("InvDate");
    } else if (perCustomer) {
        d.spec.columns << code << desc << qty << value << hidden("MtrlID", K::Integer) << hidden("CustID", K::Integer)
                       << hidden("CustName");
        // MtrlID alone could repeat, because the query also groups by description. CustID is fixed
        // by the filter and adds nothing to the key.
        d.spec.keyFields = {QStringLiteral("MtrlID"), QStringLiteral("MtrlDesc")};
        d.spec.defaultOrder = QStringLiteral("MtrlID");
    } else {
        d.spec.columns << name << qty << value << hidden("CustID", K::Integer);
        d.spec.keyFields = {QStringLiteral("CustID")};
        d.spec.defaultOrder = QStringLiteral("CustName");
    }
    d.sums = {{QStringLiteral("SumTotQty"), QStringLiteral("Qty")},
              ReportSum(QStringLiteral("SumTotAmount"), QStringLiteral("LnAmount")).withUnit(QStringLiteral(" €"))};
    // Told applies to a query that ran and found no rows; a missing customer or material is raised
    // as an error by PartyLines instead.
    d.onEmpty = EmptyRun::Told;
    d.emptyText = QStringLiteral("Δεν βρέθηκαν εγγραφές!");
    // Both choices are captured by value, since the definition outlives this call.
    d.source = [party, grouped](Database& db, const ReportSelection& s) {
        return PartyLines(db.dialect(), s, party, grouped);
    };
    // Materials per customer, grouped, gives the file MtrlPerCustGrp.xml but the data set
    // MtrlPerCustmGrp below. The two spellings, Cust and Custm, differ on purpose of lookup: one
    // names a file, the other the result inside the template.
    d.templateName = QStringLiteral("%1Per%2%3.xml")
                         .arg(perCustomer ? QStringLiteral("Mtrl") : QStringLiteral("Cust"),
                              perCustomer ? QStringLiteral("Cust") : QStringLiteral("Mtrl"),
                              grouped ? QStringLiteral("Grp") : QStringLiteral("Anal"));
    d.dataSet = QStringLiteral("%1Per%2%3")
                    .arg(perCustomer ? QStringLiteral("Mtrl") : QStringLiteral("Custm"),
                         perCustomer ? QStringLiteral("Custm") : QStringLiteral("Mtrl"),
                         grouped ? QStringLiteral("Grp") : QStringLiteral("Anal"));
    d.pdfSubject = d.caption;
    // The heading comes from the selection as the boxes showed it, not from the rows.
    d.variables = [perCustomer](const ReportSelection& s) {
        return perCustomer ? QVariantMap{{QStringLiteral("prnCustName"), s.custText + QLatin1Char(' ') + s.custVatNum}}
                           : QVariantMap{{QStringLiteral("prnMtrlDesc"), s.mtrlText}};
    };
    return d;
}

} // namespace

ReportDefinition ItemsPerCustomer(bool grouped) { return PartyReport(Party::Customer, grouped); }
ReportDefinition CustomersPerItem(bool grouped) { return PartyReport(Party::Material, grouped); }

// Code and barcode are compared with the same text, cut to 50 characters. A code match has no
// precedence over a barcode match: the lowest MtrlID wins.
std::optional<ReportMaterial> MaterialByCode(Database& db, const QString& codeOrBarcode)
{
    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT MtrlID, MtrlCode, MtrlDesc FROM MTRLS WHERE MtrlCode = ? OR Barcode = ? "
                                                    "ORDER BY MtrlID"),
                                     {codeOrBarcode.left(50), codeOrBarcode.left(50)}));
    if (!r.found())
        return std::nullopt;
    return ReportMaterial{r.integer("MtrlID"), r.text("MtrlCode"),
                          r.text("MtrlDesc") + QStringLiteral(" (") + r.text("MtrlCode") + QLatin1Char(')')};
}

} // namespace qv::reports
