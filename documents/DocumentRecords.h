#pragma once

#include "shell/app/PlaceInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qv {

// The command a document editor was opened for.
enum class tInvCmd {
    cmnewInvo = 0,         // new document
    cmeditInvo = 1,        // open an existing document
    cmcopyInvo = 2,        // new document copied from another
    cmcancelInvo = 3,      // cancellation of an issued document
    cmnewAcmdnTaxInvo = 4, // accommodation-fee document for an existing document
    cmtransToInvo = 5,     // one issued document turned into another series
    cmtransDaToInvo = 6,   // several delivery notes turned into one invoice
};

// Copy, cancellation and both transformations build the document from another one.
inline bool IsDerivedCommand(tInvCmd cmd)
{
    return cmd == tInvCmd::cmcopyInvo || cmd == tInvCmd::cmcancelInvo || cmd == tInvCmd::cmtransToInvo ||
           cmd == tInvCmd::cmtransDaToInvo;
}

// State of a record being edited, as the editor sees it.
enum class TRecordState { Browse, Edit, Insert };

// One INVOICES row plus the customer columns read with it. Empty optionals,
// null strings and invalid date-times are NULL.
struct TInvHeader {
    int InvID = 0; // 0 until drawn from the sequence
    std::optional<int> SeriesID;
    std::optional<int> InvNum;
    QDateTime InvDate;
    QDateTime InvStTime;
    std::optional<int> CustID;
    QString CustName; // read from CUSTOMERS, never written back
    QString VatNum;   // read from CUSTOMERS, never written back
    QString CustCode; // read from CUSTOMERS, never written back
    QString RelDoc;
    QString ShipKind;
    QString Shipment;
    QString FromLoc;
    QString DestLoc;
    QString TruckNo;
    std::optional<double> Discount; // document discount as an amount
    std::optional<double> DiscPerc; // document discount as a percentage
    std::optional<double> Tax;
    QString TaxDesc;
    std::optional<double> Expences; // the single document-level charge
    QString ExpDesc;
    std::optional<int> ExpVatCat;
    QString Remarks;
    std::optional<int> LowVat; // 0 normal, 1 reduced, 2 exempt
    bool IsCancel = false;
    std::optional<int> InvIDS;
    std::optional<int> PaymentID;
    QString RcptCardNum;
    QString NoVatArticle;
    std::optional<int> TaxWithVat;
    QString MyData_invoiceUid;
    QString MyData_invoiceMark;
    QString MyData_cancelledByMark;
    QString MyData_authenticationCode;
    QString MyData_qrCodeUrl;
    std::optional<int> MyData_vatExemptionCategory;
    std::optional<int> MyData_invoiceTypeID;
    QString MyData_DHcorrelatedInvoices;
    std::optional<int> MyData_IsErp;
    std::optional<int> MyData_TransmissionFailure;
    QDateTime MyData_TransFailureDate;
    std::optional<int> AcmdnTaxPrevInvID;
    QDateTime HotelStartDate;
    QDateTime HotelEndDate;
    QString HotelRoom;
    QString AltCustName;
    QString NationalID;
    QString AltCustAddress;
    QDateTime InvDispatchDate;
    QDateTime InvDispatchTime;
    QString Paroxos_userRequestID;
    QString EpsilonProcessId;
    std::optional<int> Cashier_ZetaNum;
    std::optional<int> Cashier_ReceiptNum;
    QString Cashier_qrCodeUrl;
    std::optional<int> MyData_movePerpose;
    QString otherMovePurposeTitle;
    QString ADAMCode;
    QString ADACode;
    std::optional<int> BudgetType;
    QString AAITCode;
    QString B2GPartyName;
    QString B2G_OrganizationalUnitName;
    QString B2G_OrganizationalUnitCode;
    bool IsSimInvoice = false;
    QString ExternalSystemId;
    QString POSTempUid;
    TPlaceInfo Start; // StartBranchCode, StartAddress, StartStreetNum, StartZip, StartCity
    TPlaceInfo Dlv;   // DlvBranchCode, DlvAddress, DlvStreetNum, DlvZip, DlvCity
    std::optional<int> BRANCHID;
    std::optional<int> CUSTBRANCHID;
    std::optional<int> FullyTransfer;
    std::optional<int> TransferMode;
    std::optional<int> CarrierID;
    std::optional<int> ReverseDeliveryNotePurpose;
    // The totals as the document's views compute them, stored at every save
    // so that lists need not add up lines: NetAmount, VatAmount, TotAmount.
    double DocNetAmount = 0;
    double DocVatAmount = 0;
    double DocTotAmount = 0;
    bool OutOfStartLoc = false;
    bool OutOfDlvLoc = false;
    // Advanced by every save and issue (TDocumentWriteChecks); empty for a
    // row written before versions were kept, which is its first.
    std::optional<int> InvVersion;
};

