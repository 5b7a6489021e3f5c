/*
 * Exercises the Viva payment driver against an in-process fake of the cloud service. In the
 * database-backed tests a provider row and a terminal row are written first, a driver is made from
 * them, and each DoPay starts a session, polls it for an outcome and logs the exchange. What the
 * driver reports is then compared with what the fake received, the PosTrans row and the snapshots.
 * Sessions queued on the fake are used up in order, so they must be queued before the payment they
 * belong to. A smaller fixture builds the driver straight from arguments to check the login and
 * the token cache, which drivers in one test share.
 */
#include "payments/TViva.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/FakeViva.h"

using namespace qv;
using namespace qv::test;

using json = nlohmann::ordered_json;
using VivaOutcome = FakeViva::Outcome;
using Start = FakeViva::Start;

// Payments through the driver of provider 4, made by the factory from the
// terminal's rows, against the fake cloud service; every exchange logged
// through the payment data module into PosTrans. The clock is the test's, so
// the polls of a session pass at once.
class PosViva : public PosDbTest {
protected:
    // Provider settings must be in the database before paymentDriver reads them, and the fake must
    // already exist because its base URL is stored there. Every call adds a new terminal. Callers
    // assert the returned pointer before using it.
    std::unique_ptr<TPOS> vivaDriver(FakeViva& viva)
    {
        configureProvider(4, viva.baseUrl(), QLatin1String(FakeViva::ClientId), QLatin1String(FakeViva::ClientSecret));
        db().exec(QStringLiteral("UPDATE POSProviders SET CompanyID = ? WHERE POSProviderId = 4"),
                  {QLatin1String(FakeViva::SourceCode)});
        // The terminal's API key and address part are not the provider's concern.
        const int posId = addTerminal(4, QStringLiteral("Viva 1"), QLatin1String(FakeViva::TerminalId),
                                      QStringLiteral("unused-key"), QStringLiteral("unused-path"));
        return paymentDriver(posId, tokens);
    }

    // Handed to the driver by vivaDriver. googletest builds a new fixture for each test, so no
    // token carries over from one test to the next.
    PosTokenCache tokens;
};

