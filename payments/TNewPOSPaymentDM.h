#pragma once

#include "documents/TExchangeLog.h"
#include "masterdata/Lookups.h"
#include "payments/PosDriverTypes.h"
#include "payments/PosPaymentRecords.h"
#include "shell/app/MyDataRec.h"

#include <QList>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

class Database;

// The data behind a card payment: the receipt row being edited, the receipt
// as it is sent and printed, its ledger row and its correlated documents, the
// logs of every terminal and provider exchange of the payment, and the
// e-invoicing provider's signed data of the receipt. One instance per payment
// window, on the window's thread.
//
// Every writer is one transaction. The exchange logs never stop a payment: a
// log row that cannot be written is noted in the daily log. Every other writer
// rolls back and raises the database error, so that nothing is half-written
// and the caller can say so.
class TNewPOSPaymentDM {
public:
    TNewPOSPaymentDM(Database& db, TMyDataRec myDataRec);

    // The company's myDATA and provider settings taken at creation.
    const TMyDataRec& lMyDataRec() const { return FMyDataRec; }
    // The card-payments list must be refreshed when the window closes.
    bool NeedRefresh() const { return FNeedRefresh; }
    void setNeedRefresh(bool v) { FNeedRefresh = v; }
    // Whether any terminal is active.
    bool pIsPOSActive();

    // The receipt being edited: a new one (dated now, a card payment) for a
    // negative id, else the stored one; false when it is not there.
    bool NewPOSPayment(int aPOSPmntID);
    TPOSPayment& Payment() { return m_payment; }
    const TPOSPayment& Payment() const { return m_payment; }
    // Chooses the receipt's series and copies its prepayment flag and
    // transaction type onto the receipt.
    void ChooseSeries(int aPOSSeriesID);
    // Writes the receipt (a new one gets its key), in a transaction; raises.
    void DoPost();
    // A new receipt, or one that differs from what was read or written last.
    bool Modified() const;

    // The receipt with its series (uV_POSPayment); nothing when missing.
    std::optional<TPOSPaymentView> ReadPayment(int aPOSPmntID);
    QList<TPOSSeriesRow> ActiveSeries();
    // Every customer as its name and, in parentheses, its address; by name.
    QList<LookupItem> Customers();
    // POSID and POSName of the active terminals.
    QList<std::pair<int, QString>> ActiveTerminals();
    QList<TXtraPOSFields> XtraPOSFields(const QString& aUniqueRequestID, const QString& aPOSTempUid);
    // The customer's card-paid documents with a MARK correlated with the receipt.
    QList<TPOSCorrelatedDocument> CorrelatedDocuments(int aCustID, int aPOSPmntID);

    // A customer's (TypeKind 0) or supplier's (1) ledger balance, debits less
    // credits to the cent; 0 without movements.
    double GetBalance(int aCustID, int aTypeKind);
    // The account's balance before the receipt's ledger row (the movements
    // before its place in the ledger) and with it; nothing while the receipt
    // has no row.
    std::optional<std::pair<double, double>> BalanceAroundLedgerRow(int aPOSPmntID);

    // The receipt's ledger row, once: a credit of the series' direction times
    // the amount. False when there was nothing to write (no such receipt, no
    // number yet, or the row is there already).
    bool AddToPaymentsTable(int aPOSPmntID);
    // Marks a failed delivery; a receipt keeps its first failure code and
    // date. True when the mark was set now.
    bool AddFailureToDB(int aPOSPmntID, int aTransmissionFailure);
    // True when the correlation was added (false when it was there already).
    bool AddCorrelatedToDB(qint64 aMark, int aPOSPmntID);
    // Remove the correlations, respectively the receipt itself, of a receipt
    // that was never processed (nothing of the terminal or the provider on it;
    // for the correlations, no number either). Set NeedRefresh when a row went.
    void DeleteNotPostedCorrelated(int aPOSPmntID);
    void DeleteNotProcessed(int aPOSPmntID);

    // The terminal driver's events (hook them with RequestLogger() and
    // ResponseLogger()) and the provider exchange log.
    void WritePOSRequestToDB(TCustomPOS* Sender, const QString& aURL, const QString& aData,
                             const QString& aSessionID, const QString& aPOSTerminalId, const QString& aPOSTempUID,
                             const QString& aSignature);
    void WritePOSResponseToDB(TCustomPOS* Sender, const QString& aData, const QString& aSessionID,
                              const QString& aTransactionID, double aTipAmount, int aError);
    TWritePOSRequestDataToDB RequestLogger();
    TWritePOSResponseDataToDB ResponseLogger();
    void WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                  const QString& aRequestData);
    void WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aUserRequestID,
                                   const QString& aResponseStatus, const QString& aResponseData);
    void UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aPOSTempUid,
                                    const QString& aSignature);
    int ProvTransDBID() const { return m_log.ProvTransDBID(); }
    int POSTransDBID() const { return m_log.POSTransDBID(); }

    // The e-invoicing provider's answers about the receipt document: the
    // maker's provider's reply and late answer, Epsilon Digital's reply and
    // status. A reply that is not JSON or lacks what it must hold stores
    // nothing (false); true when the receipt row was updated.
    bool SaveOrvelikSignedData(const QString& aResponse, int aPOSPmntID);
    bool SaveParochosSignedData(const QString& aResponse, int aPOSPmntID);
    bool UpdateOrvelikSavedDataAfterReceive(const QString& aResponse, int aPOSPmntID);
    bool UpdateParochosSavedDataAfterReceive(const QString& aResponse, int aPOSPmntID);

private:
    struct SignedData {
        QString userRequestID;
        QString invoiceUid;
        qint64 invoiceMark = 0;
        QString qrCodeUrl;
        QString authenticationCode;
        QString EpsilonProcessId;
    };
    bool SaveSignedData(const SignedData& data, int aPOSPmntID);
    // The receipt's ExternalSystemId matches the one a reply names.
    bool SameRequest(const nlohmann::json& reply, int aPOSPmntID);
    // Runs a writer's statement in a transaction; the number of rows it changed.
    int Write(const QString& sql, const QVariantList& values);

    Database& m_db;
    TMyDataRec FMyDataRec;
    TExchangeLog m_log;
    TPOSPayment m_payment;
    TPOSPayment m_loaded;
    bool m_isNew = true;
    QString FUserRequestID;
    bool FNeedRefresh = false;
};

} // namespace qv
