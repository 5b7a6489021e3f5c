#pragma once

#include "masterdata/CustomerEdit.h"
#include "purchases/GsisService.h"
#include "purchases/InvoiceTypes.h"
#include "shell/db/ColumnMap.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv::purchases {

// A row of MDataReqDocs: one line of a received document (with the
// document's fields repeated on each), or one of its taxes.
struct TReqDocRow {
    int LocalId = -1;
    QString uid;
    QString Mark;
    QString issuer_vatNumber;
    QString issuer_country;
    QString issuer_branch;
    QString counterpart_vatNumber;
    QString series;
    QString aa;
    QDateTime issueDate;
    QString invoiceType;
    bool vatPaymentSuspension = false;
    QString currency;
    QString movePurpose;
    QDateTime dispatchDate;
    QString exchangeRate;
    QString type;
    std::optional<double> netvalue;
    std::optional<int> Vatcategory;
    std::optional<double> VatAmount;
    std::optional<bool> discountOption;
    std::optional<double> quantity;
    std::optional<int> VatExemptionCategory;
    std::optional<int> measurementUnit;
    QString lineComments;
    double totalNetValue = 0;
    double totalVatAmount = 0;
    double totalWithheldAmount = 0;
    double totalFeesAmount = 0;
    double totalStampDutyAmount = 0;
    double totalOtherTaxesAmount = 0;
    double totalDeductionsAmount = 0;
    double totalGrossValue = 0;
    std::optional<int> taxType;
    std::optional<int> taxCategory;
    std::optional<double> underlyingValue;
    std::optional<double> taxAmount;
    QDateTime DateInsQuorvantela;
};

const ColumnMap<TReqDocRow>& ReqDocColumns();

// The rows of a RequestedDoc page: per document as many rows as it has lines
// or taxes (at least one), the i-th row carrying the i-th line and the i-th tax.
QList<TReqDocRow> FlattenRequestedDoc(const TRequestedDoc& page);

// The interactive download of received documents (TDMMydReq): one request of
// the user asks myDATA for the documents after the greatest MARK kept, keeps
// their rows in MDataReqDocs, creates the unknown issuers as suppliers from
// the registry's entry of their VAT number, and writes a purchase and a
// supplier movement per new document. Failures are reported through
// PMessInt and PMessError for the window to show.
class TDMMydReq {
public:
    // New suppliers are made through the customer module with these settings.
    explicit TDMMydReq(Database& db, TCustomerSettings customerSettings = {});

    // The company's registry user and password both have values.
    bool IsUserCredsEdit();
    // A counterparty has this VAT number.
    bool CheckCustDatabase(const QString& vatNumber);

    // The request: with the company's own myDATA user and key (refused when
    // they are empty), from the greatest MARK kept (compared as a number, "1"
    // when none). An error status or no reply sets PMessInt 1.
    void GetRequestDocs();
    // The reply read into rows; PMydataRec is their number.
    void FillClientDataset();
    // The rows of documents not kept yet into MDataReqDocs and what the reply
    // says of cancellations into the download's tables, in one transaction.
    void InsToMdataReq();
    // Each kept document's issuer that no counterparty has is looked up and
    // created through the customer module (its checks and defaults); one that
    // cannot be looked up is named in UnresolvedIssuers, one the module
    // refuses (no name in the registry) also in RefusedIssuers with the
    // module's text. Its documents wait; the others go on. A database failure
    // sets PMessInt 101.
    void CheckInsSupliers();
    // A purchase and its supplier movement for each kept document not yet in
    // Purchases, each document in one transaction, with the net and VAT of
    // the document's summary. A document whose issuer is no counterparty is
    // left out (LeftOut) and waits for the next run. A document whose
    // cancellation is kept (by this reply, an earlier one or the background
    // download) is kept as a cancelled purchase without a movement, and one
    // booked before is reversed (PurchasesReversed), as the bridge does; one
    // whose reversal the database refuses is named in ReversalsFailed and
    // taken again by the next run.
    void InstoPurch();

    QString PMessError;
    int PMessInt = 0;
    int PMydataRec = 0;
    int PurchasesWritten = 0;
    int PurchasesReversed = 0; // booked before their cancellation was kept
    QStringList ReversalsFailed; // MARKs
    QStringList UnresolvedIssuers;
    QStringList RefusedIssuers; // IssuerRefused texts
    QStringList LeftOut; // MARKs

    // The reply of the last request (tests give their own).
    QByteArray reply;

    // Runs a call to an outside service (myDATA, the registry), which touches
    // no database: at once by default; the window runs it off its own thread
    // behind the wait panel. The call's failure passes through.
    using OutsideCall = std::function<void(const QString& waitText, const std::function<void()>& call)>;
    OutsideCall RunOutside;

    static inline const QString RequestFailed = QStringLiteral("Ο διακομιστής του myDATA απάντησε με σφάλμα: %1");
    // The failure's own words (English, technical) go to the daily log.
    static inline const QString NoReply =
        QStringLiteral("Δεν υπάρχει απάντηση από το myDATA. Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    static inline const QString NoMyDataCredentials =
        QStringLiteral("Δεν έχουν καταχωρηθεί τα στοιχεία σύνδεσης στο myDATA (χρήστης και κλειδί) στην εταιρεία.");
    static inline const QString UnreadableReply =
        QStringLiteral("Η απάντηση του myDATA δεν μπορεί να διαβαστεί. Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    // Why the suppliers could not be created (PMessInt 101), under the
    // window's own heading; the database's words go to the daily log.
    static inline const QString SupplierFailed = QStringLiteral("Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    static inline const QString IssuerRefused = QStringLiteral("ΑΦΜ %1: %2");
    static inline const QString RequestWait = QStringLiteral("Λήψη παραστατικών από το myDATA");
    static inline const QString LookupWait = QStringLiteral("Έλεγχος ΑΦΜ %1 στο μητρώο");
    static inline const QString NoRegistryCredentials =
        QStringLiteral("Δεν έχουν καταχωρηθεί τα στοιχεία πρόσβασης στην υπηρεσία αναζήτησης ΑΦΜ.\r\n"
                       "Συμπληρώστε τα στα στοιχεία της εταιρείας.");

    // Writes a failure of the download, with the exception's class and its
    // own words, to the daily log, where the user's Greek message points.
    static void LogFailure(const std::exception& e);

private:
    void outside(const QString& waitText, const std::function<void()>& call);

    Database& m_db;
    TCustomerSettings m_customerSettings;
    std::optional<TGsisService> m_gsis;
    QList<TReqDocRow> m_rows;
    // What the last reply says of cancellations: the ones it lists, and those
    // its documents name alone (their day invalid).
    QList<TCancelledInvoice> m_cancellations;
};

} // namespace qv::purchases