// Sales and refunds of every outcome: the result, the text, the transaction,
// the polls and the deletion of a session, the logged exchange and the
// snapshots.
TEST_P(PosViva, PaymentsOfEveryOutcome)
{
    const QString noMessage = PosReplyWithout.arg(QStringLiteral("message"));
    // One payment: the first fields set up the driver, session scripts the fake, and the rest is
    // what must come back.
    struct Case {
        const char* name;
        int transactionType;
        QString parentSession;
        bool preloaded;
        // Start reply, number of polls answered as still pending, final outcome and its message.
        FakeViva::Session session;
        // 0 is approved; 1 to 4 are outcomes told apart by the message, or by its absence. A
        // refused start gives the HTTP status as it is, 401 or 404, while a failing poll gives it
        // negated, -500. An outcome that cannot be parsed gives -1, and running out of time gives
        // 1025.
        int result;
        QString description;
        // True for canceled and declined payments too, since their outcome also yields an id. The
        // pre-loaded sale is approved yet has none, because it returns before any outcome is
        // known.
        bool paid; // the transaction id is taken
        const char* startPath;
        // Pending answers plus the one that settles it: 2 pending make 3 polls. A refused start
        // makes none, and the pre-loaded sale stops after its first poll although 5 are pending.
        int polls;
        // True just for the sessions given up when the time runs out.
        bool deleted;
    } cases[] = {
        {"sale approved after two polls", 0, "", false, {Start::Accept, 2, VivaOutcome::Approve, ""}, 0, "", true,
         "/transactions:sale", 3, false},
        {"sale canceled at the terminal", 0, "", false,
         {Start::Accept, 0, VivaOutcome::Decline, "Transaction canceled by user"}, 1, "Transaction canceled by user", true,
         "/transactions:sale", 1, false},
        {"terminal timed out", 0, "", false, {Start::Accept, 1, VivaOutcome::Decline, "Terminal timed out"}, 2,
         "Terminal timed out", true, "/transactions:sale", 2, false},
        {"declined", 0, "", false, {Start::Accept, 0, VivaOutcome::Decline, "Insufficient funds"}, 3, "Insufficient funds",
         true, "/transactions:sale", 1, false},
        {"declined without a message", 0, "", false, {Start::Accept, 0, VivaOutcome::NoMessage, ""}, 4, noMessage, true,
         "/transactions:sale", 1, false},
        {"outcome not JSON", 0, "", false, {Start::Accept, 0, VivaOutcome::NotJson, ""}, -1, "Not a valid JSON response.",
         false, "/transactions:sale", 1, false},
        {"session poll fails", 0, "", false, {Start::Accept, 1, VivaOutcome::ServerError, ""}, -500, "", false,
         "/transactions:sale", 2, false},
        {"no outcome in time", 0, "", false, {Start::Accept, 0, VivaOutcome::Never, ""}, 1025,
         "Πέρας χρονικού ορίου αναμονής.", false, "/transactions:sale", 5, true},
        {"start refused", 0, "", false, {Start::Unauthorised, 0, VivaOutcome::Approve, ""}, 401, "", false,
         "/transactions:sale", 0, false},
        {"pre-loaded sale accepted once its session exists", 0, "", true, {Start::Accept, 5, VivaOutcome::Approve, ""}, 0,
         "", false, "/transactions:sale", 1, false},
        {"refund of a payment", 1, "20240510101500111000042", false, {Start::Accept, 1, VivaOutcome::Approve, ""}, 0, "",
         true, "/transactions:refund", 2, false},
        {"refund without a payment, declined", 1, "", false,
         {Start::Accept, 0, VivaOutcome::Decline, "Terminal timed out"}, 2, "Terminal timed out", true,
         "/transactions:unreferenced-refund", 1, false},
        {"refund of an unknown session", 1, "UNKNOWN", false, {Start::NotFound, 0, VivaOutcome::Approve, ""}, 404,
         "The parent session was not found.", false, "/transactions:refund", 0, false},
        {"pre-loaded refund waits for the terminal", 1, "", true, {Start::Accept, 2, VivaOutcome::Approve, ""}, 0, "", true,
         "/transactions:unreferenced-refund", 3, false},
        {"refund with no outcome in time", 1, "", false, {Start::Accept, 0, VivaOutcome::Never, ""}, 1025,
         "Πέρας χρονικού ορίου αναμονής.", false, "/transactions:unreferenced-refund", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below expect exactly one PosTrans row, so what the previous case left must
        // go.
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        // A response snapshot left by an earlier case would break the check that a reply without
        // JSON writes none.
        clearSnapshots();
        FakeViva viva;
        viva.next(c.session);
        std::unique_ptr<TPOS> pos = vivaDriver(viva);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->ClassName(), QStringLiteral("TViva"));
        ASSERT_TRUE(pos->IsReady());
        // Set after the driver is made, because a login puts the wait at 300 seconds. The poll at
        // exactly 2 s is still followed by another, which is why the timed-out cases count five
        // polls and not four.
        pos->setWaitIntervalInSeconds(2); // polls at 0.5, 1, 1.5, 2 and 2.5 s
        pos->setTransactionType(TPOS::GetPOSTransactionType(4, c.transactionType));
        pos->setCorrelatedInitialTransactionID(c.parentSession);
        pos->setPreLoaded(c.preloaded);
        // The clock adds up its sleeps over all the cases, so each case compares the difference.
        const qint64 sleptBefore = clock.slept();

        const int result = pos->DoPay();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pos->ErrorDescription(), c.description);
        const QString transactionId = c.paid ? QLatin1String(FakeViva::TransactionId) : QString();
        EXPECT_EQ(pos->TransactionID(), transactionId);
        EXPECT_TRUE(pos->SessionID().startsWith(QLatin1String("12345678920240510")));
        EXPECT_EQ(viva.polls(pos->SessionID()), c.polls);
        // One interval is slept per poll, the first included: 3 polls take 1500 ms, and a refused
        // start sleeps not at all.
        EXPECT_EQ(clock.slept() - sleptBefore, qint64(c.polls) * TViva::PollIntervalMs);
        ASSERT_EQ(viva.deletions().size(), c.deleted ? 1 : 0);
        if (c.deleted) {
            // The match is exact, so cashRegisterId goes out empty; this test sets no register.
            EXPECT_EQ(viva.deletions().at(0).target,
                      QStringLiteral("/sessions/") + pos->SessionID() + QStringLiteral("?cashRegisterId="));
        }

        ASSERT_EQ(viva.starts().size(), 1);
        EXPECT_EQ(viva.starts().at(0).path, QLatin1String(c.startPath));
        // A payment leaves one row however often its session was polled.
        ASSERT_EQ(count(QStringLiteral("PosTrans")), 1);
        const DbRow log = row(QStringLiteral("SELECT * FROM PosTrans"));
        // The logged URL is that of the start request, not of the polls that follow it.
        EXPECT_EQ(log.text("URL"), viva.baseUrl() + QLatin1String(c.startPath));
        // Both sides are parsed, so the layout of the logged text does not matter.
        EXPECT_EQ(json::parse(log.text("Request").toStdString()), viva.starts().at(0).json());
        EXPECT_EQ(log.text("TransID"), pos->SessionID());
        EXPECT_EQ(log.text("POSTerminalId"), QLatin1String(FakeViva::TerminalId));
        // Not the value sent to the service: the request carries SIGNATURE as its
        // aadeProviderSignature.
        EXPECT_EQ(log.text("Signature"), QStringLiteral("H-SIGNATURE"));
        EXPECT_EQ(log.integer("ErrorID"), c.result);
        EXPECT_EQ(log.text("TransactionID"), transactionId);
        const bool refund = c.transactionType == 1;
        // The 404 counts as a JSON reply, as does the pre-loaded refund, which waits for its
        // outcome. The pre-loaded sale does not, though its result is 0.
        const bool jsonReply = c.result != 401 && c.result != -1 && c.result != -500 && c.result != 1025
                               && !(c.preloaded && !refund);
        // When there is no JSON, a sale's text has a colon after "Not valid JSON"; for refunds
        // only the common beginning is checked, and the timed-out refund is the one case that gets
        // there.
        const QString response = log.text("Response");
        if (jsonReply)
            EXPECT_TRUE(response.startsWith(QLatin1String("{\n    \""))) << response.toStdString(); // indented
        else
            EXPECT_TRUE(response.startsWith(refund ? QLatin1String("Not valid JSON") : QLatin1String("Not valid JSON: ")))
                << response.toStdString();

        // Refunds have snapshots of their own: vivapos_refrequest.txt beside the sale's
        // vivapos_request.txt.
        const QString prefix = refund ? QStringLiteral("vivapos_ref") : QStringLiteral("vivapos_");
        EXPECT_EQ(json::parse(snapshot(prefix + QStringLiteral("request.txt")).toStdString()), viva.starts().at(0).json());
        const QByteArray formatted = snapshot(prefix + QStringLiteral("response.txt"));
        EXPECT_EQ(!formatted.isEmpty(), jsonReply);
        if (!formatted.isEmpty()) {
            EXPECT_TRUE(formatted.startsWith("\xEF\xBB\xBF{")); // with a byte-order mark
        }
    }
}

