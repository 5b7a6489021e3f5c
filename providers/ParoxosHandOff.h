#pragma once

#include "shell/app/ProviderHandOff.h"
#include "shell/db/SqlFilter.h"

#include <QString>


namespace qv {

class Database;
class TProviderModule;

// The providers' side of the road after issuing: what the document editor and
// the documents list hand over (through TDocumentTransmission) goes to the
// company's provider as one run over that one document: its series group
// (wholesale or retail, by the submit type), never a manually numbered
// series, from the provider's start date, on its day. Provider 1 goes through
// TQebJSONDM, provider 2 through TQebJSONDMEpsilon over the program's session
// (refused with NoConnection and the session's login text when it is not
// valid). The run shows the wait panel while it works and its own messages;
// "nothing to send" ("nothing to cancel" for a cancellation) is said when the
// listing holds the document with nothing due, and when it holds nothing at
// all if the submission asks (reportEmptyListing). ProvidersModule installs
// it as the program's hand-off.
class TParoxosHandOff : public ProviderHandOff {
public:
    explicit TParoxosHandOff(Database& db, EpsilonSessionSource epsilonSession = {})
        : m_db(db), m_epsilonSession(std::move(epsilonSession))
    {
    }

    void SendToParoxos(const TMyDataRec& rec, const TProviderSubmission& submission) override;
    bool FetchOutcome(const TMyDataRec& rec, const TProviderSubmission& submission) override;
    void ResendRejected(const TMyDataRec& rec, const TProviderSubmission& submission) override;

    static inline const QString SendingWait = QStringLiteral("Γίνεται αποστολή στον πάροχο");
    static inline const QString FetchingWait = QStringLiteral("Γίνεται λήψη από τον πάροχο");

private:
    // Lists the submission's one document in the module (and the further conditions).
    void open(TProviderModule& module, const TMyDataRec& rec, const TProviderSubmission& submission,
              const SqlFilter& more = {});
    void run(TProviderModule& module, const TMyDataRec& rec, const TProviderSubmission& submission);
    static QString nothingToSend(const TProviderSubmission& submission);
    // Whether the listing holds anything; an empty one says so when the submission asks.
    static bool listsAnything(const TProviderModule& module, const TProviderSubmission& submission);

    Database& m_db;
    EpsilonSessionSource m_epsilonSession;
};

} // namespace qv
