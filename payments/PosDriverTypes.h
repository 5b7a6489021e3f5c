#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class TCustomPOS;
class PosTokenCache;

// What the result codes of DoPay and DoCancel mean; every value but Approved
// is a failure whose text is the driver's ErrorDescription. Values 1 to 6 are
// the terminal's refusals; any other positive value is the HTTP status of a
// refused request (or a provider's own code).
namespace PosResult {
constexpr int Approved = 0;
constexpr int NotJson = -1;
constexpr int StoppedByOperator = 1024;
constexpr int NoOutcomeInTime = 1025;
constexpr int ExchangeError = -1024;
constexpr int PreloadNotRegistered = -2048;
// GetPOSTransactionType's answer for a type the provider does not take.
constexpr int UnknownTransactionType = -1024;
// A reply the driver cannot place (a result code it does not know).
constexpr int Unplaced = 200;
} // namespace PosResult

namespace PosText {
inline const QString NotJson = QStringLiteral("Not a valid JSON response.");
inline const QString StoppedByOperator = QStringLiteral("Ακυρώθηκε από τον χειριστή.");
inline const QString NoOutcomeInTime = QStringLiteral("Πέρας χρονικού ορίου αναμονής.");
} // namespace PosText

// The receipt details of an approved outcome; each driver fills the members
// its provider returns.
struct TExtraPOSData {
    int Status = 0;
    int Result = 0;
    int VivaTransactionTypeId = 0;
    int CoopTransType = 0;
    int MellonPaymentType = 0;
    QString CardType;
    QString CardNumber;
    QString AuthCode;
    QString Packet;
    QString DateTime;
    QString BatchNumber;
    QString AmountSt;
    QString TipAmountSt;
    QString VivaBankId;
    QString CoopTransName;
    QString CoopTransactionStatus;
};

// A provider's access token kept for a terminal across driver objects.
struct TPOSProviderData {
    QDateTime ExpiresAt; // invalid: nothing held
    QString AccessToken;
    QString RefreshToken;
    bool IsReady = false;
};

// Reports each request a driver sends: the address, the body, the payment's
// session, the terminal id, the payment's temporary uid and the provider's
// second signature.
using TWritePOSRequestDataToDB =
    std::function<void(TCustomPOS* Sender, const QString& aURL, const QString& aData, const QString& aSessionID,
                       const QString& aPOSTerminalId, const QString& aPOSTempUID, const QString& aSignature)>;
// Reports each reply or failure: the body (or the error's text), the session,
// the transaction id (empty when none), the tip in currency units and the
// result code.
using TWritePOSResponseDataToDB =
    std::function<void(TCustomPOS* Sender, const QString& aData, const QString& aSessionID,
                       const QString& aTransactionID, double aTipAmount, int aError)>;

// What a driver is made from (MyCreate's arguments): the terminal row joined
// with its provider row. Secrets arrive opened; the driver never logs them.
struct TPosDriverArgs {
    int aID = 0;         // PosTerminals.POSID
    int aProviderID = 0; // POSProviders.POSProviderId
    QString aBaseURL;
    QString aAuthURL;
    QString aRedeemURL;
    QString aUserName;
    QString aPass;
    QString aAPIKey;
    QString aCompanyID;
    QString aaadeProviderID;
    QString aName;
    QString aTerminalID;
    QString aIDUrl;
    QString aNspCode;
    // Diagnostic lines (login results, errors) go here when given; not owned.
    QStringList* aLogSt = nullptr;
    // The tokens shared by the drivers of one run; a driver made without one
    // keeps its own.
    PosTokenCache* tokenCache = nullptr;
};

} // namespace qv
