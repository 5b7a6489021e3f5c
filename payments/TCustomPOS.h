#pragma once

#include "payments/PosAmount.h"
#include "payments/PosDriverTypes.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

// A card-terminal driver: one object per payment or terminal check, made by
// the driver registry for the terminal's provider (PosDriverRegistry) and
// freed by its creator. It carries the payment's amounts and the e-invoicing
// provider's signature to the terminal, waits for the outcome and hands back
// the result code, the transaction identifiers and the receipt details. Every
// request and reply of a payment is reported through the two events.
//
// The operations that a family of drivers does not supply raise
// PosAbstractCall when called (the classes that carry no behaviour of their
// own, TCRMPOS and TTaxPOS, can still be made).
class TCustomPOS {
public:
    virtual ~TCustomPOS();
    TCustomPOS(const TCustomPOS&) = delete;
    TCustomPOS& operator=(const TCustomPOS&) = delete;

    // The registered class name ("TMellon", "TEDPSMiddleware", ...).
    virtual QString ClassName() const = 0;

    // Listing operations; none when the provider has nothing to give.
    virtual std::optional<nlohmann::ordered_json> GetIntentList(const QString& aFilter);
    virtual std::optional<nlohmann::ordered_json> GetTransactionsList(const QString& aFilter);
    virtual void SetAFM(const QString& Value);
    // Asks the terminal to send its pending transactions again; the reply's text.
    virtual QString DoResendAll(int& aStatusCode);

    // What the caller and the driver fill in (see the field notes).
    int ID() const { return FID; }
    int ProviderID() const { return FProviderID; }
    int TransactionType() const { return FTransactionType; }
    void setTransactionType(int v) { FTransactionType = v; }
    const QString& AFM() const { return FAFM; }
    const QString& POSName() const { return FPOSName; }
    void setCashRegisterID(const QString& v) { FCashRegisterID = v; }
    PosAmount TipAmount() const { return FTipAmount; }
    void setTipAmount(PosAmount v) { FTipAmount = v; }
    PosAmount Amount() const { return FAmount; }
    void setAmount(PosAmount v) { FAmount = v; }
    PosAmount NetAmount() const { return FNetAmount; }
    void setNetAmount(PosAmount v) { FNetAmount = v; }
    PosAmount VatAmount() const { return FVatAmount; }
    void setVatAmount(PosAmount v) { FVatAmount = v; }
    PosAmount TotalAmount() const { return FTotalAmount; }
    void setTotalAmount(PosAmount v) { FTotalAmount = v; }
    const QString& Signature() const { return FSignature; }
    void setSignature(const QString& v) { FSignature = v; }
    const QString& UID() const { return FUID; }
    void setUID(const QString& v) { FUID = v; }
    const QString& Mark() const { return FMark; }
    void setMark(const QString& v) { FMark = v; }
    const QString& SignatureTimestamp() const { return FSignatureTimestamp; }
    void setSignatureTimestamp(const QString& v) { FSignatureTimestamp = v; }
    const QString& aadeProviderSignatureData() const { return FaadeProviderSignatureData; }
    void setaadeProviderSignatureData(const QString& v) { FaadeProviderSignatureData = v; }
    bool PreLoaded() const { return FPreLoaded; }
    void setPreLoaded(bool v) { FPreLoaded = v; }
    const QString& ErrorDescription() const { return FErrorDescription; }
    int DBRequestID() const { return FDBRequestID; }
    void setDBRequestID(int v) { FDBRequestID = v; }
    void setWriteRequestToDB(TWritePOSRequestDataToDB handler) { FWriteRequestToDB = std::move(handler); }
    void setWriteResponseToDB(TWritePOSResponseDataToDB handler) { FWriteResponseToDB = std::move(handler); }
    int WaitIntervalInSeconds() const { return FWaitIntervalInSeconds; }
    void setWaitIntervalInSeconds(int v) { FWaitIntervalInSeconds = v; }
    const QString& CustomerPhone() const { return FCustomerPhone; }
    void setCustomerPhone(const QString& v) { FCustomerPhone = v; }
    const QString& CustomerMail() const { return FCustomerMail; }
    void setCustomerMail(const QString& v) { FCustomerMail = v; }
    const QString& UniqueIdentifierID() const { return FUniqueIdentifierID; }
    const QString& TransactionID() const { return FTransactionID; }
    int Instalments() const { return FInstalments; }
    void setInstalments(int v) { FInstalments = v; }
    const QString& RRN() const { return FRRN; }
    const QString& InitialTransactionID() const { return FInitialTransactionID; }
    const QString& CorrelatedInitialTransactionID() const { return FCorrelatedInitialTransactionID; }
    void setCorrelatedInitialTransactionID(const QString& v) { FCorrelatedInitialTransactionID = v; }
    const QString& TerminalID() const { return FTerminalID; }
    const TExtraPOSData& ExtraPOSData() const { return FExtraPOSData; }
    void setPreAuth(bool v) { FPreAuth = v; }
    // The folder (ending in a separator) under whose log/ the exchange
    // snapshots are written; the home folder unless the caller says otherwise.
    const QString& AppPath() const { return FAppPath; }
    void setAppPath(const QString& v) { FAppPath = v; }
    const QString& HSignature() const { return FHSignature; }
    void setHSignature(const QString& v) { FHSignature = v; }
    bool IsCredit() const { return FIsCredit; }
    void setIsCredit(bool v) { FIsCredit = v; }

