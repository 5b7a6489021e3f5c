/*
 * Loads the rows that surround one staged document and works out the addresses printed from them.
 * The read goes from the header to what the header names: its customer id and VAT number select
 * the customer, and the customer id also limits the customer's branch. The site methods then
 * choose between branch and parent row, and the street methods pass that site's address to the
 * free functions, which compare it with the place given. Charge lines and summary classifications
 * are fetched separately by the header's key, MyData_DHID, not by the document id.
 */
#include "mydata/StagedDocumentRows.h"

#include "shell/db/Database.h"

namespace qv {

namespace {

// The inner join means a header whose invoice type is absent from AADE_InvoiceTypes yields no row
// at all.
const QString kHeaderSql = QStringLiteral(
    "SELECT h.*, i.MyData_invoiceTypeType FROM MyData_DocHeader h "
    "INNER JOIN AADE_InvoiceTypes i ON i.MyData_invoiceTypeID = h.MyData_DHinvoiceTypeID "
    "WHERE h.MyData_DHInvID = ?");

// Both the id and the VAT number must match, so a customer whose VAT number has changed since the
// header was staged is not found. A customer without a COUNTRY row is dropped too, while one
// without a tax office stays, with DOYNAME null.
const QString kCustomerSql = QStringLiteral(
    "SELECT c.*, cn.CountryInterCode, dd.DOYNAME FROM CUSTOMERS c "
    "INNER JOIN COUNTRY cn ON cn.CountryID = c.CountryID "
    "LEFT JOIN DOYDATA dd ON dd.DOYDATA = c.DOYDATA "
    "WHERE c.CustID = ? AND c.VatNum = ?");

const QString kBranchSql = QStringLiteral("SELECT * FROM BRANCH WHERE BRANCHID = ? AND COMPANY = ? AND ISACTIVE = 1");

const QString kCustBranchSql =
    QStringLiteral("SELECT * FROM CUSTBRANCH WHERE CUSTBRANCHID = ? AND CUSTID = ? AND ISACTIVE = 1");

const QString kCorrelatedSql = QStringLiteral("SELECT MARK FROM InvCorrelatedInvoices WHERE InvID = ? ORDER BY MARK");

// Summing happens in the inner query, before the rate is joined, and the left join keeps a charge
// whose category and type have no entry, with a null MyData_ExpValue.
const QString kTaxLinesSql = QStringLiteral(
    "SELECT q.*, ec.MyData_ExpValue FROM ("
    "SELECT MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId, "
    "SUM(MyData_DELundValue) AS MyData_DELundValueTot, SUM(MyData_DELtaxAmount) AS MyData_DELtaxAmountTot "
    "FROM MyData_DocExpLines WHERE MyData_DHID = ? "
    "GROUP BY MyData_DHID, MyData_DELID, MyData_DELExpType, MyData_DELExpCatId) q "
    "LEFT JOIN AADE_EXPENSES_CATEGORIES ec ON ec.MyData_ExpCategory = q.MyData_DELExpCatId "
    "AND ec.MyData_ExpType = q.MyData_DELExpType "
    "ORDER BY q.MyData_DELID");

// Amounts are summed first and rounded once per group: two entries of 0.004 give 0.01, where
// rounding each would give 0. The lowest MyData_DCID fixes a group's place: entries 10 (A), 11 (B)
// and 12 (A) number A as 1 and B as 2. The left joins keep groups whose codes are unknown.
const QString kSummaryClassesSql = QStringLiteral(
    "SELECT u.*, cc.MyData_CharsCategoryCode, ct.MyData_CharsTypeCode FROM ("
    "SELECT q.*, CAST(ROW_NUMBER() OVER (ORDER BY q.FirstDCID) AS INTEGER) AS RowNum FROM ("
    "SELECT MyData_DHID, MyData_DCclassificationType, MyData_DCclassificationCategory, "
    "qv_round(SUM(MyData_DCamount), -2) AS MyData_DCamountSummary, MIN(MyData_DCID) AS FirstDCID "
    "FROM MyData_DocClass WHERE MyData_DHID = ? "
    "GROUP BY MyData_DHID, MyData_DCclassificationType, MyData_DCclassificationCategory) q) u "
    "LEFT JOIN AADE_CharsCategory cc ON cc.MyData_CharsCategoryID = u.MyData_DCclassificationCategory "
    "LEFT JOIN AADE_CharsType ct ON ct.MyData_CharsTypeID = u.MyData_DCclassificationType "
    "ORDER BY u.RowNum");

// An empty id becomes a null bound value, and in SQL an equality with null matches no row, so the
// branch queries need no separate path.
QVariant toVariant(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

DbRow ReadCompanyRow(Database& db)
{
    // With several companies, the one with the lowest COMPANY key is taken.
    return FirstRow(db.exec(QStringLiteral("SELECT c.*, cn.CountryName, cn.CountryInterCode, dd.DOYNAME FROM COMPANY c "
                                           "INNER JOIN COUNTRY cn ON cn.CountryID = c.CountryID "
                                           "LEFT JOIN DOYDATA dd ON dd.DOYDATA = c.DOYDATA ORDER BY c.COMPANY")
                            + db.dialect().limit(1)));
}

TStagedDocumentRows TStagedDocumentRows::read(Database& db, const DbRow& company, int invId,
                                              std::optional<int> branchId, std::optional<int> custBranchId)
{
    TStagedDocumentRows r;
    r.header = FirstRow(db.exec(kHeaderSql, {invId}));
    r.customer = FirstRow(db.exec(kCustomerSql, {r.header.value("MyData_DHCustID"), r.header.value("MyData_DHVatNum")}));
    // These flags say that an id was given, not that a row was found: an inactive branch leaves
    // the flag true and its row empty.
    r.hasBranch = branchId.has_value();
    r.hasCustBranch = custBranchId.has_value();
    r.branch = FirstRow(db.exec(kBranchSql, {toVariant(branchId), company.value("COMPANY")}));
    r.custBranch = FirstRow(db.exec(kCustBranchSql, {toVariant(custBranchId), r.header.value("MyData_DHCustID")}));
    for (const DbRow& mark : AllRows(db.exec(kCorrelatedSql, {invId})))
        r.correlatedMarks.push_back(mark.longInteger("MARK"));
    return r;
}

TDocumentSite TStagedDocumentRows::issuingSite(const DbRow& company) const
{
    const DbRow& site = hasBranch ? branch : company;
    return {site.text("ADDRESS"), site.text("STREETNUMBER"), site.text("ZIP"), site.text("CITY"), site.text("PHONE1"),
            QString()};
}

TDocumentSite TStagedDocumentRows::customerSite() const
{
    if (hasCustBranch)
        return {custBranch.text("ADDRESS"), custBranch.text("STREETNUMBER"), custBranch.text("ZIP"),
                custBranch.text("CITY"),    custBranch.text("PHONE1"),       custBranch.text("EMAIL")};
    return {customer.text("Address"), customer.text("StreetNumber"), customer.text("Zip"),
            customer.text("City"),    customer.text("Phone"),        customer.text("Email")};
}

QString TStagedDocumentRows::loadingStreet(const DbRow& company, const TPlaceInfo& start, bool outOfStartLoc) const
{
    return LoadingStreet(issuingSite(company).Address, start, outOfStartLoc);
}

QString TStagedDocumentRows::deliveryStreet(const TPlaceInfo& delivery, bool outOfDlvLoc) const
{
    return DeliveryStreet(customerSite().Address, delivery, outOfDlvLoc);
}

QString LoadingStreet(const QString& issuingAddress, const TPlaceInfo& start, bool outOfStartLoc)
{
    // Both conditions are needed: the flag alone does not mark a start address equal to the
    // issuer's. The comparison is exact, so a difference in case or spacing counts as another
    // place.
    if (outOfStartLoc && start.Address != issuingAddress)
        return QStringLiteral("Εκτός α/α Εγκατάστασης Εκδότη - ") + start.Address;
    return start.Address;
}

QString DeliveryStreet(const QString& customerAddress, const TPlaceInfo& delivery, bool outOfDlvLoc)
{
    if (outOfDlvLoc && delivery.Address != customerAddress)
        return QStringLiteral("Εκτός α/α Εγκατάστασης Λήπτη - ") + delivery.Address;
    return delivery.Address;
}

std::vector<DbRow> StagedTaxLines(Database& db, const QVariant& dhid) { return AllRows(db.exec(kTaxLinesSql, {dhid})); }

std::vector<DbRow> StagedSummaryClasses(Database& db, const QVariant& dhid)
{
    return AllRows(db.exec(kSummaryClassesSql, {dhid}));
}

} // namespace qv
