#pragma once

#include "payments/PosTcpLink.h"
#include "payments/TPOS.h"

#include <memory>

namespace qv {

class PosDriverRegistry;

// A terminal of provider number 7 reached directly over plain TCP on the
// local network (the terminal's address part is "host:port"): single JSON
// messages, a pairing when the driver is made and one transaction request per
// payment whose answer is the outcome. No provider server, login or token.
//
// Every failure of a payment ends as a result (never as a raised error), so
// the caller cancels the provider's signature, and every outcome is
// reported, refusals included.
class TEDPS : public TPOS {
public:
    static constexpr int ConnectTimeOutMs = 1000;
    static constexpr int PairingWaitMs = 1000;
    static constexpr int AnswerWaitMs = 360000;

    // Raises qv::Error when the address's port is not a whole number.
    explicit TEDPS(const TPosDriverArgs& args);
    QString ClassName() const override { return QStringLiteral("TEDPS"); }

    // Pairs with the terminal on the connection (opened when it is not): the
    // terminal's identifier ("eid", else "tid") must be TerminalID, which an
    // empty TerminalID takes. Failures leave the driver not ready and go to
    // the diagnostic list.
    void Initialize() override;
    // Whether the driver is paired; the terminal is not asked.
    bool GetIsTerminalActive(const QString& aTerminalID) override;
    int DoPay() override;

    // A terminal address split at its last colon: the host (without the
    // brackets of an IPv6 address) and the port. Raises qv::Error for a port
    // that is not a whole number from 0 to 65535.
    static std::pair<QString, quint16> SplitAddress(const QString& address);
    // The answer's "rc" as a result code, with its text for a refusal.
    static std::pair<int, QString> ResultOfCode(const QString& rc);

private:
    void EnsureOpen();
    nlohmann::ordered_json TransactionRequest() const;
    int ReadAnswer(const nlohmann::ordered_json& answer);

    std::unique_ptr<PosTcpLink> FTCPClient;
};

// Registers TEDPS for provider number 7 (made with its terminal's address
// alone: no addresses, credentials, API key or company id).
void RegisterEdpsDriver(PosDriverRegistry& registry);

} // namespace qv
