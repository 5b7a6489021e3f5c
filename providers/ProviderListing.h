#pragma once

#include "shell/db/SqlFilter.h"
#include "shell/db/StoredValues.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace qv {

class Database;

// One issued document as the e-invoicing providers' runs and windows list it:
// the document (every column of V_INVOICES), its staging header with totals
// and state, and its myDATA type. The members are what the runs and the
// windows read; the builders read the rest from row.
struct TProviderDocumentRow {
    int InvID = 0;
    QString InvCode;
    int MyData_DHID = 0;
    int MyData_DHInvID = 0;
    // fnCheckmyDataInfo of the staging header: 0 fully transmitted, 1 summary
    // to transmit, 2 mismatch, 3 cancellation to transmit, 4 cancelled.
    std::optional<int> sInfo;
    // sInfo, but 99 for a cancelled document never staged and 98 for a
    // cancelling document.
    std::optional<int> sInfo1;
    QString MyData_invoiceMark; // the document's MARK
    QString MyData_DHMark;      // the staging header's
    QString MyData_DHinvCode;
    QString invoiceTypeName;
    QDateTime MyData_DHissueDate;
    QString CustName;
    double NETVALUE = 0;
    double VATVALUE = 0;
    double GROSSVALUE = 0;
    QString MyData_DHResponseErrors;
    QString Paroxos_userRequestID; // the document's request id at provider 1
    bool IsSimInvoice = false;     // paid by a card payment the provider signed
    QString ExternalSystemId;
    QString POSTempUid;

    DbRow row; // every column of the listing

    QVariant value(const char* column) const { return row.value(column); }
    bool hasErrors() const { return !MyData_DHResponseErrors.isNull(); }

    static TProviderDocumentRow fromRow(const DbRow& row);
};

// Which documents a provider run lists: those of a document series that is
// transmitted, dated on or after the provider's start date and within
// [fromDate, toDate), of one document or of all, that have a staging header
// dated on or after the start date; conditions on the listing's columns
// narrow it further (" AND " joined, each with its values).
struct TProviderSelection {
    std::optional<int> invId;
    QDate paroxosStartDate;
    QDate fromDate;
    QDate toDate;
    SqlFilter conditions;
};

// The listing's text up to and with its WHERE clause; its five placeholders
// take ProviderListingValues(). Callers add " AND (condition)".
QString ProviderListingSql(Database& db);
QVariantList ProviderListingValues(const TProviderSelection& selection);
// The whole statement a selection lists with: the text above, its conditions
// and its order; its values are ProviderListingValues() and the conditions'.
QString ProviderListingText(Database& db, const TProviderSelection& selection);

// The listed documents, by issue date and document id.
std::vector<TProviderDocumentRow> ReadProviderListing(Database& db, const TProviderSelection& selection);

// The document as the listing shows it now, or nothing when it is no longer
// listed (read again before each document is sent: the listing may be older).
std::optional<TProviderDocumentRow> ReadProviderDocument(Database& db, const TProviderSelection& selection, int invId);

// The text of a listed state (sInfo, or sInfo1 with 98 and 99); empty for
// null and other values.
QString ProviderStateText(const QVariant& state);

// The conditions a provider's batch window lists by: the issue dates from
// dateFrom to the end of dateTo's day (dateFrom's day when dateTo is null),
// the ticked document types, the provider's group of documents (submit type
// 1 wholesale, 2 retail), no manually numbered series, not fully transmitted
// or cancelled, and goods-movement documents only from the goods-movement
// start date on (all of them when the company has none).
struct TProviderSearch {
    QDate dateFrom;
    QDate dateTo;
    QList<int> invoiceTypeIds;
    int submitType = 0;
    QDate goodsMovementStart; // null when the company has none
};
TProviderSelection BuildProviderSearch(const TProviderSearch& search, const QDate& paroxosStartDate);

// The condition on the movement code of a provider group's kinds
// (ProviderGroupKinds: 1 wholesale, 2 retail); empty for any other group.
QString ProviderGroupCondition(int group);

} // namespace qv
