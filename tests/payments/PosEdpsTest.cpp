#include "payments/TEDPS.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeEdpsTerminal.h"
#include "tests/support/FakeSmtpServer.h"

using namespace qv;
using namespace qv::test;

using json = nlohmann::ordered_json;
using Answer = FakeEdpsTerminal::Answer;
using Pairing = FakeEdpsTerminal::Pairing;

// Payments through the driver of provider 7, made by the factory from the
// terminal's rows (its address part "host:port"), against a terminal on
// 127.0.0.1 that answers whenever the driver sleeps between looks; every exchange
// logged through the payment data module into PosTrans. The six-minute wait
// for an answer passes through the test's clock at once.
class PosEdps : public PosDbTest {
protected:
    std::unique_ptr<TPOS> edpsDriver(const FakeEdpsTerminal& terminal)
    {
        configureProvider(7, QStringLiteral("https://unused.invalid"));
        const int posId = addTerminal(7, QStringLiteral("EDPS 1"), QLatin1String(FakeEdpsTerminal::TerminalId),
                                      QString(), terminal.address());
        return paymentDriver(posId, tokens);
    }

    PosTokenCache tokens;
};

// Sales and refunds of every answer: the result, the text, the transaction,
// the request on the wire and the logged exchange. Refusals, time-outs and
// errors are logged too, and none of them raises.
TEST_P(PosEdps, PaymentsOfEveryAnswer)
{
    struct Case {
        const char* name;
        int type;
        Answer answer;
        int result;
        QString description;
        bool approved;
        QString logged; // "json": the answer indented; otherwise how the logged answer starts
    } cases[] = {
        {"sale approved", 0, Answer::Approve, 0, "", true, "json"},
        {"refund approved", 1, Answer::Approve, 0, "", true, "json"},
        {"card not entered", 0, Answer::NotEntered, 1, "CARD_NOT_ENTERED", false, "json"},
        {"card declined", 0, Answer::Declined, 2, "CARD_DECLINED", false, "json"},
        {"card expired", 0, Answer::Expired, 3, "CARD_EXPIRED", false, "json"},
        {"terminal busy", 1, Answer::Busy, 4, "TERMINAL_BUSY", false, "json"},
        {"another code", 0, Answer::OtherCode, 6, "GENERIC_ERROR", false, "json"},
        {"answer split over three packets", 0, Answer::Split, 0, "", true, "json"},
        {"no answer within six minutes", 0, Answer::Silent, 1025, "Πέρας χρονικού ορίου αναμονής.", false,
         "Πέρας χρονικού ορίου αναμονής."},
        {"answer not JSON", 0, Answer::NotJson, -1024, "Not a valid JSON response.", false,
         "Not valid JSON: ERROR 17 TERMINAL LOCKED"},
        {"answer without its transaction", 0, Answer::WithoutTxn, -1024, PosReplyWithout.arg(QStringLiteral("txn")),
         false, PosReplyWithout.arg(QStringLiteral("txn")) + " {\"msgType\""},
        {"answer past 64 KiB", 0, Answer::Oversized, -1024, PosTcpLink::TooLong, false, PosTcpLink::TooLong},
        {"connection closed instead of an answer", 0, Answer::Close, -1024, PosTcpLink::Closed, false,
         PosTcpLink::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        FakeEdpsTerminal terminal;
        auto served = terminal.servedAtSleeps(clock);
        terminal.next(c.answer);
        std::unique_ptr<TPOS> pos = edpsDriver(terminal);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->ClassName(), QStringLiteral("TEDPS"));
        ASSERT_TRUE(pos->IsReady());
        ASSERT_TRUE(pos->IsTerminalActive(QString()));
        pos->setTransactionType(TPOS::GetPOSTransactionType(7, c.type));
        const QString session = clock.now().toString(QStringLiteral("HHmmsszzz"));
        const qint64 sleptBefore = clock.slept();

        const int result = pos->DoPay();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pos->ErrorDescription(), c.description);
        EXPECT_EQ(pos->TransactionID(), c.approved ? QLatin1String(FakeEdpsTerminal::TransactionId) : QString());
        EXPECT_EQ(pos->ExtraPOSData().AuthCode, c.approved ? QLatin1String(FakeEdpsTerminal::AuthId) : QString());
        EXPECT_EQ(pos->SessionID(), session);
        if (c.answer == Answer::Silent) {
            EXPECT_GE(clock.slept() - sleptBefore, TEDPS::AnswerWaitMs);
        }

        ASSERT_EQ(terminal.requests().size(), 2); // the pairing, then the payment
        const json sent = terminal.requests().at(1);
        EXPECT_EQ(sent.at("txnType"), c.type == 0 ? "1" : "2");
        EXPECT_EQ(sent.at("ecrRefNo"), session.toStdString());

        ASSERT_EQ(count(QStringLiteral("PosTrans")), 1);
        const DbRow log = row(QStringLiteral("SELECT * FROM PosTrans"));
        EXPECT_EQ(log.text("URL"), terminal.address());
        EXPECT_EQ(json::parse(log.text("Request").toStdString()), sent);
        EXPECT_EQ(log.text("TransID"), session);
        EXPECT_EQ(log.text("POSTerminalId"), QLatin1String(FakeEdpsTerminal::TerminalId));
        EXPECT_EQ(log.text("Signature"), QStringLiteral("H-SIGNATURE"));
        EXPECT_EQ(log.integer("ErrorID"), c.result);
        const QString response = log.text("Response");
        if (c.logged == QLatin1String("json"))
            EXPECT_TRUE(response.startsWith(QLatin1String("{\n    \"msgType\": \"TransactionResponse\"")))
                << response.toStdString();
        else
            EXPECT_TRUE(response.startsWith(c.logged)) << response.toStdString();
    }
}

