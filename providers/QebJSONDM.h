#pragma once

#include "providers/ProviderExchange.h"
#include "providers/ProviderModule.h"
#include "providers/ProviderReplyStore.h"

#include <QString>

namespace qv {

class Database;
struct TMyDataRec;

// Transmits issued documents to e-invoicing provider 1 and stores what it
// answers. Created for one task: the caller chooses the documents
// (setSelection), gives the provider's address and login
// (setProviderSettings), runs a send, cancellation or status request and frees
// the module. Each document is built as provider 1's JSON document
// (TOrvelikInvoiceBuilder) and posted with basic authentication; every request
// and reply is archived before anything is stored; the outcome goes onto the
// staging header and the document (TProviderReplyStore).
//
// Nothing is sent twice: each document's state is read again right before it
// goes, and each post is recorded (committed) before it leaves, so a post
// whose answer was never stored goes again with its transmission-failure mark
// and the provider answers that it holds it already (code 603), whose outcome
// is then asked for. The runs therefore refuse to start inside an open
// transaction.
//
// The runs show their own messages (UserPrompt) and raise nothing; the caller
// reads the outcome from the tables. The listing is TProviderModule's.
class TQebJSONDM : public TProviderModule {
    Q_OBJECT
public:
    explicit TQebJSONDM(Database& db, QObject* parent = nullptr);
    ~TQebJSONDM() override;

    // ---- the provider ----------------------------------------------------------------
    // The send address, port, login and password of the company's provider.
    void setProviderSettings(const TMyDataRec& rec) override;
    const QString& pParoxosSrvUrl() const { return FParoxosSrvUrl; }
    void setPParoxosSrvUrl(const QString& url) { FParoxosSrvUrl = url; }
    int pParoxosSrvPort() const { return FParoxosSrvPort; } // kept; no call uses it
    // The whole time a single call may take (cSr.dat [Network] ProviderTimeout).
    void setHttpTimeoutMs(int ms) { m_httpTimeoutMs = ms; }

    // ---- the actions ---------------------------------------------------------------------
    // Sends every listed document in state 1 or 2.
    void aSendTo_Paroxos() override;
    // Sends the cancellation of every listed document in state 3.
    void aCancelTo_Paroxos() override;
    // Asks the provider for the outcome of the current document's earlier send.
    void aGetRespFrom_Paroxos();
    // Writes the current document's JSON to "InvoicesDoc_<code>.json" in the
    // archive folder; nothing is posted.
    void aSubmitData();

    static inline const QString NotSelected =
        QStringLiteral("Δεν έχετε επιλέξει παραστατικό\r\nγια αποστολή στον παρόχο σας.");
    static inline const QString Status401 = QStringLiteral("Είναι λάθος οι κωδικοί σύνδεσης\r\nμε τον πάροχο.\r\n");
    static inline const QString MyDataErrors = QStringLiteral("Λάθη Αποστολής myDATA:\r\n");
    static inline const QString ProviderErrors = QStringLiteral("Λάθη Αποστολής παρόχου:\r\n");
    static inline const QString CancelMyDataErrors = QStringLiteral("Λάθη Αποστολής Ακύρωσης myDATA:\r\n");
    static inline const QString CancelProviderErrors = QStringLiteral("Λάθη Αποστολής Ακύρωσης παρόχου:\r\n");
    static inline const QString NoMyDataErrorsListed =
        QStringLiteral("Λήψη MARK: Η λίστα με τα λάθη της ΑΑΔΕ (errors)δεν περιέχει εγγραφές!");
    static inline const QString NoRecordsListed =
        QStringLiteral("Λήψη MARK: Η απάντηση του παρόχου (records)δεν περιέχει εγγραφές!");
    static inline const QString EmptyResponses =
        QStringLiteral("Η απάντηση του παρόχου (responses) δεν περιέχει εγγραφές!");

protected:
    // A post and the status request that may follow it.
    qint64 longestDocumentWorkMs() const override { return 2 * qint64(m_httpTimeoutMs); }

private:
    bool sendDocument(const TProviderDocumentRow& listed);
    bool cancelDocument(const TProviderDocumentRow& listed);
    void processSendReply(const TProviderDocumentRow& row, const QByteArray& body);
    void ProcessInvoiceRequestInfo(const TProviderDocumentRow& row, const QString& uid, const QString& userRequestId);
    QString baseUrl();
    HttpResponse post(const QString& path, const QByteArray& body);

    TProviderReplyStore m_store;
    QString FParoxosSrvUrl;
    int FParoxosSrvPort = -1;
    QString FParoxosLoginName;
    QString FParoxosLoginPass;
    int m_httpTimeoutMs;
};

// The provider-1 codes that say the provider could not reach myDATA: the
// document keeps the request id, to be asked for later.
bool IsParoxosFailureCode(qint64 code);
// The code that says the provider holds the document already.
constexpr qint64 ParoxosAlreadyHeld = 603;

} // namespace qv
