#pragma once

#include "payments/TPOS.h"

namespace qv {

class PosDriverRegistry;

// The terminals of provider number 4, through the provider's cloud API: a
// client-credentials login (the token kept for ten minutes less than the
// provider announces), the merchant's devices, a sale or refund started as a
// payment session on a terminal, that session polled every half second
// until the terminal has an outcome, and a session that takes too long
// deleted. Made without an API key or a terminal address part.
class TViva : public TPOS {
public:
    explicit TViva(const TPosDriverArgs& args) : TPOS(args) {}
    QString ClassName() const override { return QStringLiteral("TViva"); }

    // The session named by aFilter: its outcome (status 200), an empty object
    // while it waits (202), each with "IntentListStatusCode"; none otherwise.
    std::optional<nlohmann::ordered_json> GetIntentList(const QString& aFilter) override;
    void Initialize() override;
    // The merchant's active devices (a JSON array), or none.
    std::optional<nlohmann::ordered_json> GetActiveTerminals() override;
    QStringList GetActiveTerminalsList() override;
    bool GetIsTerminalActive(const QString& aTerminalID) override;
    // Deletes the payment's session at the provider; always 0.
    int CancelLastSession() override;
    // A sale, or a refund when TransactionType is 1.
    int DoPay() override;
    // 1 with the transaction id when a session read by GetIntentList
    // succeeded, otherwise 2.
    int ProceedPreloadedPayment(const nlohmann::ordered_json& aJson, QString& aTransactionID) override;

    // The register id that refund requests always carry.
    static inline const QString RefundCashRegisterId = QStringLiteral("OLJ610517LLVQsudAvkzhpqvRN");
    // How often a session is asked for its outcome.
    static constexpr int PollIntervalMs = 500;

protected:
    QString LoginLogName() const override { return QStringLiteral("Viva"); }

private:
    struct Session;
    nlohmann::ordered_json SaleRequest() const;
    // The refund's body; url receives the address (referenced or not).
    nlohmann::ordered_json RefundRequest(QString& url) const;
    // Starts a session, waits for its outcome and reports it.
    int RunSession(const Session& session, const nlohmann::ordered_json& body);
    int AwaitOutcome(const Session& session);
    int ResultOfOutcome(const HttpResponse& reply, const Session& session);
    void ReadReceipt(const nlohmann::ordered_json& reply);
    QString SessionUrl(const QString& sessionId) const;
};

// Registers TViva for provider number 4 (made without an API key or terminal
// address part).
void RegisterVivaDriver(PosDriverRegistry& registry);

} // namespace qv
