#pragma once

#include "shell/db/ColumnMap.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace qv {

// One card-payment receipt (POSPAYMENTS): a collection or a refund through a
// terminal, its number within its series, and what the terminal and the
// e-invoicing provider gave back.
struct TPOSPayment {
    int POSPmntID = 0;
    int POSSeriesID = 0;
    std::optional<int> POSPmntNum;
    QDateTime POSPmntDate;
    int CustID = 0;
    double POSPmntAmount = 0;
    bool IsSimInvoice = false;
    QString ExternalSystemId;
    QString POSTempUid;
    QString MyData_invoiceUid;
    std::optional<qint64> MyData_invoiceMark;
    QString MyData_authenticationCode;
    QString MyData_qrCodeUrl;
    QString Paroxos_userRequestID;
    QString EpsilonProcessId;
    std::optional<int> TransmissionFailure;
    QDateTime TransmissionFailureDate;
    bool IsPrepayment = false;
    QString Remarks;
    QString Comments;
    std::optional<int> TransactionType;
    int PaymentType = 0; // 0 card, 1 IRIS
};

// The POSPAYMENTS columns; the key is drawn by the database.
const ColumnMap<TPOSPayment>& PosPayments();

// A receipt with its series and document type, as it is sent, printed and
// checked (the view uV_POSPayment of the data module).
struct TPOSPaymentView {
    TPOSPayment payment;
    QString POSSeriesCode;
    QString POSSeriesName;
    QString POSPrintName;
    int POSSrValMv = 1;
    std::optional<int> MyData_invoiceTypeID;
    QString MyData_invoiceTypeType;
    std::optional<int> MyData_branchCode; // the series', else the company's
    QString RcptCode;                     // series code "-" number; empty until numbered
};

// An active receipt series as the series choice lists it.
struct TPOSSeriesRow {
    int POSSeriesID = 0;
    QString POSSeriesCode;
    QString POSSeriesName;
    QString POSPrintName;
    QString POSPrintForm;
    int POSSrValMv = 1;
    std::optional<int> MyData_invoiceTypeID;
    bool IsPrepayment = false;
    int TransactionType = 0;
};

// The terminal data of a signed receipt, for its printout (uXtraPOSFields).
struct TXtraPOSFields {
    QString Signature;
    QString nspCode;
    QString TransactionId;
    QString POSTerminalId;
    double TipAmount = 0;
    std::optional<int> ProviderId;
};

// A document a collection receipt settles, as the receipt window lists it.
struct TPOSCorrelatedDocument {
    int InvID = 0;
    QDate FInvDate;
    QString InvCode;
    std::optional<qint64> MyData_invoiceMark;
    double TotAmount = 0;
};

} // namespace qv
