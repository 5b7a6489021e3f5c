#pragma once

#include "shell/app/DocumentKinds.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

class Database;

// What the documents list's commands read of the current document, its
// series and its myDATA type, read afresh when a command starts.
struct TListedDocument {
    int InvID = 0;
    int SeriesID = 0;
    int SSeries = 0;       // the series whose counter it takes, 0 its own
    int InvNum = 0;        // 0 never issued
    QDateTime InvDate;
    int CustID = 0;
    QString CustName;
    QString SeriesCode;
    QString InvCode;
    std::optional<int> InvIDS;
    bool IsCancel = false;
    int SrSaleMv = 0;
    int SrValMv = 0;
    int SrQtyMv = 0;
    bool InvSigned = false;
    bool IsManual = false;
    int MyData_sendDoc = 0;
    bool isDeliveryNote = false; // its series is a goods-movement one
    std::optional<int> MyData_IsErp;
    QString MyData_invoiceUid;
    QString MyData_invoiceMark;
    QString MyData_authenticationCode;
    std::optional<int> MyData_TransmissionFailure;
    QString Paroxos_userRequestID;
    QString EpsilonProcessId;
    QString ExternalSystemId;
    double TotAmount = 0;
    int MyData_invoiceTypeID = 0;
    QString MyData_invoiceTypeType; // "1.1", "9.3", ...
    QString TruckNo;
    int FullyTransfer = 0;
    int TransferMode = 0;
    std::optional<int> Cashier_ZetaNum;
    std::optional<int> Cashier_ReceiptNum;

    bool issued() const { return InvNum > 0; }
    // A cancellation document (of a cancelling series, naming what it cancels).
    bool cancellation() const { return SrSaleMv == SaleKind::Cancellation && InvIDS.has_value(); }
    // Transmitted through an e-invoicing provider: UID, MARK and the provider's code.
    bool sentThroughProvider() const;
    // Its myDATA type is a goods-movement one, or its series is.
    bool goodsMovement() const;
    // The series that keeps its number.
    int countingSeries() const { return SSeries > 0 ? SSeries : SeriesID; }
};

// The document, or nothing when it is gone.
std::optional<TListedDocument> ReadListedDocument(Database& db, int invId);

} // namespace qv
