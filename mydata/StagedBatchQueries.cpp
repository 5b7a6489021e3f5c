#include "mydata/StagedBatchReads.h"

#include "shell/app/ChargeShapes.h"

namespace qv::mydata::batch {

namespace {

// The headers with the customer they name (by the header's customer and VAT
// number, compared as the customer's column compares) and their document with
// its customer, series and payment method (as the documents' view joins them):
// the series' classification category and what the charge rows add to what is
// due beyond the gross value (those of a VAT category or none, as the view
// counts them): a row kept out of the amount due takes back what the gross
// value counts of it, a row in it adds what the gross value does not count of
// it (a charge of no myDATA type, a withholding stored with the sign of an
// addition). One query: each of the three finds its rows by the same keys,
// every join by a key (SQLite would read a parenthesised join on the right of
// a LEFT JOIN for every document), a row found when all its joins are. On
// PostgreSQL the documents are bounded by the batch's range of keys (?, ?
// before the keys' condition), which a hash join would otherwise find by
// reading every document of the company.
QString headersSqlOf(Engine engine)
{
    return QStringLiteral(
        "SELECT h.MyData_DHID, h.MyData_DHInvID, h.MyData_DHCustID, h.MyData_DHtransmissionFailure, "
        "h.MyData_DHCustBranchCode, h.MyData_DHinvCode, h.MyData_DHSeriesSr, h.MyData_DHinvAA, h.MyData_DHissueDate, "
        "it.MyData_invoiceTypeType, h.MyData_DHinvoiceTypeID, h.MyData_DHdispatchDate, h.MyData_DHdispatchTime, "
        "h.MyData_DHvehicleNumber, h.MyData_DHmovePurpose, h.MyData_DHvatPaymentSuspension, h.MyData_DHcurrency, "
        "h.MyData_DHcorrelatedInvoices, h.MyData_DHselfPricing, h.MyData_DHspecialInvoiceCategory, "
        "h.MyData_DHpaymentMethodType, h.MyData_DHtotalNetValue, h.MyData_DHtotalVatAmount, "
        "h.MyData_DHtotalWithheldAmount, h.MyData_DHtotalFeesAmount, h.MyData_DHtotalStampDutyAmount, "
        "h.MyData_DHtotalOtherTaxesAmount, h.MyData_DHtotalDeductionsAmount, h.MyData_DHtotalGrossValue, "
        "CASE WHEN cn.CountryID IS NOT NULL THEN c.CustID END AS CustomerFound, c.VatNum, cn.CountryInterCode, "
        "c.CustName, c.Address, c.StreetNumber, c.Zip, c.City, c.MyData_branchCode, "
        "CASE WHEN ic.CustID IS NOT NULL AND s.SeriesID IS NOT NULL AND p.PaymentID IS NOT NULL THEN i.InvID END "
        "AS DocumentFound, s.MyData_CharsCategoryID, "
        "COALESCE((SELECT SUM(CASE WHEN ea.ExpReducesAmount = 0 THEN 0 ELSE ea.ExpVal END "
        "- COALESCE(%1, 0) * ABS(ea.ExpVal)) FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
        "WHERE ea.InvId = i.InvID "
        "AND (e.ExpVatCat IS NULL OR e.ExpVatCat IN (SELECT VatID FROM VAT))), 0) AS DueBeyondGross "
        "FROM MyData_DocHeader h INNER JOIN AADE_InvoiceTypes it ON it.MyData_invoiceTypeID = h.MyData_DHinvoiceTypeID "
        "LEFT JOIN CUSTOMERS c ON c.CustID = h.MyData_DHCustID AND c.VatNum = h.MyData_DHVatNum "
        "LEFT JOIN COUNTRY cn ON cn.CountryID = c.CountryID "
        "LEFT JOIN INVOICES i ON i.InvID = h.MyData_DHInvID%3 LEFT JOIN CUSTOMERS ic ON ic.CustID = i.CustID "
        "LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID LEFT JOIN PAYMENT p ON p.PaymentID = i.PaymentID "
        "WHERE %2")
        .arg(ChargeGrossSignSql(QStringLiteral("e.MyData_ExpType")), QStringLiteral("%1"),
             engine == Engine::PostgreSQL ? QStringLiteral(" AND i.InvID BETWEEN ? AND ?") : QString());
}

} // namespace

const QString& headersSql(Engine engine)
{
    static const QString sqlite = headersSqlOf(Engine::SQLite);
    static const QString postgres = headersSqlOf(Engine::PostgreSQL);
    return engine == Engine::PostgreSQL ? postgres : sqlite;
}

const QString kBranchesSql = QStringLiteral(
    "SELECT BRANCHID, COMPANY, ADDRESS, STREETNUMBER, ZIP, CITY, MYDATA_BRANCHCODE FROM BRANCH "
    "WHERE COMPANY = ? AND ISACTIVE = 1 AND %1");

const QString kCustBranchesSql = QStringLiteral(
    "SELECT CUSTBRANCHID, CUSTID, ADDRESS, STREETNUMBER, ZIP, CITY, MYDATA_BRANCHCODE FROM CUSTBRANCH "
    "WHERE ISACTIVE = 1 AND %1");

const QString kMarksSql = QStringLiteral("SELECT InvID, MARK FROM InvCorrelatedInvoices WHERE %1 ORDER BY InvID, MARK");

const QString kLinesSql = QStringLiteral(
    "SELECT dc.MyData_DHID, dc.MyData_DLID, dc.MyData_DLlineNum, dc.MyData_DLitemCode, dc.MyData_DLitemDescr, "
    "dc.MyData_DLquantity, dc.MyData_DLmeasurementUnit, dc.MyData_DLnetValue, dc.MyData_DLvatCategory, "
    "dc.MyData_DLvatAmount, dc.MyData_DLvatExemptionCategory, dc.MyData_DLdiscountOption, dc.MyData_MtrlAcnID, "
    "m.MtrType, m.ExpID FROM MyData_DocLines dc LEFT JOIN MTRLS m ON m.MtrlCode = dc.MyData_DLitemCode "
    "WHERE %1 ORDER BY dc.MyData_DHID, dc.MyData_DLID");

// The classification rows of the documents, put in staged order (their key)
// in memory: the server's sort of them took longer than the query without it;
// their codes are those of the type and category tables, read whole (a few
// dozen rows, each found by its key, as a join to them would find it for
// every row) and kept for the run (TClassificationCodes), and the
// entries of the lines and of the summary are made from them in memory
// (addClassifications).
const QString kClassesSql = QStringLiteral(
    "SELECT dc.MyData_DHID, dc.MyData_DCID, dc.MyData_DLID, dc.MyData_DCclassificationType, "
    "dc.MyData_DCclassificationCategory, dc.MyData_DCamount, dc.MyData_DClineNum FROM MyData_DocClass dc WHERE %1");
const QString kClassTypeCodesSql = QStringLiteral("SELECT MyData_CharsTypeID, MyData_CharsTypeCode FROM AADE_CharsType");
const QString kClassCategoryCodesSql =
    QStringLiteral("SELECT MyData_CharsCategoryID, MyData_CharsCategoryCode FROM AADE_CharsCategory");

// The codes of a classification table by their key.
std::unordered_map<int, QString> classCodes(TypedRows rows)
{
    std::unordered_map<int, QString> codes;
    while (rows.next())
        codes.emplace(rows.integer(0), rows.text(1));
    return codes;
}

// The charge lines summed per line, type and category, in staged order.
const QString kTaxesSql = QStringLiteral(
    "SELECT q.MyData_DHID, q.MyData_DELID, q.MyData_DELExpType, q.MyData_DELExpCatId, q.MyData_DELundValueTot, "
    "q.MyData_DELtaxAmountTot FROM ("
    "SELECT MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId, "
    "SUM(MyData_DELundValue) AS MyData_DELundValueTot, SUM(MyData_DELtaxAmount) AS MyData_DELtaxAmountTot "
    "FROM MyData_DocExpLines WHERE %1 "
    "GROUP BY MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId) q "
    "LEFT JOIN AADE_EXPENSES_CATEGORIES ec ON ec.MyData_ExpCategory = q.MyData_DELExpCatId "
    "AND ec.MyData_ExpType = q.MyData_DELExpType "
    "ORDER BY q.MyData_DHID, q.MyData_DELID");

const QString kCreditedTypesSql =
    QStringLiteral("SELECT MyData_DHInvID, MyData_DHinvoiceTypeID FROM MyData_DocHeader WHERE %1");

} // namespace qv::mydata::batch
