#pragma once

#include "shell/app/PlaceInfo.h"
#include "shell/db/StoredValues.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv {

class Database;

// A place a document names: its street, number, postal code, city, phone and
// e-mail, as the row it comes from holds them.
struct TDocumentSite {
    QString Address;
    QString StreetNumber;
    QString Zip;
    QString City;
    QString Phone;
    QString Email;
};

// The company row with its country (CountryName, CountryInterCode) and the
// name of its tax office (DOYNAME); not found when there is no company.
DbRow ReadCompanyRow(Database& db);

// What the builders of a staged document (the myDATA request, the providers'
// documents) read besides the document itself: the staging header, the
// customer it names, the issuing branch, the customer's branch and the MARKs
// the document correlates. A row that does not exist reads as NULL.
struct TStagedDocumentRows {
    DbRow header;     // MyData_DocHeader h.* with MyData_invoiceTypeType
    DbRow customer;   // CUSTOMERS c.* with CountryInterCode and DOYNAME, by the header's customer and VAT number
    DbRow branch;     // BRANCH of the document's BRANCHID, when active
    DbRow custBranch; // CUSTBRANCH of the document's CUSTBRANCHID, when active
    std::vector<qint64> correlatedMarks; // InvCorrelatedInvoices, by MARK
    bool hasBranch = false;     // the document names an issuing branch
    bool hasCustBranch = false; // the document names a customer branch

    static TStagedDocumentRows read(Database& db, const DbRow& company, int invId, std::optional<int> branchId,
                                    std::optional<int> custBranchId);

    // The site the document is issued from: the branch when it names one,
    // else the company.
    TDocumentSite issuingSite(const DbRow& company) const;
    // The customer's site: the customer's branch when it names one, else the customer.
    TDocumentSite customerSite() const;
    // The loading and delivery streets of a document that moves goods: a
    // place other than the issuer's (the customer's) site, when the document
    // says it is outside it, is marked as such.
    QString loadingStreet(const DbRow& company, const TPlaceInfo& start, bool outOfStartLoc) const;
    QString deliveryStreet(const TPlaceInfo& delivery, bool outOfDlvLoc) const;
};

// The loading and delivery streets of a document that moves goods from the
// address of the site it is issued from (the customer's site's): a place
// other than that site, when the document says it is outside it, is marked as such.
QString LoadingStreet(const QString& issuingAddress, const TPlaceInfo& start, bool outOfStartLoc);
QString DeliveryStreet(const QString& customerAddress, const TPlaceInfo& delivery, bool outOfDlvLoc);

// The document's charge lines summed per line, type and category, in staged
// order, with the rate of their category (MyData_ExpValue).
std::vector<DbRow> StagedTaxLines(Database& db, const QVariant& dhid);

// The document's classifications summed per type and category, rounded to
// cents, numbered (RowNum) in the order their first row was staged, with the
// codes of category and type.
std::vector<DbRow> StagedSummaryClasses(Database& db, const QVariant& dhid);

} // namespace qv