// What a payment sends: compact JSON, every character outside printable
// ASCII written as a \u escape, the amounts in cents and the type plus one.
TEST_P(PosEdps, TransactionRequestOnTheWire)
{
    FakeEdpsTerminal terminal;
    auto served = terminal.servedAtSleeps(clock);
    std::unique_ptr<TPOS> pos = edpsDriver(terminal);
    ASSERT_TRUE(pos);
    pos->setaadeProviderSignatureData(QStringLiteral("Ταμείο;12.40\n"));
    pos->setInstalments(2);
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const QByteArray wire = terminal.received().at(1);
    const json expected = {
        {"msgType", "TransactionRequest"},
        {"ecrRefNo", pos->SessionID().toStdString()},
        {"txnType", "1"},
        {"amount", 1240},
        {"tipAmount", 50},
        {"installments", 2},
        {"cashier", "1234"},
        {"lpr", "T"},
        {"providerId", "2"},
        {"input", "Ταμείο;12.40\n"},
        {"signature", "SIGNATURE"},
    };
    EXPECT_EQ(wire.toStdString(), expected.dump(-1, ' ', true));
    EXPECT_TRUE(wire.contains("\\u03a4"));
    for (char byte : wire)
        EXPECT_TRUE(byte >= 32 && uchar(byte) < 128) << int(byte);
    EXPECT_EQ(terminal.received().at(0).toStdString(),
              json({{"msgType", "PairingRequest"}, {"isProvider", "2"}}).dump());
}

// The connection stays open from the pairing to the payment; one that the
// terminal dropped is opened again; one that cannot be opened twice fails
// the payment with a result, logged.
TEST_P(PosEdps, ConnectionOpenedAgain)
{
    FakeEdpsTerminal terminal;
    auto served = terminal.servedAtSleeps(clock);
    std::unique_ptr<TPOS> pos = edpsDriver(terminal);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_EQ(terminal.connections(), 1);

    FakeEdpsTerminal dropping;
    dropping.dropAfterPairing();
    auto servedToo = dropping.servedAtSleeps(clock);
    db().exec(QStringLiteral("DELETE FROM PosTerminals"));
    std::unique_ptr<TPOS> again = edpsDriver(dropping);
    ASSERT_TRUE(again->IsReady());
    dropping.serve(); // the pairing's connection closes
    EXPECT_EQ(again->DoPay(), PosResult::Approved);
    EXPECT_EQ(dropping.connections(), 2);

    dropping.stopListening();
    db().exec(QStringLiteral("DELETE FROM PosTrans"));
    EXPECT_EQ(again->DoPay(), PosResult::ExchangeError);
    EXPECT_TRUE(again->ErrorDescription().startsWith(QStringLiteral("Δεν ήταν δυνατή η σύνδεση με το POS")))
        << again->ErrorDescription().toStdString();
    EXPECT_EQ(row(QStringLiteral("SELECT ErrorID FROM PosTrans")).integer("ErrorID"), PosResult::ExchangeError);
}

// A message the terminal sent unasked is never taken for the answer.
TEST_P(PosEdps, UnaskedMessagesAreNotTheAnswer)
{
    FakeEdpsTerminal terminal;
    terminal.chatterAfterPairing();
    auto served = terminal.servedAtSleeps(clock);
    terminal.next(Answer::Declined);
    std::unique_ptr<TPOS> pos = edpsDriver(terminal);
    ASSERT_TRUE(pos && pos->IsReady());
    terminal.serve(); // the chatter arrives
    EXPECT_EQ(pos->DoPay(), 2);
    EXPECT_EQ(pos->ErrorDescription(), QStringLiteral("CARD_DECLINED"));
}

QV_INSTANTIATE_ENGINES(PosEdps);

// The driver made directly, without a database.
class EdpsPairing : public ::testing::Test {
protected:
    TPosDriverArgs argsFor(const QString& address, const QString& terminalId)
    {
        TPosDriverArgs a;
        a.aID = 7;
        a.aProviderID = 7;
        a.aaadeProviderID = QStringLiteral("2");
        a.aName = QStringLiteral("EDPS 1");
        a.aTerminalID = terminalId;
        a.aIDUrl = address;
        a.aLogSt = &diagnostics;
        return a;
    }

