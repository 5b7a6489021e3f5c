#pragma once

#include "providers/ProviderExchange.h"
#include "providers/ProviderModule.h"
#include "providers/ProviderReplyStore.h"

#include <QString>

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

// Transmits issued documents to e-invoicing provider 2 and stores what it
// answers. Created for one task like provider 1's module; every call carries
// the session's bearer token and goes to the send address the session's
// login returned. A document the provider takes "in process" keeps its
// process id on the document (stored before the first status request); the
// module then asks for its outcome within TEpsilonPolling's bounds. A
// document whose outcome did not come in time is marked as not confirmed
// and keeps its process id: the next run asks for that outcome instead of
// sending the document again.
//
// No request leaves without a valid session: the runs refuse with
// NoSession and the session's login text. The runs show their own messages
// (UserPrompt) and raise nothing; the caller reads the outcome from the tables.
class TQebJSONDMEpsilon : public TProviderModule {
    Q_OBJECT
public:
    TQebJSONDMEpsilon(Database& db, EpsilonSession& session, QObject* parent = nullptr);
    ~TQebJSONDMEpsilon() override;

    void setProviderSettings(const TMyDataRec& rec) override;
    int pParoxosSrvPort() const { return FParoxosSrvPort; }
    void setPParoxosSrvPort(int port) { FParoxosSrvPort = port; }
    void setPolling(const TEpsilonPolling& polling) { m_polling = polling; }
    void setHttpTimeoutMs(int ms) { m_httpTimeoutMs = ms; }
    // Resend mode: the run sends the documents in state 0 (rejected public-sector documents).
    bool pResendRejected() const { return FResendRejected; }
    void setPResendRejected(bool value) { FResendRejected = value; }

    // Sends every listed document in state 1 or 2 (state 0 in resend mode).
    void aSendTo_Paroxos() override;
    // Sends the cancellation of every listed document in state 3.
    void aCancelTo_Paroxos() override;
    // Asks for the outcome of the current document's earlier send and stores it.
    void GetNotReceived();

    static inline const QString NoSession = QStringLiteral("Δεν υπάρχει σύνδεση με τον πάροχο σας!\r\n");
    static inline const QString Status401 =
        QStringLiteral("Το token για τη σύνδεση με τον πάροχο\r\nείναι λάθος ή έχει λήξει.\r\n");
    static inline const QString NotAnObjectGet =
        QStringLiteral("Παρουσιάστηκε σφάλμα κατά την επεξεργασία\r\nτης απάντησης του παρόχου (get request).");
    static inline const QString NotConfirmed = QStringLiteral(
        "Ο πάροχος δεν ολοκλήρωσε ακόμη την επεξεργασία του παραστατικού (αναγνωριστικό %1).\r\n"
        "Η απάντηση θα ζητηθεί ξανά στην επόμενη διαβίβαση.");
    static inline const QString BadMark = QStringLiteral("Ο ΜΑΡΚ «%1» του παραστατικού δεν είναι αριθμός.");
    static inline const QString ZeroProcessId = QStringLiteral("00000000-0000-0000-0000-000000000000");

private:
    bool sendDocument(const TProviderDocumentRow& listed);
    bool cancelDocument(const TProviderDocumentRow& listed);
    // The outcome of one process: true once it is final (stored).
    bool GetProcessed(const TProviderDocumentRow& row, const QString& processId);
    // Stores what a send or status reply says; true when it is final.
    bool storeOutcome(const TProviderDocumentRow& row, const Json& reply);
    void requireSession();
    HttpResponse post(const QString& path, const QByteArray& body, bool withVersion, bool statusPort);

    EpsilonSession& m_session;
    TProviderReplyStore m_store;
    TEpsilonPolling m_polling;
    int FParoxosSrvPort = -1;
    bool FResendRejected = false;
    int m_httpTimeoutMs;
};

} // namespace qv
