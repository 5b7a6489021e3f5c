#include "payments/PosDriverFamilies.h"
#include "payments/PosSecrets.h"
#include "payments/TMellonGroup.h"
#include "shell/net/ServiceEndpoints.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/FakeCloudTerminal.h"

using namespace qv;
using namespace qv::test;

using TerminalOutcome = FakeCloudTerminal::Outcome;
using Api = FakeCloudTerminal::Api;
using json = nlohmann::ordered_json;

// Payments through the drivers of the cloud terminal group and the EDPS
// middleware, made by the factory from the terminal's rows as the payment
// window makes them, against the fake provider; every exchange logged
// through the payment data module into PosTrans.
class PosExchange : public PosDbTest {
protected:
    // The provider number's terminal on a fake of its dialect, made by the factory.
    std::unique_ptr<TPOS> driverFor(int providerId, FakeCloudTerminal& service)
    {
        configureProvider(providerId, service.baseUrl(), QLatin1String(FakeCloudTerminal::User),
                          QLatin1String(FakeCloudTerminal::Password));
        const int posId = addTerminal(providerId, QStringLiteral("Ταμείο 1"), QLatin1String(FakeCloudTerminal::TerminalId),
                                      QLatin1String(FakeCloudTerminal::ApiKey),
                                      QLatin1String(FakeCloudTerminal::TerminalPath));
        return paymentDriver(posId, tokens);
    }

    PosTokenCache tokens;
};