// What a sale and a refund send, member by member in their order.
TEST_P(PosViva, SaleAndRefundRequests)
{
    // No session is queued, so the fake answers with its default, an approval. One driver makes
    // all four payments, and starts() 0 to 3 are their requests in order.
    FakeViva viva;
    std::unique_ptr<TPOS> pos = vivaDriver(viva);
    ASSERT_TRUE(pos);
    pos->setCashRegisterID(QStringLiteral("ΤΑΜΕΙΟ-1"));
    pos->setInstalments(3);
    pos->setPaymentType(1);
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    // Built after DoPay because it needs that payment's session id. The ordered json type keeps
    // members as written, so comparing the dumps checks their order as well as their values.
    const json sale = {
        {"sessionId", pos->SessionID().toStdString()},
        {"terminalId", FakeViva::TerminalId},
        {"cashRegisterId", "ΤΑΜΕΙΟ-1"},
        {"aadeProviderId", "2"},
        {"amount", 1240},
        {"tipAmount", 50},
        {"maxInstalments", 3},
        {"currencyCode", "978"},
        {"merchantReference", "some-reference"},
        {"paymentMethod", "IRIS"},
        {"aadeProviderSignatureData", "data"},
        {"aadeProviderSignature", "SIGNATURE"},
        {"aadePreloaded", false},
    };
    EXPECT_EQ(viva.starts().at(0).json().dump(), sale.dump());
    EXPECT_EQ(viva.starts().at(0).header("Authorization"), "Bearer viva-token-1");
    EXPECT_EQ(viva.starts().at(0).header("Content-Type"), "application/json");

    pos->setPaymentType(0);
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_EQ(viva.starts().at(1).json().at("paymentMethod"), "CardPresent");
    pos->setPaymentType(2); // neither card nor IRIS: not sent
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_FALSE(viva.starts().at(2).json().contains("paymentMethod"));

    // The other settings stay from the sales, yet the refund body has no tip, instalments or
    // payment method, and RefundCashRegisterId takes the place of the register set above.
    pos->setTransactionType(1);
    pos->setCorrelatedInitialTransactionID(QStringLiteral("20240510101500111000042"));
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const json refund = {
        {"sessionId", pos->SessionID().toStdString()},
        {"terminalId", FakeViva::TerminalId},
        {"cashRegisterId", TViva::RefundCashRegisterId.toStdString()},
        {"aadeProviderId", "2"},
        {"aadeProviderSignatureData", "data"},
        {"aadeProviderSignature", "SIGNATURE"},
        {"amount", 1240},
        {"parentSessionId", "20240510101500111000042"},
        {"aadePreloaded", false},
        {"currencyCode", "978"},
        {"merchantReference", "some-reference"},
    };
    EXPECT_EQ(viva.starts().at(3).json().dump(), refund.dump());
    // Four payments on one login: the driver keeps using its token.
    EXPECT_EQ(viva.logins(), 1);
}