    // The session identifier of a payment: the VAT number, the time to the
    // millisecond ("yyyyMMddhhmmsszzz") and a random number from 0 to 65534
    // written with at least six digits.
    QString NewSessionID() const;

protected:
    // The terminal's key, provider, name and provider-side id, from the args.
    explicit TCustomPOS(const TPosDriverArgs& args);
    TCustomPOS();

    // The events; an unset handler reports nothing, and a handler that fails
    // never fails the payment (its error goes to the daily log).
    void ReportRequest(const QString& aURL, const QString& aData, const QString& aSignature);
    void ReportResponse(const QString& aData, int aError);
    bool HasResponseHandler() const { return bool(FWriteResponseToDB); }
    // Appends a line to the caller's diagnostic list, when one was given.
    void LogLine(const QString& line);

    int FID = 0;
    int FProviderID = 0;
    int FTransactionType = 0;
    QString FAFM;
    QString FPOSName;
    QString FCashRegisterID;
    PosAmount FTipAmount;
    PosAmount FAmount;
    PosAmount FNetAmount;
    PosAmount FVatAmount;
    PosAmount FTotalAmount;
    QString FSignature;
    QString FUID;
    QString FMark;
    QString FSignatureTimestamp;
    QString FaadeProviderSignatureData;
    bool FPreLoaded = false;
    QString FErrorDescription;
    int FDBRequestID = 0;
    TWritePOSRequestDataToDB FWriteRequestToDB;
    TWritePOSResponseDataToDB FWriteResponseToDB;
    int FWaitIntervalInSeconds = 0;
    QString FCustomerPhone;
    QString FCustomerMail;
    QString FUniqueIdentifierID;
    QString FTransactionID;
    int FInstalments = 0;
    QString FRRN;
    QString FInitialTransactionID;
    QString FCorrelatedInitialTransactionID;
    QString FTerminalID;
    TExtraPOSData FExtraPOSData;
    bool FPreAuth = false;
    QString FAppPath;
    QString FHSignature;
    QStringList* FLogSt = nullptr;
    bool FIsCredit = false;
    // The session of the payment under way (TPOS's SessionID).
    QString FSessionID;
};

// A driver with a CRM terminal number; no behaviour of its own.
class TCRMPOS : public TCustomPOS {
public:
    TCRMPOS() = default;
    QString ClassName() const override { return QStringLiteral("TCRMPOS"); }
    int CRMPosID() const { return FCRMPosID; }
    void setCRMPosID(int v) { FCRMPosID = v; }

private:
    int FCRMPosID = 0;
};

// No fields and no behaviour of its own.
class TTaxPOS : public TCustomPOS {
public:
    TTaxPOS() = default;
    QString ClassName() const override { return QStringLiteral("TTaxPOS"); }
};

// Calling an operation that the driver's family does not supply.
[[noreturn]] void PosAbstractCall(const TCustomPOS& driver, const char* operation);

} // namespace qv
