#pragma once

// Private to the staging's sources (MyDataInsert.h is the public face): the
// rows of the staging tables as staging writes them, and their column maps.

#include "shell/db/ColumnMap.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv::staging {

// The staging tables. Values taken over from the document's view as they
// stand are QVariants, so they are stored exactly as read.
struct TStagedHeader {
    QVariant MyData_DHtransmissionFailure;
    QVariant MyData_DHtransFailureDate;
    int MyData_DHInvID = 0;
    QVariant MyData_DHCustID;
    QVariant MyData_DHVatNum;
    int MyData_DHCustBranchCode = 0;
    QVariant MyData_DHSeriesSr;
    QVariant MyData_DHinvAA;
    QVariant MyData_DHissueDate;
    QVariant MyData_DHinvoiceTypeID;
    QVariant MyData_DHvatPaymentSuspension;
    QVariant MyData_DHselfPricing;
    QString MyData_DHcurrency;
    int MyData_DHpaymentMethodType = 0;
    double MyData_DHtotalNetValue = 0;
    QVariant MyData_DHcorrelatedInvoices;
    double MyData_DHtotalOtherTaxesAmount = 0;
    QDateTime MyData_DHInsDate;
    QDateTime MyData_DHUpdDate;
    QVariant MyData_DHinvCode;
    double MyData_DHtotalVatAmount = 0;
    double MyData_DHtotalGrossValue = 0;
    QVariant MyData_DHdispatchDate;
    QVariant MyData_DHdispatchTime;
    QVariant MyData_DHvehicleNumber;
    std::optional<int> MyData_DHmovePurpose;
    std::optional<int> MyData_DHspecialInvoiceCategory;
    double MyData_DHtotalWithheldAmount = 0;
    double MyData_DHtotalFeesAmount = 0;
    double MyData_DHtotalStampDutyAmount = 0;
    double MyData_DHtotalDeductionsAmount = 0;
    QVariant DHreverseDeliveryNote;
    std::optional<int> DHreverseDeliveryNotePurpose;
};

struct TStagedLine {
    int MyData_DHID = 0;
    int MyData_DLID = 0;
    int MyData_DLlineNum = 0;
    QVariant MyData_DLquantity;
    QVariant MyData_DLmeasurementUnit;
    double MyData_DLnetValue = 0;
    QVariant MyData_DLvatCategory;
    double MyData_DLvatAmount = 0;
    QVariant MyData_DLvatExemptionCategory;
    std::optional<int> MyData_MtrlAcnID;
    QVariant MyData_DLdiscountOption;
    QVariant MyData_DLitemCode;
    QVariant MyData_DLitemDescr;
};

struct TStagedClass {
    int MyData_DHID = 0;
    int MyData_DLID = 0;
    int MyData_DCID = 0;
    int MyData_DClineNum = 0;
    QVariant MyData_DCclassificationType;
    QVariant MyData_DCclassificationCategory;
    double MyData_DCamount = 0;
};

struct TStagedCharge {
    int MyData_DHID = 0;
    int MyData_DELID = 0;
    int MyData_DELlineNum = 0;
    int MyData_DELExpType = 0;
    QVariant MyData_DELExpCatId;
    double MyData_DELundValue = 0;
    double MyData_DELtaxAmount = 0;
};

// A staged document held until it is written: the header, its lines, their
// classifications and the charge lines (MyData_DHID is set as they are written).
struct TStagedDocument {
    TStagedHeader header;
    std::vector<TStagedLine> lines;
    std::vector<TStagedClass> classes;
    std::vector<TStagedCharge> charges;
};

// The column maps of MyData_DocHeader, MyData_DocLines, MyData_DocClass and
// MyData_DocExpLines.
const ColumnMap<TStagedHeader>& stagedHeaders();
const ColumnMap<TStagedLine>& stagedLines();
const ColumnMap<TStagedClass>& stagedClasses();
const ColumnMap<TStagedCharge>& stagedCharges();

} // namespace qv::staging