// The receipt details of an approved sale: a card, or IRIS as the terminal
// reports it (type 60, bank NET_IRIS) so the payment window can correct the
// payment type.
TEST_P(PosViva, ApprovedReceiptDetails)
{
    FakeViva viva;
    // Each DoPay takes one queued session, the card first and IRIS second.
    viva.next({Start::Accept, 0, VivaOutcome::Approve, ""});
    viva.next({Start::Accept, 0, VivaOutcome::ApproveIris, ""});
    std::unique_ptr<TPOS> pos = vivaDriver(viva);
    ASSERT_TRUE(pos);
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    // The card's details are checked before the second payment; after it they are fetched again
    // from the driver.
    const TExtraPOSData& card = pos->ExtraPOSData();
    EXPECT_EQ(card.AuthCode, QStringLiteral("246810"));
    EXPECT_EQ(card.CardType, QStringLiteral("VISA"));
    EXPECT_EQ(card.CardNumber, QStringLiteral("411111******1111"));
    EXPECT_EQ(card.DateTime, QStringLiteral("2024-05-10T10:20:41.113Z"));
    EXPECT_EQ(card.AmountSt, QStringLiteral("1240"));
    EXPECT_EQ(card.TipAmountSt, QStringLiteral("50"));
    EXPECT_EQ(card.VivaTransactionTypeId, 5);
    EXPECT_TRUE(card.VivaBankId.isEmpty());

    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_EQ(pos->ExtraPOSData().VivaTransactionTypeId, 60);
    EXPECT_EQ(pos->ExtraPOSData().VivaBankId, QStringLiteral("NET_IRIS"));
}

// The merchant's devices, the session of a pre-loaded payment read as an
// intent, and whether it was paid.
TEST_P(PosViva, DevicesAndIntents)
{
    FakeViva viva;
    // The two pending answers are spent one by one: the first on the poll inside the pre-loaded
    // DoPay, the second on the first GetIntentList, which reports 202. The second GetIntentList
    // then finds the approval and reports 200.
    viva.next({Start::Accept, 2, VivaOutcome::Approve, ""});
    std::unique_ptr<TPOS> pos = vivaDriver(viva);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->ActiveTerminalsList(), QStringList({"16000001", "16000002"}));
    EXPECT_TRUE(pos->IsTerminalActive(QLatin1String(FakeViva::TerminalId)));
    EXPECT_FALSE(pos->IsTerminalActive(QStringLiteral("16000003")));
    // The device search filters by source code, which the driver has from the provider's
    // CompanyID.
    EXPECT_EQ(viva.peer().last().json().dump(), json({{"statusId", 1}, {"sourceCode", FakeViva::SourceCode}}).dump());

    pos->setPreLoaded(true);
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const QString session = pos->SessionID();
    // Removes the row DoPay logged, so that the first row read at the end belongs to the first
    // GetIntentList.
    db().exec(QStringLiteral("DELETE FROM PosTrans"));
    std::optional<json> waiting = pos->GetIntentList(session);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->dump(), json({{"IntentListStatusCode", 202}}).dump());
    QString transactionId = QStringLiteral("unchanged");
    // 2 means not paid yet and leaves the caller's transaction id untouched; 1, below, means paid
    // and fills it in.
    EXPECT_EQ(pos->ProceedPreloadedPayment(*waiting, transactionId), 2);
    EXPECT_EQ(transactionId, QStringLiteral("unchanged"));

    std::optional<json> paid = pos->GetIntentList(session);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->at("IntentListStatusCode"), 200);
    EXPECT_EQ(pos->ProceedPreloadedPayment(*paid, transactionId), 1);
    EXPECT_EQ(transactionId, QLatin1String(FakeViva::TransactionId));
    // An unknown session gives an empty optional instead of a status, but the look is still logged
    // and makes the third row counted below.
    EXPECT_FALSE(pos->GetIntentList(QStringLiteral("no-such-session")));

    // Each look is logged with its status.
    EXPECT_EQ(count(QStringLiteral("PosTrans"), QStringLiteral("Request = 'GetIntentList'")), 3);
    EXPECT_EQ(row(QStringLiteral("SELECT ErrorID FROM PosTrans ORDER BY POSTransID")).integer("ErrorID"), 202);
}