// Each driver the factory makes for a provider number (TMellon 1, TePay 2,
// TNexiAlternative 8, TEDPSMiddleware 10) through a sale, a refund, a decline,
// a busy terminal and a reply that never comes, then the outcomes that need
// only one driver: the result, the text, the transaction, the logged exchange
// and the snapshots.
TEST_P(PosExchange, PaymentsOfEveryOutcome)
{
    const QString declined = TMellonGroup::RefusalText(2);
    struct Case {
        QString name;
        int provider;
        TerminalOutcome outcome;
        int result;
        QString description;   // "*": the transport error's own text
        QString transactionId; // and the logged one; empty: NULL
        int type = 0;          // the program's transaction type: 0 sale, 1 refund
    };
    std::vector<Case> cases;
    for (int provider : {1, 2, 8, 10}) {
        const QString driver = QStringLiteral("provider %1: ").arg(provider);
        cases.push_back({driver + QStringLiteral("sale approved"), provider, TerminalOutcome::Approve, 0, "", "TX-1"});
        cases.push_back({driver + QStringLiteral("refund approved"), provider, TerminalOutcome::Approve, 0, "", "TX-1", 1});
        cases.push_back({driver + QStringLiteral("declined"), provider, TerminalOutcome::Decline, 1, declined, ""});
        cases.push_back({driver + QStringLiteral("busy terminal"), provider, TerminalOutcome::Busy, 5,
                         TMellonGroup::RefusalText(6), ""});
        cases.push_back({driver + QStringLiteral("no answer in time"), provider, TerminalOutcome::NoAnswer, -1024, "*", ""});
    }
    cases.insert(cases.end(), {
        {"sale approved without the transaction's details", 2, TerminalOutcome::ApproveBare, 0, "", "TX-2"},
        {"cancelled at the terminal", 5, TerminalOutcome::CancelledAtPos, 2, TMellonGroup::RefusalText(3), ""},
        {"unknown outcome", 6, TerminalOutcome::Unknown, 4, TMellonGroup::RefusalText(5), ""},
        {"a result no table places", 1, TerminalOutcome::UnplacedResult, 200, "", ""},
        {"reply not JSON", 3, TerminalOutcome::NotJson, -1, "Not a valid JSON response.", ""},
        {"server error", 1, TerminalOutcome::ServerError, 500, "Internal Server Error", ""},
        {"middleware cancelled at the terminal", 10, TerminalOutcome::CancelledAtPos, 2, TMellonGroup::RefusalText(3), ""},
        {"middleware reply not JSON", 10, TerminalOutcome::NotJson, -1, "Not a valid JSON response.", ""},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        clearSnapshots();
        const bool middleware = c.provider == 10;
        FakeCloudTerminal service(middleware ? Api::Middleware : Api::MellonGroup);
        service.next(c.outcome);
        std::unique_ptr<TPOS> pos = driverFor(c.provider, service);
        ASSERT_TRUE(pos);
        ASSERT_TRUE(pos->IsReady());
        pos->setTransactionType(TPOS::GetPOSTransactionType(c.provider, c.type));
        pos->setCorrelatedInitialTransactionID(QStringLiteral("INIT-0"));

        const int result = pos->DoPay();
        EXPECT_EQ(result, c.result);
        ExpectErrorDescription(*pos, c.description);
        EXPECT_EQ(pos->TransactionID(), c.transactionId);
        EXPECT_EQ(pos->SessionID(), QStringLiteral("12345678920240510102030400000000"));

        ASSERT_EQ(count(QStringLiteral("PosTrans")), 1);
        const DbRow log = row(QStringLiteral("SELECT * FROM PosTrans"));
        EXPECT_TRUE(log.text("URL").endsWith(middleware ? QLatin1String("/terminal/term-77/txninit")
                                                        : QLatin1String("/terminal/term-77/txninit/")));
        EXPECT_EQ(log.text("TransID"), pos->SessionID());
        EXPECT_EQ(log.text("POSTerminalId"), QStringLiteral("T-77"));
        EXPECT_EQ(log.text("POSTempUID"), QStringLiteral("TMP-UID-1"));
        EXPECT_EQ(log.text("Signature"), QStringLiteral("H-SIGNATURE"));
        EXPECT_EQ(log.integer("ErrorID"), c.result);
        EXPECT_EQ(log.text("TransactionID"), c.transactionId);
        EXPECT_DOUBLE_EQ(log.number("TipAmount"), 0.5);
        const QList<FakeRequest> starts = service.starts();
        ASSERT_EQ(starts.size(), 1);
        const json start = starts[0].json();
        EXPECT_EQ(json::parse(log.text("Request").toStdString()), start);
        EXPECT_EQ(start.at("TxnType"), c.type); // the provider's code is the program's for these two
        EXPECT_EQ(start.contains("InitialTransaction"), c.type == 1); // the payment refunded
        const QString response = log.text("Response");
        switch (c.outcome) {
        case TerminalOutcome::NotJson:
            EXPECT_TRUE(response.startsWith(QLatin1String("Not valid JSON: <html>")));
            break;
        case TerminalOutcome::ServerError:
            EXPECT_EQ(response, QStringLiteral("Not valid JSON: Internal Server Error"));
            break;
        case TerminalOutcome::NoAnswer:
            EXPECT_TRUE(response.startsWith(pos->ErrorDescription()));
            break;
        default:
            EXPECT_TRUE(response.startsWith(QLatin1String("{\n    \""))); // the reply, indented
        }

        // The Nexi alternative keeps no snapshots.
        const bool snapshots = c.provider != 8;
        const QString prefix = middleware ? QStringLiteral("edpsmiddleware") : QStringLiteral("mellongroup");
        EXPECT_EQ(!snapshot(prefix + QStringLiteral("_request.txt")).isEmpty(), snapshots);
        const QByteArray raw = snapshot(middleware ? QStringLiteral("EDPSMiddleware.txt") : QStringLiteral("mellonRawResponse.txt"));
        EXPECT_EQ(!raw.isEmpty(), snapshots && c.outcome != TerminalOutcome::NoAnswer);
        const QByteArray formatted =
            snapshot(middleware ? QStringLiteral("edpsmiddleware_response.txt") : QStringLiteral("mellonpos_response.txt"));
        const bool jsonReply = c.outcome != TerminalOutcome::NotJson && c.outcome != TerminalOutcome::ServerError
                               && c.outcome != TerminalOutcome::NoAnswer;
        EXPECT_EQ(!formatted.isEmpty(), snapshots && jsonReply);
        if (!formatted.isEmpty()) {
            EXPECT_TRUE(formatted.startsWith("\xEF\xBB\xBF{")); // with a byte-order mark
        }
    }
}

// An approved outcome's receipt details; the middleware also takes the
// payment type the customer actually used.
TEST_P(PosExchange, ApprovedReceiptDetails)
{
    for (int provider : {1, 10}) {
        SCOPED_TRACE(provider);
        for (const char* table : {"PosTerminals", "PosTrans", "ProviderTrans"})
            db().execRaw(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        FakeCloudTerminal service(provider == 10 ? Api::Middleware : Api::MellonGroup);
        std::unique_ptr<TPOS> pos = driverFor(provider, service);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->DoPay(), PosResult::Approved);
        const TExtraPOSData& x = pos->ExtraPOSData();
        EXPECT_EQ(pos->UniqueIdentifierID(), QStringLiteral("intent-1"));
        EXPECT_EQ(pos->InitialTransactionID(), QStringLiteral("INIT-1"));
        EXPECT_EQ(pos->RRN(), QLatin1String(FakeCloudTerminal::Rrn));
        EXPECT_EQ(x.Status, 3);
        EXPECT_EQ(x.Result, 1);
        EXPECT_EQ(x.DateTime, QStringLiteral("2024-05-10T10:20:40"));
        EXPECT_EQ(x.AuthCode, QStringLiteral("A1B2C3"));
        EXPECT_EQ(x.BatchNumber, QStringLiteral("7"));
        EXPECT_EQ(x.CardNumber, QStringLiteral("4111********1111"));
        EXPECT_EQ(x.AmountSt, QStringLiteral("12.40"));
        EXPECT_EQ(x.TipAmountSt, QStringLiteral("0.50"));
        EXPECT_EQ(x.MellonPaymentType, 1);
        EXPECT_EQ(pos->PaymentType(), provider == 10 ? 1 : 0);

        // The receipt's printout finds the terminal's data of the payment
        // through the signing exchange of the same temporary uid and signature.
        dm->WriteProviderRequestToDB(provider, QStringLiteral("https://provider/sign"), QStringLiteral("REQ-1"),
                                     QStringLiteral("{}"));
        dm->UpdateProviderResponseToDB(provider, QStringLiteral("REQ-1"), QStringLiteral("TMP-UID-1"),
                                       QStringLiteral("H-SIGNATURE"));
        const QList<TXtraPOSFields> extra = dm->XtraPOSFields(QStringLiteral("REQ-1"), QStringLiteral("TMP-UID-1"));
        ASSERT_EQ(extra.size(), 1);
        EXPECT_EQ(extra[0].TransactionId, QStringLiteral("TX-1"));
        EXPECT_EQ(extra[0].POSTerminalId, QStringLiteral("T-77"));
        EXPECT_DOUBLE_EQ(extra[0].TipAmount, 0.5);
        EXPECT_EQ(extra[0].nspCode, QStringLiteral("NSP1"));
        EXPECT_EQ(extra[0].Signature, QStringLiteral("H-SIGNATURE"));
    }
}

// What each dialect sends to start a payment: the group's full request, a
// refund's initial transaction, the Nexi alternative's provider data and the
// middleware's shorter request.
TEST_P(PosExchange, StartRequests)
{
    FakeCloudTerminal group(Api::MellonGroup);
    std::unique_ptr<TPOS> pos = driverFor(1, group);
    ASSERT_TRUE(pos);
    pos->setCorrelatedInitialTransactionID(QStringLiteral("12345"));
    pos->setInstalments(3);
    pos->DoPay();
    const json sale = group.starts().at(0).json();
    const json expected = {
        {"TxnType", 0},
        {"Amount", 1240},
        {"TipAmount", 50},
        {"CurrencyCode", 978},
        {"CustomerReference", pos->SessionID().toStdString()},
        {"Instalments", 3},
        {"Timeout", 180},
        {"CustomerPhone", nullptr},
        {"CustomerEmail", nullptr},
        {"PaymentType", 0},
        {"ProviderData",
         {{"ProviderId", "2"},
          {"Uid", "TMP-UID-1"},
          {"SignatureTimestamp", "2024-05-10T10:20:31"},
          {"NetAmount", 1000},
          {"VatAmount", 240},
          {"TotalAmount", 1240},
          {"Signature", "SIGNATURE"}}},
    };
    EXPECT_EQ(sale.dump(), expected.dump()); // members in this order, no MARK while there is none

    pos->setTransactionType(1);
    pos->setMark(QStringLiteral("400001234567"));
    pos->setCustomerPhone(QStringLiteral("6900000000"));
    pos->setPaymentType(7); // neither card nor IRIS: not sent
    pos->DoPay();
    const json refund = group.starts().at(1).json();
    EXPECT_EQ(refund.at("InitialTransaction"), "12345");
    EXPECT_EQ(refund.at("CustomerPhone"), "6900000000");
    EXPECT_EQ(refund.at("ProviderData").at("Mark"), "400001234567");
    EXPECT_FALSE(refund.contains("PaymentType"));
    EXPECT_EQ(group.peer().last().header("Accept"), "*/*");
    EXPECT_EQ(group.peer().last().header("Content-Type"), "application/json");
    EXPECT_EQ(group.peer().last().header("X-Api-Key"), FakeCloudTerminal::ApiKey);

    db().exec(QStringLiteral("DELETE FROM PosTerminals"));
    FakeCloudTerminal nexi(Api::MellonGroup);
    std::unique_ptr<TPOS> alternative = driverFor(8, nexi);
    ASSERT_TRUE(alternative);
    alternative->setMark(QStringLiteral("400001234567"));
    alternative->DoPay();
    const json n = nexi.starts().at(0).json();
    EXPECT_FALSE(n.contains("CustomerPhone"));
    EXPECT_EQ(n.at("ProviderData").dump(),
              json({{"Uid", "TMP-UID-1"}, {"SignatureTimestamp", "2024-05-10T10:20:31"}, {"Amount", 1240},
                    {"NetAmount", 1000}, {"VatAmount", 240}, {"TotalAmount", 1240}, {"ProviderId", 2},
                    {"Signature", "SIGNATURE"}, {"TID", "T-77"}})
                  .dump());
    // An e-invoicing provider id that is not a number cannot be sent: the
    // payment fails with a result, so the caller cancels the signature.
    db().exec(QStringLiteral("DELETE FROM PosTerminals"));
    configureProvider(8, nexi.baseUrl(), QLatin1String(FakeCloudTerminal::User), QLatin1String(FakeCloudTerminal::Password));
    db().exec(QStringLiteral("UPDATE POSProviders SET ProviderID = 'X2' WHERE POSProviderId = 8"));
    const int posId = addTerminal(8, QStringLiteral("Ταμείο 2"), QLatin1String(FakeCloudTerminal::TerminalId),
                                  QLatin1String(FakeCloudTerminal::ApiKey), QLatin1String(FakeCloudTerminal::TerminalPath));
    std::unique_ptr<TCustomPOS> bad = PosDriverFactory(db(), StandardPosDrivers(), tokens).CreateForTerminal(posId);
    EXPECT_EQ(dynamic_cast<TPOS&>(*bad).DoPay(), PosResult::ExchangeError);
    EXPECT_EQ(bad->ErrorDescription(), QStringLiteral("Το «X2» δεν είναι έγκυρος ακέραιος αριθμός."));
    EXPECT_EQ(nexi.starts().size(), 1);

    db().exec(QStringLiteral("DELETE FROM PosTerminals"));
    FakeCloudTerminal middleware(Api::Middleware);
    std::unique_ptr<TPOS> edps = driverFor(10, middleware);
    ASSERT_TRUE(edps);
    edps->DoPay();
    const json m = middleware.starts().at(0).json();
    EXPECT_FALSE(m.contains("CustomerPhone"));
    EXPECT_FALSE(m.contains("PaymentType"));
    EXPECT_EQ(m.at("Timeout"), 180);
}

// Pre-loaded payments: registered at once, or found registered after the
// request timed out; lost otherwise. The middleware asks for a minute at the
// terminal and names the registration with its own status.
TEST_P(PosExchange, PreloadedPayments)
{
    struct Case {
        const char* name;
        int provider;
        TerminalOutcome outcome;
        int result;
        QString transactionId;
    } cases[] = {
        {"registered", 1, TerminalOutcome::PreloadRegistered, 0, "intent-1"},
        {"timed out, found registered", 1, TerminalOutcome::PreloadTimesOut, 0, ""},
        {"timed out, not registered", 1, TerminalOutcome::PreloadLost, -2048, ""},
        {"middleware registered", 10, TerminalOutcome::PreloadRegistered, 0, "intent-1"},
        {"middleware timed out, found registered", 10, TerminalOutcome::PreloadTimesOut, 0, ""},
        {"middleware timed out, not registered", 10, TerminalOutcome::PreloadLost, -2048, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        FakeCloudTerminal service(c.provider == 10 ? Api::Middleware : Api::MellonGroup);
        service.next(c.outcome);
        std::unique_ptr<TPOS> pos = driverFor(c.provider, service);
        ASSERT_TRUE(pos);
        dynamic_cast<TMellonGroup&>(*pos).setPreloadReplyTimeOut(test::ClientGuardMs);
        pos->setPreLoaded(true);
        EXPECT_EQ(pos->DoPay(), c.result);
        EXPECT_EQ(pos->TransactionID(), c.transactionId);
        EXPECT_EQ(pos->ResponseTimeOut(), 240000); // restored
        const json start = service.starts().at(0).json();
        EXPECT_EQ(start.at("Timeout"), c.provider == 10 ? 60 : 10);
        EXPECT_EQ(start.at("PreloadTransaction"), true);
        EXPECT_EQ(start.at("PreloadExpiration"), 180);
        if (c.result == PosResult::PreloadNotRegistered) {
            EXPECT_FALSE(pos->ErrorDescription().isEmpty());
        }
        // The start is logged and, after a time-out, the look at the
        // intents; the last row logged ends with the result.
        EXPECT_EQ(count(QStringLiteral("PosTrans")), c.outcome == TerminalOutcome::PreloadRegistered ? 1 : 2);
        EXPECT_TRUE(row(QStringLiteral("SELECT * FROM PosTrans ORDER BY POSTransID")).text("URL").contains(
            QLatin1String("/txninit")));
        EXPECT_EQ(row(QStringLiteral("SELECT ErrorID FROM PosTrans ORDER BY POSTransID DESC LIMIT 1")).integer("ErrorID"),
                  c.result);
    }
}

// A void, through each driver: under way and confirmed by the transaction
// list, done at once, refused, or never confirmed within the wait. The group
// looks for the void's RRN; the middleware reads the whole list, so another
// transaction in the books keeps its void unconfirmed. The clock is the
// test's, so no test waits.
TEST_P(PosExchange, Voids)
{
    using Void = FakeCloudTerminal::VoidOutcome;
    struct Case {
        QString name;
        int provider;
        Void outcome;
        int result;
        QString description;
        int looks;
    };
    const QString timedOut = QStringLiteral("Πέρας χρονικού ορίου αναμονής.");
    std::vector<Case> cases;
    for (int provider : {1, 2, 8, 10}) {
        const QString driver = QStringLiteral("provider %1: ").arg(provider);
        cases.push_back({driver + QStringLiteral("confirmed"), provider, Void::Confirmed, 0, "", 3});
        cases.push_back({driver + QStringLiteral("completed at once"), provider, Void::Completed, 2,
                         TMellonGroup::RefusalText(3), 0});
        cases.push_back({driver + QStringLiteral("refused"), provider, Void::Refused, -1,
                         "ERROR - The cancel transaction has failed to complete.", 0});
        cases.push_back({driver + QStringLiteral("never confirmed"), provider, Void::NeverConfirmed, 1025, timedOut, 9});
    }
    cases.push_back({"another transaction in the books", 1, Void::ConfirmedBesideAnother, 0, "", 3});
    cases.push_back({"middleware, another transaction in the books", 10, Void::ConfirmedBesideAnother, 1025, timedOut, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        const bool middleware = c.provider == 10;
        FakeCloudTerminal service(middleware ? Api::Middleware : Api::MellonGroup);
        service.setVoidOutcome(c.outcome);
        std::unique_ptr<TPOS> pos = driverFor(c.provider, service);
        ASSERT_TRUE(pos);
        pos->setWaitIntervalInSeconds(10);
        const qint64 sleptBefore = clock.slept();
        EXPECT_EQ(pos->DoCancel(1, QStringLiteral("TX-1")), c.result);
        EXPECT_EQ(pos->ErrorDescription(), c.description);
        EXPECT_EQ(service.transactionLooks(), c.looks);
        if (c.looks > 0) {
            EXPECT_GE(clock.slept() - sleptBefore, 3000);
            EXPECT_EQ(service.peer().last().target, middleware ? QStringLiteral("/transaction/")
                                                               : QStringLiteral("/transaction/?RRN=") + QLatin1String(FakeCloudTerminal::Rrn));
        }
        ASSERT_EQ(service.voids().size(), 1);
        const json body = service.voids().at(0).json();
        EXPECT_EQ(body.dump(), json({{"OriginalIdentifierType", 1}, {"OriginalIdentifier", "TX-1"}, {"Timeout", 180},
                                     {"CustomerPhone", nullptr}, {"CustomerEmail", nullptr}})
                                   .dump());
        EXPECT_EQ(pos->RRN(), QLatin1String(FakeCloudTerminal::Rrn));
        // The void is logged with its reply; every look at the transaction
        // list too. The last row logged ends with the result, except for a
        // refused void, whose row keeps the raw reply and its status.
        const DbRow voidLog = row(QStringLiteral("SELECT * FROM PosTrans ORDER BY POSTransID LIMIT 1"));
        EXPECT_TRUE(voidLog.text("URL").endsWith(QLatin1String("/terminal/term-77/txnvoid/")));
        EXPECT_TRUE(voidLog.text("Signature").isEmpty());
        EXPECT_TRUE(voidLog.text("Response").contains(QLatin1String("void-1")));
        EXPECT_EQ(count(QStringLiteral("PosTrans")), 1 + c.looks);
        EXPECT_EQ(row(QStringLiteral("SELECT ErrorID FROM PosTrans ORDER BY POSTransID DESC LIMIT 1")).integer("ErrorID"),
                  c.result == -1 ? 200 : c.result);
    }
}

// The terminal lists, the intent and transaction lists, and the resend of
// pending transactions, as each dialect asks for them.
TEST_P(PosExchange, ListingsAndResend)
{
    FakeCloudTerminal group(Api::MellonGroup);
    std::unique_ptr<TPOS> epay = driverFor(2, group);
    ASSERT_TRUE(epay);
    EXPECT_EQ(epay->ClassName(), QStringLiteral("TePay"));
    int status = 0;
    EXPECT_EQ(json::parse(epay->DoResendAll(status).toStdString()).at("pending"), 2);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(group.peer().last().path, QStringLiteral("/terminal/term-77/getpending/"));
    EXPECT_EQ(row(QStringLiteral("SELECT * FROM PosTrans WHERE Request = 'getpending'")).integer("ErrorID"), 200);
    std::optional<json> intents = epay->GetIntentList(QStringLiteral("S-1"));
    ASSERT_TRUE(intents);
    EXPECT_EQ(group.peer().last().target, QStringLiteral("/transactionintent/?CustomerReference=S-1"));
    epay->GetTransactionsList(QStringLiteral("RRN=1"));
    EXPECT_EQ(group.peer().last().target, QStringLiteral("/transaction/?RRN=1"));
    EXPECT_EQ(count(QStringLiteral("PosTrans"), QStringLiteral("Request IN ('GetIntentList', 'GetTransactionsList')")),
              2);
    QString none;
    EXPECT_EQ(epay->ProceedPreloadedPayment(json{{"results", {{{"Status", 3}, {"Result", 1}}}}}, none), 1);
    EXPECT_EQ(epay->ProceedPreloadedPayment(json{{"results", {{{"Status", 2}, {"Result", 5}}}}}, none), 2);

    db().exec(QStringLiteral("DELETE FROM PosTerminals"));
    FakeCloudTerminal middleware(Api::Middleware);
    std::unique_ptr<TPOS> edps = driverFor(10, middleware);
    ASSERT_TRUE(edps);
    EXPECT_TRUE(edps->IsTerminalActive(QStringLiteral("T-77")));
    EXPECT_EQ(middleware.peer().last().target, QStringLiteral("/terminal"));
    edps->GetTransactionsList(QStringLiteral("RRN=1"));
    EXPECT_EQ(middleware.peer().last().target, QStringLiteral("/transaction/"));
    edps->GetIntentList(QStringLiteral("S-2"));
    EXPECT_EQ(middleware.peer().last().target,
              QStringLiteral("/transactionintent?IncludePreloaded=true&CustomerReference=S-2"));
    int resendStatus = 0;
    EXPECT_TRUE(edps->DoResendAll(resendStatus).isEmpty()); // only ePay asks the terminal
    EXPECT_EQ(resendStatus, 200);
}

// The factory takes only an active terminal of an active provider with a
// driver in this build, opens the stored secrets and lets a workstation
// redirect a provider's address.
TEST_P(PosExchange, FactoryChoosesTheTerminal)
{
    FakeCloudTerminal service(Api::MellonGroup);
    configureProvider(1, QStringLiteral("https://provider.invalid"), QLatin1String(FakeCloudTerminal::User),
                      QLatin1String(FakeCloudTerminal::Password));
    const int active = addTerminal(1, QStringLiteral("Ταμείο 1"), QStringLiteral("T-77"),
                                   QLatin1String(FakeCloudTerminal::ApiKey), QStringLiteral("term-77"));
    const int inactive = addTerminal(1, QStringLiteral("Ταμείο 2"), QStringLiteral("T-78"), QString(), QString(), false);
    PosDriverFactory factory(db(), StandardPosDrivers(), tokens);

    EXPECT_NE(row(QStringLiteral("SELECT Pass FROM POSProviders WHERE POSProviderId = 1")).text("Pass"),
              QLatin1String(FakeCloudTerminal::Password)); // kept sealed
    std::optional<TPosDriverArgs> args = factory.TerminalArgs(active);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->aPass, QLatin1String(FakeCloudTerminal::Password));
    EXPECT_EQ(args->aAPIKey, QLatin1String(FakeCloudTerminal::ApiKey));
    EXPECT_EQ(args->aNspCode, QStringLiteral("NSP1"));
    EXPECT_EQ(args->aaadeProviderID, QStringLiteral("2"));
    EXPECT_EQ(args->aBaseURL, QStringLiteral("https://provider.invalid"));
    EXPECT_FALSE(factory.TerminalArgs(inactive));
    EXPECT_EQ(factory.CreateForTerminal(inactive), nullptr);

    {
        ScopedEndpoint base(ServiceKey::PosProvider(1, QLatin1StringView("Base")), service.baseUrl());
        ScopedEndpoint auth(ServiceKey::PosProvider(1, QLatin1StringView("Auth")), service.authUrl());
        std::unique_ptr<TCustomPOS> driver = factory.CreateForTerminal(active);
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->ClassName(), QStringLiteral("TMellon"));
        EXPECT_TRUE(dynamic_cast<TPOS&>(*driver).IsReady());
        EXPECT_EQ(service.logins(), 1);
    }

    // An empty field keeps the stored secret; a new one is sealed again.
    EXPECT_FALSE(StorePosProviderPassword(db(), 1, QString()));
    EXPECT_FALSE(StorePosTerminalApiKey(db(), active, QString()));
    EXPECT_EQ(factory.TerminalArgs(active)->aPass, QLatin1String(FakeCloudTerminal::Password));
    EXPECT_TRUE(StorePosProviderPassword(db(), 1, QStringLiteral("new-pass")));
    EXPECT_TRUE(StorePosTerminalApiKey(db(), active, QStringLiteral("NEW-KEY")));
    const DbRow sealed = row(QStringLiteral("SELECT Pass, POSAPIKey FROM PosTerminals t JOIN POSProviders p "
                                            "ON p.POSProviderId = t.POSProviderId WHERE t.POSID = ?"),
                             {active});
    EXPECT_TRUE(SecretBox::isSealed(sealed.text("Pass")));
    EXPECT_TRUE(SecretBox::isSealed(sealed.text("POSAPIKey")));
    EXPECT_EQ(factory.TerminalArgs(active)->aPass, QStringLiteral("new-pass"));
    EXPECT_EQ(factory.TerminalArgs(active)->aAPIKey, QStringLiteral("NEW-KEY"));

    db().exec(QStringLiteral("UPDATE POSProviders SET IsActive = 0 WHERE POSProviderId = 1"));
    EXPECT_EQ(factory.CreateForTerminal(active), nullptr);
    // A provider without a driver in this build.
    db().exec(QStringLiteral("INSERT INTO POSProviders (POSProviderId, Name, IsActive) VALUES (11, 'Άλλος', 1)"));
    const int other = addTerminal(11, QStringLiteral("Άλλο 1"), QStringLiteral("O-1"), QString(), QString());
    EXPECT_TRUE(factory.TerminalArgs(other));
    EXPECT_EQ(factory.CreateForTerminal(other), nullptr);
}

QV_INSTANTIATE_ENGINES(PosExchange);
