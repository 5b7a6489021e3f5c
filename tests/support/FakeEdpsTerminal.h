#pragma once

#include "tests/support/RecordingUserPrompt.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>
#include <nlohmann/json.hpp>

namespace qv::test {

// A card terminal of provider 7 played on 127.0.0.1: plain TCP, single JSON
// messages without framing, a pairing answer and one scripted answer per
// transaction request. It runs on the test's own thread, in serve(), which
// the test's clock calls after every sleep of the code under test, so a
// driver that waits by sleeping finds the answer at its next look, and a
// wait that no answer ends passes at once:
//
//     test::FakeEdpsTerminal terminal;
//     auto served = terminal.servedAtSleeps(clock);
//     terminal.next(FakeEdpsTerminal::Answer::Split);
//     ... the terminal's address part is terminal.address()
//
// Each serve() sends at most one piece of a connection's answer, so an answer
// of several pieces reaches the driver over several looks.
class FakeEdpsTerminal {
public:
    enum class Pairing {
        Tid,      // {"tid": TerminalId}
        Eid,      // {"eid": TerminalId, "tid": another terminal}
        Other,    // {"tid": another terminal}
        Silent,   // no answer
        NotJson,  // a text that is not JSON
        Nameless, // neither "eid" nor "tid"
    };
    enum class Answer {
        Approve,     // "rc" "00" with the authorisation and the transaction
        NotEntered,  // "C1"
        Declined,    // "C2"
        Expired,     // "C3"
        Busy,        // "BZ"
        OtherCode,   // "05"
        Split,       // the approval in three pieces
        Silent,      // no answer at all
        NotJson,     // a text that is not JSON
        WithoutTxn,  // JSON without "txn"
        Oversized,   // a JSON text that grows past 64 KiB without ending
        Close,       // the connection closed instead of an answer
    };

    static constexpr const char* TerminalId = "EDPS-T1";
    static constexpr const char* TransactionId = "EDPS-TX-1";
    static constexpr const char* AuthId = "EA1234";

    explicit FakeEdpsTerminal(Pairing pairing = Pairing::Tid);
    ~FakeEdpsTerminal();
    FakeEdpsTerminal(const FakeEdpsTerminal&) = delete;
    FakeEdpsTerminal& operator=(const FakeEdpsTerminal&) = delete;

    // "127.0.0.1:<port>"
    QString address() const;
    void next(Answer answer);
    // The connection is closed once the pairing was answered.
    void dropAfterPairing() { m_dropAfterPairing = true; }
    // A message nobody asked for follows the pairing's answer.
    void chatterAfterPairing() { m_chatter = true; }
    // Closes every connection and refuses new ones.
    void stopListening();

    // Takes new connections, reads what arrived and sends what is due.
    void serve();
    // serve() after every sleep of the clock while the returned object lives.
    class Served {
    public:
        Served(FakeClock& clock, FakeEdpsTerminal& terminal);
        ~Served();
        Served(const Served&) = delete;
        Served& operator=(const Served&) = delete;

    private:
        FakeClock& m_clock;
    };
    [[nodiscard]] Served servedAtSleeps(FakeClock& clock) { return Served(clock, *this); }

    // The messages received, as they came over the wire, and their count of
    // connections.
    QList<QByteArray> received() const { return m_received; }
    QList<nlohmann::ordered_json> requests() const;
    int connections() const { return m_connections; }

private:
    struct Connection {
        int fd = -1;
        QByteArray in;
        QQueue<QByteArray> out;
        bool closeWhenSent = false;
    };
    void handle(Connection& c, const QByteArray& message);
    void closeConnection(Connection& c);

    Pairing m_pairing;
    int m_listener = -1;
    int m_port = 0;
    QList<Connection> m_open;
    QQueue<Answer> m_script;
    QList<QByteArray> m_received;
    int m_connections = 0;
    bool m_dropAfterPairing = false;
    bool m_chatter = false;
};

} // namespace qv::test