// TEST_P bodies run only for an instantiated suite. The login tests below use TEST_F and need no
// such line.
QV_INSTANTIATE_ENGINES(PosViva);

// The driver made directly, without a database.
class VivaLogin : public ::testing::Test {
protected:
    // The login URL is separate from the base URL, so a test can break one and keep the other. The
    // cache is passed as a pointer to the fixture's own, which has to outlive the driver.
    TPosDriverArgs argsFor(const FakeViva& viva, const QString& secret = QLatin1String(FakeViva::ClientSecret))
    {
        TPosDriverArgs a;
        a.aID = 4;
        a.aProviderID = 4;
        a.aBaseURL = viva.baseUrl();
        a.aAuthURL = viva.authUrl();
        a.aUserName = QLatin1String(FakeViva::ClientId);
        a.aPass = secret;
        a.aCompanyID = QLatin1String(FakeViva::SourceCode);
        a.aName = QStringLiteral("Viva 1");
        a.aTerminalID = QLatin1String(FakeViva::TerminalId);
        a.tokenCache = &tokens;
        return a;
    }

    TestHome home;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))};
    // Shared by the drivers a test makes one after another, so a later one can start on an earlier
    // one's token.
    PosTokenCache tokens;
};

// The token is kept ten minutes less than the provider announces; a login
// sets the longest wait for an outcome to 300 seconds; a refused login
// leaves the driver not ready and says so; a provider that cannot be reached
// fails the driver's making.
TEST_F(VivaLogin, TokenLifetimeAndRefusals)
{
    FakeViva viva;
    auto first = TPOS::MyCreate<TViva>(argsFor(viva));
    EXPECT_TRUE(first->IsReady());
    EXPECT_EQ(first->WaitIntervalInSeconds(), 300);
    // Moves to the exact end of the kept time, the announced lifetime less 600 seconds. The token
    // is still good at that moment, so the second driver adds no login; one second later the third
    // has to log in again.
    clock.advanceMs((FakeViva::TokenLifetimeSecs - 600) * 1000LL);
    EXPECT_TRUE(TPOS::MyCreate<TViva>(argsFor(viva))->IsReady());
    EXPECT_EQ(viva.logins(), 1);
    clock.advanceMs(1000);
    EXPECT_TRUE(TPOS::MyCreate<TViva>(argsFor(viva))->IsReady());
    EXPECT_EQ(viva.logins(), 2);

    // Without a cached token the driver with the wrong secret must really log in.
    tokens.clear();
    QStringList diagnostics;
    TPosDriverArgs wrong = argsFor(viva, QStringLiteral("wrong"));
    wrong.aLogSt = &diagnostics;
    EXPECT_FALSE(TPOS::MyCreate<TViva>(wrong)->IsReady());
    // The comparison is exact, leading spaces included, and the refusal adds a single line.
    EXPECT_EQ(diagnostics, QStringList({"       Viva [ Viva 1 ] Initialization Response.StatusCode: 401"}));

    TPosDriverArgs unreachable = argsFor(viva);
    // Only the login address changes, to a local port where no server is expected. Getting no HTTP
    // reply at all throws, whereas the 401 above still returned a driver.
    unreachable.aAuthURL = QStringLiteral("https://127.0.0.1:1/auth/login");
    EXPECT_THROW(TPOS::MyCreate<TViva>(unreachable), HttpTransportError);
}
