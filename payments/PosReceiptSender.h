#pragma once

#include "payments/PosProviderExchange.h"
#include "payments/PosReceiptDocument.h"

namespace qv {

class Database;

// How long the receipt send waits for provider 2 to process the receipt: a
// pause before each status request, and never longer than the whole time
// given (measured on the program's clock).
struct TReceiptPolling {
    int intervalMs = 500;
    int totalMs = 120000;
};

// What the payment's receipt registration came to.
enum class TReceiptOutcome {
    Registered,    // the provider's MARK, UID and authentication code are stored; the ledger row is written
    NotRegistered, // paid, not registered: a resend is offered
};

// Registers a paid card payment's receipt at the company's e-invoicing
// provider (provider 1 on /sendSimInvoice, provider 2 on /api/sendSync and
// /api/get), stores its registration on the receipt, marks a receipt that
// could not be delivered with its failure, and fetches a registration the
// provider holds already. Every call goes through the payment's
// TPOSProviderExchange, so it is logged and uses the payment's state.
//
// The sends answer 0 (with the outcome code in the state) or ProviderError;
// RegisterPaidReceipt and ResendReceipt are the payment run's steps that
// follow the terminal: they raise what the user must be shown.
class TPOSReceiptSender {
public:
    TPOSReceiptSender(Database& db, TNewPOSPaymentDM& dm, TPOSProviderExchange& exchange);

    void setPolling(const TReceiptPolling& polling) { m_polling = polling; }

    int SendSimPmnt(int aPOSPmntID);
    int SendParochosSimPmnt(int aPOSPmntID);
    bool RequestInfo(int aPOSPmntID);
    bool ParochosRequestInfo(int aPOSPmntID);
    // Reads provider 1's reply to a send into the state's code and texts.
    void ProcessSimPmntResponse(const HttpResponse& reply, const TReceiptSources& s);

    // After the terminal took the payment: numbers the receipt, stores the
    // request id and the temporary uid, sends the receipt and, once the
    // registration is stored, writes the ledger row. Raises the provider's
    // error, or the text of an undelivered receipt.
    TReceiptOutcome RegisterPaidReceipt(int aPOSPmntID);
    // Sends again a receipt that is paid but not registered.
    TReceiptOutcome ResendReceipt(int aPOSPmntID);

    static inline const QString Delivered = QStringLiteral("Το παραστατικό διαβιβάστηκε στον πάροχο!");
    static inline const QString SendFailed = QStringLiteral("Παρουσιάστηκε σφάλμα κατά\r\nτην αποστολή στον πάροχο!");
    static inline const QString UnknownError = QStringLiteral("Άγνωστο λάθος");
    static inline const QString NotValidJson = QStringLiteral("Not valid JSON");
    static inline const QString NotRegisteredReply =
        QStringLiteral("Η απάντηση του παρόχου δεν περιέχει τα στοιχεία καταχώρησης της απόδειξης.\r\n");
    static inline const QString PollingLimit =
        QStringLiteral("Ο πάροχος δεν ολοκλήρωσε την επεξεργασία της απόδειξης εγκαίρως.\r\n"
                       "Η απόδειξη θα σταλεί ξανά με την επόμενη αποστολή.");
    static inline const QString AlreadyHeldCode = QStringLiteral("00010011");

private:
    // The receipt, the start of every send.
    TReceiptSources Start(int aPOSPmntID);
    // A receipt the provider did not take now: the code and, once, the failure mark.
    void NotDelivered(int aPOSPmntID, int code);
    // The outcome of a registered reply that stored nothing.
    int StoredNothing(const QString& reply);
    // Provider 2: the status replies until it has processed the receipt.
    std::optional<HttpResponse> Poll(const QString& externalSystemId, QString& failure);
    int DecideParochos(int aPOSPmntID, const HttpResponse& reply);
    TReceiptOutcome AfterSend(int aPOSPmntID, int result, bool resend);
    bool FetchRegistration(int aPOSPmntID);
    QString ArchiveName(const QString& prefix, const QString& rcptCode, const QString& extension) const;
    // A copy in the submission folder of the receipt's month.
    void Archive(const TReceiptSources& s, const QString& prefix, const QString& extension,
                 const QByteArray& content) const;
    // Asks for a registration the provider holds and stores it; true when stored.
    bool Fetch(const TReceiptSources& s, const QString& url, const Json& body, const QString& copyPrefix,
               bool (TNewPOSPaymentDM::*store)(const QString&, int));

    Database& m_db;
    TNewPOSPaymentDM& m_dm;
    TPOSProviderExchange& m_exchange;
    TProviderPaymentState& m_state;
    TReceiptPolling m_polling;
};

} // namespace qv