// One INVLINES row with the material code and unit symbol looked up for it.
struct TInvLine {
    int InvLineID = 0; // 0 until drawn from the sequence
    int InvID = 0;
    std::optional<int> MtrlID;
    QString MtrlCode; // read from MTRLS, never written back
    QString Shortcut; // read from MTRUNITS, never written back
    QString MtrlDesc;
    double Qty = 0;
    double Price = 0;
    std::optional<double> LnDiscAmount; // line discount as a percentage
    double Amount = 0;                  // net amount of the line
    int VatCat = 0;
    std::optional<int> InvIDS;
    int MtrType = 0; // 0 ordinary item, above 0 a fee item
    std::optional<int> ExpID;

    // Computed on every change and whenever the VAT percentages change; not stored.
    double LnVatPercent = 0;
    double LnVatAmount = 0;
    double LnTotalAmount = 0;
};

// One EXPENSESANAL row (a charge of the document).
struct TInvCharge {
    int ExpAnalLineID = 0;
    int InvId = 0;
    int ExpID = 0;
    double ExpVal = 0;    // withholdings carry a negative amount
    double ExpVatVal = 0;
    int ExpType = 0;
    bool ExpReducesAmount = false;
    QString ExpName; // name of the charge, looked up
};

// One InvCorrelatedInvoices row: the document correlates the transmitted document with this MARK.
struct TInvCorrelated {
    int InvID = 0;
    qint64 MARK = 0;
};

// A whole document as it is loaded into the model.
struct TInvDocument {
    TInvHeader header;
    QList<TInvLine> lines;
    QList<TInvCharge> charges;
    QList<TInvCorrelated> correlated;
};

// A line of a document another one is built from, or one group of the
// combined lines of several delivery notes.
struct TSourceLine {
    QString MtrlCode;
    QString MtrlDesc;
    double Qty = 0;
    double Price = 0;
    double discperc = 0; // the line discount as a percentage, 0 when none
};

// A stored document read as the source of a copy, a cancellation, a
// transformation or an accommodation-fee document: its header with what the
// views add to it, its lines and its charge rows.
struct TSourceDocument {
    TInvHeader header;
    QString InvCode; // series code, "-", number
    double TotQty = 0;
    double TotAmount = 0;
    int SrSaleMv = 0;
    int SrValMv = 0;
    std::optional<int> CnSeries;
    int CancelDate = 0;
    int MyData_sendDoc = 0;
    std::optional<int> InvoiceType; // the document's myDATA type, else its series'
    QList<TSourceLine> lines;
    QList<TInvCharge> charges;
};

// One row of the stored VAT analysis of a saved document (one per VAT percentage).
struct TVatAnalRow {
    double VatPerc = 0;
    double Qty = 0;
    double NetAmount = 0;
    double Amount = 0;
    double VatAmount = 0;
    double TotAmount = 0; // PayAmount + VatAmount
};

} // namespace qv