    TestHome home;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))};
    QStringList diagnostics;
};

// The pairing: the terminal's "eid", else its "tid", must be the terminal
// id, which an empty one takes; anything else leaves the driver not ready,
// and says why unless the terminal kept silent.
TEST_F(EdpsPairing, TerminalIdentity)
{
    struct Case {
        const char* name;
        Pairing pairing;
        QString terminalId;
        bool ready;
        QString terminalIdAfter;
        QString diagnostic; // how the line starts; empty: no line
    } cases[] = {
        {"tid taken by an empty terminal id", Pairing::Tid, "", true, "EDPS-T1", ""},
        {"tid of this terminal", Pairing::Tid, "EDPS-T1", true, "EDPS-T1", ""},
        {"tid of another terminal", Pairing::Other, "EDPS-T1", false, "EDPS-T1", ""},
        {"eid decides over tid", Pairing::Eid, "EDPS-T1", true, "EDPS-T1", ""},
        {"silent terminal", Pairing::Silent, "EDPS-T1", false, "EDPS-T1", ""},
        {"answer not JSON", Pairing::NotJson, "EDPS-T1", false, "EDPS-T1",
         "EDPS Initialize error: Not a valid JSON response."},
        {"answer without identifier", Pairing::Nameless, "EDPS-T1", false, "EDPS-T1",
         "EDPS Initialize error: " + PosReplyWithout.arg(QStringLiteral("tid"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        diagnostics.clear();
        FakeEdpsTerminal terminal(c.pairing);
        auto served = terminal.servedAtSleeps(clock);
        const qint64 sleptBefore = clock.slept();
        auto pos = TPOS::MyCreate<TEDPS>(argsFor(terminal.address(), c.terminalId));
        EXPECT_EQ(pos->IsReady(), c.ready);
        EXPECT_EQ(pos->IsTerminalActive(QStringLiteral("anything")), c.ready);
        EXPECT_EQ(pos->TerminalID(), c.terminalIdAfter);
        EXPECT_EQ(diagnostics.join(QLatin1Char('\n')), c.diagnostic);
        EXPECT_LE(clock.slept() - sleptBefore, TEDPS::PairingWaitMs + PosTcpLink::PollMs);
    }

    // Nothing listens there.
    diagnostics.clear();
    auto refused = TPOS::MyCreate<TEDPS>(argsFor(QStringLiteral("127.0.0.1:%1").arg(UnusedLocalPort()), "EDPS-T1"));
    EXPECT_FALSE(refused->IsReady());
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("EDPS Initialize error: Δεν ήταν δυνατή η σύνδεση")))
        << diagnostics[0].toStdString();
}

// A terminal address is split at its last colon; a port that is not a whole
// number makes no driver.
TEST(EdpsAddress, SplitAtTheLastColon)
{
    using Split = std::pair<QString, quint16>;
    EXPECT_EQ(TEDPS::SplitAddress(QStringLiteral("192.168.1.20:5000")), Split(QStringLiteral("192.168.1.20"), 5000));
    EXPECT_EQ(TEDPS::SplitAddress(QStringLiteral("fe80::1:5000")), Split(QStringLiteral("fe80::1"), 5000));
    EXPECT_EQ(TEDPS::SplitAddress(QStringLiteral("[::1]:6000")), Split(QStringLiteral("::1"), 6000));
    EXPECT_EQ(TEDPS::SplitAddress(QStringLiteral("7000")), Split(QString(), 7000));
    EXPECT_EQ(errorOf([] { TEDPS::SplitAddress(QStringLiteral("terminal:abc")); }),
              QStringLiteral("Το «abc» δεν είναι έγκυρος ακέραιος αριθμός."));
    EXPECT_FALSE(errorOf([] { TEDPS::SplitAddress(QStringLiteral("terminal:70000")); }).isEmpty());

    TestHome home;
    TPosDriverArgs args;
    args.aProviderID = 7;
    args.aIDUrl = QStringLiteral("192.168.1.20:port");
    EXPECT_THROW(StandardPosDrivers().createForProvider(args), Error);
}

// Where an answer ends: the first whole object or array, strings and their
// escapes read through.
TEST(EdpsAddress, WholeJsonLength)
{
    struct Case {
        QByteArray data;
        qsizetype length;
    } cases[] = {
        {"{\"a\":1}", 7},
        {"  {\"a\":1}  ", 9},
        {"{\"a\":\"}\"}", 9},
        {"{\"a\":\"\\\"}\"}", 11},
        {"{\"a\":[1,{\"b\":2}]}{\"c\":3}", 17},
        {"{\"a\":", 0},
        {"  ", 0},
        {"[1,2", 0},
        {"ERROR", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        EXPECT_EQ(PosTcpLink::WholeJsonLength(c.data), c.length);
    }
}
