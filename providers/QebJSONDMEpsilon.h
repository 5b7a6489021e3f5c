#pragma once

#include "providers/ProviderExchange.h"
#include "providers/ProviderModule.h"
#include "providers/ProviderReplyStore.h"
#include "shell/core/Errors.h"

#include <QString>
#include <exception>
#include <optional>

namespace qv {

class Database;
class EpsilonSession;
struct HttpResponse;
struct TMyDataRec;

// How long the module waits for provider 2 to finish a document it took:
// a pause before each status request, at most so many requests that count
// (a reply that still says "in process", or one of another process), at most
// so many in all, and never longer than the whole time given.
struct TEpsilonPolling {
    int pauseMs = 4000;
    int countedAttempts = 6;
    int allAttempts = 12;
    int totalMs = 60000;
};

// No valid session with provider 2: nothing may be asked of it. Its text is
// the module's NoSession followed by the session's login text.
class EpsilonNoSession : public Error {
public:
    using Error::Error;
};

// Transmits issued documents to e-invoicing provider 2 and stores what it
// answers. Created for one task like provider 1's module: the caller chooses
// the documents (setSelection, Open), runs a send, a cancellation or a status
// request and frees the module. Every call asks the session first and carries
// its bearer token to the send address the session's login returned; no
// request leaves without a valid session (EpsilonNoSession ends the run).
//
// A document the provider takes "in process" keeps its process id on the
// document (stored before the first status request); the module then asks
// for its outcome within TEpsilonPolling's bounds, by that document's own
// process id only. A document whose outcome did not come in time is marked as
// not confirmed and keeps its process id and its open send attempt: the next
// run asks for that outcome instead of sending the document again. A
// document whose earlier process ended in a refusal starts a new one.
//
// Widget-free: the runs show their own messages through UserPrompt and raise
// nothing; the caller reads the outcome from the tables. Pauses go through
// Clock::current() (tests install a FakeClock).
class TQebJSONDMEpsilon : public TProviderModule {
    Q_OBJECT
public:
    // session may be null (none was made at the start): every run then refuses.
    TQebJSONDMEpsilon(Database& db, EpsilonSession* session, QObject* parent = nullptr);
    ~TQebJSONDMEpsilon() override;

    // The port of the status requests (-1: the send address's own, else the
    // scheme's); the address and the login are the session's.
    void setProviderSettings(const TMyDataRec& rec) override;
    int pParoxosSrvPort() const { return FParoxosSrvPort; }
    void setPParoxosSrvPort(int port) { FParoxosSrvPort = port; }
    void setPolling(const TEpsilonPolling& polling) { m_polling = polling; }
    // The whole time a single call may take (cSr.dat [Network] ProviderTimeout).
    void setHttpTimeoutMs(int ms) { m_httpTimeoutMs = ms; }
    // Resend mode: the run sends the documents in state 0 (rejected public-sector documents).
    bool pResendRejected() const { return FResendRejected; }
    void setPResendRejected(bool value) { FResendRejected = value; }

    // Raises EpsilonNoSession unless the session is valid (which may log in again).
    void requireSession();

    // Sends every listed document in state 1 or 2 (state 0 in resend mode).
    void aSendTo_Paroxos() override;
    // Sends the cancellation of every listed document in state 3.
    void aCancelTo_Paroxos() override;
    // Asks for the outcome of the current document's earlier send and stores it.
    void GetNotReceived();

    static inline const QString NoSession = QStringLiteral("Δεν υπάρχει σύνδεση με τον πάροχο σας!\r\n");
    static inline const QString& NoInternet = ProviderUnreachable::NoInternet;
    static inline const QString Status401 =
        QStringLiteral("Το token για τη σύνδεση με τον πάροχο\r\nείναι λάθος ή έχει λήξει.\r\n");
    static inline const QString NotAnObjectGet =
        QStringLiteral("Παρουσιάστηκε σφάλμα κατά την επεξεργασία\r\nτης απάντησης του παρόχου (get request).");
    static inline const QString NotConfirmed = QStringLiteral(
        "Ο πάροχος δεν ολοκλήρωσε ακόμη την επεξεργασία του παραστατικού (αναγνωριστικό %1).\r\n"
        "Η απάντηση θα ζητηθεί ξανά στην επόμενη διαβίβαση.");
    static inline const QString ZeroProcessId = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The provider's code for a document it already holds in process.
    static inline const QString AlreadyInProcess = QStringLiteral("00010011");
    // The provider's code for a document it could not pass on to myDATA.
    static inline const QString ProviderFailureCode = QStringLiteral("00010032");
    // Status requests that fail in transport and are tolerated in one polling.
    static constexpr int OfflineTolerated = 4;

protected:
    // A post, the polling's whole time and its last status request.
    qint64 longestDocumentWorkMs() const override { return 2 * qint64(m_httpTimeoutMs) + m_polling.totalMs; }

private:
    enum class PollStep { Final, Counted, Uncounted };

    bool sendDocument(const TProviderDocumentRow& listed);
    bool cancelDocument(const TProviderDocumentRow& listed);
    void processSendReply(const TProviderDocumentRow& row, const Json& reply);
    // The outcome of one process: true once it is final (stored). An empty
    // process id asks by the document's external system id.
    bool GetProcessed(const TProviderDocumentRow& row, const QString& processId);
    // One status request; nothing when it failed in transport (failure then holds why).
    std::optional<Json> askStatus(const TProviderDocumentRow& row, const QString& bareProcessId,
                                  std::exception_ptr& failure);
    PollStep pollStep(const TProviderDocumentRow& row, const QString& bareProcessId, const Json& reply);
    void storeSigned(const TProviderDocumentRow& row, const Json& reply);
    void storeRefusal(const TProviderDocumentRow& row, const Json& reply, const QString& processId);
    // The document's own process: kept before anything is asked, forgotten
    // (empty) before a new post.
    void rememberProcess(const TProviderDocumentRow& row, const QString& processId);
    HttpResponse post(const QString& path, const QByteArray& body, bool withVersion, bool statusPort);

    EpsilonSession* m_session;
    TProviderReplyStore m_store;
    TEpsilonPolling m_polling;
    int FParoxosSrvPort = -1;
    bool FResendRejected = false;
    int m_httpTimeoutMs;
};

} // namespace qv
