#pragma once

#include "shell/app/PlaceInfo.h"
#include "shell/db/StoredValues.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

class Database;
class Dialect;

// One staged document as the myDATA submission listing shows it: the staging
// header with its totals and state, and the document, series and type columns
// that the InvoicesDoc construction reads. Nullable numbers are optionals; a
// text column that is null reads as a null QString. The raw row keeps every
// column of the listing, also those a caller adds.
struct TMyDataListingRow {
    int MyData_DHInvID = 0;
    QString MyData_DHMark;
    std::optional<int> MyData_DHCustID;
    QString CustName;
    QString MyData_DHVatNum;
    QDateTime MyData_DHissueDate;
    std::optional<int> MyData_DHinvoiceTypeID;
    QString invoiceTypeName;
    double NETVALUE = 0;
    double VATVALUE = 0;
    double WITHHELDVALUE = 0;
    double FEESVALUE = 0;
    double STAMPDUTYVALUE = 0;
    double OTHERTAXESVALUE = 0;
    double DEDUCTIONSVALUE = 0;
    double GROSSVALUE = 0;
    // fnCheckmyDataInfo: 0 fully transmitted, 1 summary to transmit, 2 mismatch,
    // 3 cancellation to transmit, 4 cancelled.
    int sInfo = 2;
    int MyData_DHID = 0;
    QString MyData_DHinvCode;
    QString MyData_DHresponseErrors;
    QString MyData_DHCanceledMark;
    std::optional<int> AcmdnTaxPrevInvID;
    std::optional<int> ParoxosInvType; // the series' SrSaleMv
    std::optional<int> MyData_sendDoc;
    QString MyData_DHauthenticationCode;
    std::optional<int> MyData_IsErp;
    std::optional<int> InvIDS;
    QString otherMovePurposeTitle;
    TPlaceInfo Start; // the loading place: StartBranchCode, StartAddress, StartStreetNum, StartZip, StartCity
    TPlaceInfo Dlv;   // the delivery place: DlvBranchCode, DlvAddress, DlvStreetNum, DlvZip, DlvCity
    std::optional<int> BRANCHID;
    std::optional<int> CUSTBRANCHID;
    QString MyData_invoiceTypeType;
    bool isDeliveryNote = false;
    bool ReverseDeliveryNote = false;
    std::optional<int> ReverseDeliveryNotePurpose;
    bool OutOfStartLoc = false;
    bool OutOfDlvLoc = false;

    DbRow row; // every column of the listing, also those a caller adds

    // A column by name (case ignored); a column the listing lacks is an error.
    QVariant value(const QString& field) const { return row.value(field); }
    bool hasErrors() const { return !MyData_DHresponseErrors.isNull(); }

    static TMyDataListingRow fromRow(const DbRow& row);
};

// The listing of staged documents: one outer select over the staging headers
// with their totals, state and the document, series and type columns, to
// which callers add " WHERE " and their conditions.
QString MyDataListingSql(const Dialect& dialect);

// The listing row of one document; nothing when it has no staging header.
std::optional<TMyDataListingRow> ReadMyDataListingRow(Database& db, int invId);

} // namespace qv
