#pragma once

// The staged rows of a batch of documents, read with a few queries (the
// headers with their customers and documents in one, then one per table of
// staged rows) and kept in memory for the InvoicesDoc builder.
//
// Every query takes the batch's keys as bound values (an IN list padded to a
// few fixed lengths, so each query has a handful of texts in the statement
// cache) and names its columns, so no query asks SQLite for its schema first.
// The rows are plain records read by position.

#include "mydata/MyDataListingRow.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qv {

class Database;

namespace mydata {

// MyData_DocHeader with the code of its document type.
struct TStagedHeaderRow {
    int MyData_DHID = 0;
    int MyData_DHInvID = 0;
    std::optional<int> MyData_DHCustID;
    int MyData_DHtransmissionFailure = 0;
    int MyData_DHCustBranchCode = 0;
    QString MyData_DHinvCode;
    QString MyData_DHSeriesSr;
    qint64 MyData_DHinvAA = 0;
    QDate MyData_DHissueDate;
    QString MyData_invoiceTypeType;
    int MyData_DHinvoiceTypeID = 0;
    QDate MyData_DHdispatchDate;                 // invalid when none
    std::optional<QTime> MyData_DHdispatchTime;  // set (maybe invalid) when the column is not null
    QString MyData_DHvehicleNumber;
    int MyData_DHmovePurpose = 0;
    bool MyData_DHvatPaymentSuspension = false;
    QString MyData_DHcurrency;
    QString MyData_DHcorrelatedInvoices;
    bool MyData_DHselfPricing = false;
    int MyData_DHspecialInvoiceCategory = 0;
    int MyData_DHpaymentMethodType = 0;
    double MyData_DHtotalNetValue = 0;
    double MyData_DHtotalVatAmount = 0;
    double MyData_DHtotalWithheldAmount = 0;
    double MyData_DHtotalFeesAmount = 0;
    double MyData_DHtotalStampDutyAmount = 0;
    double MyData_DHtotalOtherTaxesAmount = 0;
    double MyData_DHtotalDeductionsAmount = 0;
    double MyData_DHtotalGrossValue = 0;
};

// The customer a header names (by id and VAT number), with its country code.
struct TStagedCustomerRow {
    QString VatNum;
    QString CountryInterCode;
    QString CustName;
    QString Address;
    QString StreetNumber;
    QString Zip;
    QString City;
    int MyData_branchCode = 0;
};

// An active branch of the company or of the customer.
struct TStagedSiteRow {
    int id = 0;     // BRANCHID / CUSTBRANCHID
    int owner = 0;  // COMPANY / CUSTID
    QString ADDRESS;
    QString STREETNUMBER;
    QString ZIP;
    QString CITY;
    std::optional<int> MYDATA_BRANCHCODE;
};

// One classification entry of a line or of the summary.
struct TStagedClassRow {
    QString MyData_CharsTypeCode;
    QString MyData_CharsCategoryCode;
    double amount = 0;
    int id = 0; // its number: the stored line number, or the number of its sum
};

// A staged line with its material's kind and its classification entries
// (summed per category and type when the series imposes a category).
struct TStagedLineRow {
    int MyData_DLID = 0;
    int MyData_DLlineNum = 0;
    QString MyData_DLitemCode;
    QString MyData_DLitemDescr;
    double MyData_DLquantity = 0;
    int MyData_DLmeasurementUnit = 0;
    double MyData_DLnetValue = 0;
    int MyData_DLvatCategory = 0;
    double MyData_DLvatAmount = 0;
    std::optional<int> MyData_DLvatExemptionCategory;
    bool MyData_DLdiscountOption = false;
    int MyData_MtrlAcnID = 0;
    int MtrType = 0;
    bool chargeItem = false; // the material stands for a charge (MTRLS.ExpID set)
    std::vector<TStagedClassRow> classes;
};

// A charge line of the document summed per line, type and category.
struct TStagedTaxRow {
    int MyData_DELID = 0;
    int MyData_DELExpType = 0;
    int MyData_DELExpCatId = 0;
    std::optional<double> MyData_DELundValueTot;
    double MyData_DELtaxAmountTot = 0;
};

// Everything the builder reads of one staged document.
struct TStagedDocument {
    TStagedHeaderRow header;
    std::optional<TStagedCustomerRow> customer;
    std::optional<TStagedSiteRow> branch;     // BRANCH of the document's BRANCHID, when active
    std::optional<TStagedSiteRow> custBranch; // CUSTBRANCH of its CUSTBRANCHID and customer, when active
    std::vector<qint64> correlatedMarks;      // by MARK
    std::vector<TStagedLineRow> lines;        // by MyData_DLID
    std::vector<TStagedTaxRow> taxes;         // by MyData_DELID
    std::vector<TStagedClassRow> summaryClasses;
    bool documentFound = false;     // the document with its customer, series and payment method
    bool seriesImposesCategory = false;
    // What the charge rows add to the amount due beyond the gross value (a
    // withholding kept out of the amount due is owed all the same).
    double dueBeyondGross = 0;
    // The document type of the document a credit note credits, when it is staged.
    std::optional<int> creditedType;

    // The amount paid, as the documents' view totals it: the staged gross
    // value and what the charge rows add to what is due beyond it; an
    // accommodation-tax receipt's gross value is that total.
    double paidAmount() const;
};

// The codes of the classification types and categories by their keys: the
// two small code tables, read whole with the first batch whose documents have
// classification rows and kept for the batches after it (the send run builds
// each document as a batch of its own, and read them twice a document), for
// the builder's life, which is one run's: a code changed under its key goes
// out as it stands at the next run. A program's upgrade adds codes, each
// under a key of its own: a row naming a key they lack has them read again.
struct TClassificationCodes {
    std::unordered_map<int, QString> types, categories;
    bool read = false;
};

// The staged documents of a batch by document id.
class TStagedDocumentBatch {
public:
    // Reads the batch's documents: those of the rows that have a staging
    // header. The rows' BRANCHID and CUSTBRANCHID name the branches; their
    // MyData_DHID the staged rows to ask for with the headers (a document
    // staged again since has its rows read by its header's new key). The
    // classification codes come from `codes`, read into it when it holds none.
    static TStagedDocumentBatch read(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows,
                                     TClassificationCodes& codes);

    // The document's rows, taken out of the batch; nothing when it was not read.
    std::optional<TStagedDocument> take(int invId);
    bool contains(int invId) const { return m_documents.count(invId) > 0; }
    int size() const { return int(m_documents.size()); }

    // How many keys go into one IN list at most.
    static constexpr int MaxKeys = 500;

private:
    void readPart(Database& db, const QVariant& companyId, std::span<const TMyDataListingRow> rows,
                  TClassificationCodes& codes);

    std::unordered_map<int, TStagedDocument> m_documents;
};

} // namespace mydata
} // namespace qv
