#include "payments/PosAmount.h"
#include "payments/PosDriverFamilies.h"
#include "payments/TEDPSMiddleware.h"
#include "payments/TMellonGroup.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"
#include "shell/net/HttpClient.h"
#include "tests/support/FakeCloudTerminal.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

// Providers are sent whole cents, a half going to the even neighbour, from
// amounts kept with four decimals.
TEST(PosAmount, CentsRoundHalfToEven)
{
    struct Case {
        double amount;
        qint64 cents;
    } cases[] = {
        {0.005, 0},   {0.015, 2},      {0.025, 2},    {12.345, 1234}, {12.355, 1236}, {12.3451, 1235},
        {10.0, 1000}, {0.0049, 0},     {-0.015, -2},  {-0.025, -2},   {-1.006, -101}, {1234.5678, 123457},
        {0.0, 0},     {1.005, 100},    {2.675, 268},  {99999999.99, 9999999999LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(PosAmount::fromDouble(c.amount).cents(), c.cents);
    }
    EXPECT_EQ(PosAmount::fromDouble(12.3456).units(), 123456);
    EXPECT_DOUBLE_EQ(PosAmount::fromUnits(125000).toDouble(), 12.5);
}

// The system's transaction types in the providers' own codes.
TEST(PosTransactionTypes, EachProviderHasItsCodes)
{
    struct Case {
        int provider;
        int type;
        int code;
    } cases[] = {
        {9, 51, 17},   {4, 2, -1024}, {1, 6, -1024}, {7, 0, 0},   {9, 0, 2},     {9, 1, 10},
        {7, 2, 5},     {10, 2, 5},    {10, 3, -1024}, {8, 4, 4},  {4, 3, 3},     {1, 51, -1024},
        {0, 0, -1024}, {11, 0, -1024}, {2, 9, -1024}, {3, 52, -1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "provider " << c.provider << " type " << c.type);
        EXPECT_EQ(TPOS::GetPOSTransactionType(c.provider, c.type), c.code);
    }
}

// The classes of this build by name, and the class of each provider number.
TEST(PosDriverRegistry, ClassesAndProviders)
{
    const PosDriverRegistry& registry = StandardPosDrivers();
    for (const char* name : {"TCRMPOS", "TTaxPOS", "TVirtualPos", "TViva", "TMellon", "TePay", "TNexi", "TCardLink",
                             "TEuroNet", "TEDPS", "TMyPOS", "TNexiAlternative", "TEpirus", "TEDPSMiddleware"})
        EXPECT_TRUE(registry.knows(QLatin1String(name))) << name;
    EXPECT_EQ(registry.classNames().size(), 14);
    QStringList byProvider;
    for (int provider = 0; provider <= 11; ++provider)
        byProvider << registry.classForProvider(provider);
    EXPECT_EQ(byProvider, QStringList({"", "TMellon", "TePay", "TePay", "TViva", "TePay", "TePay", "TEDPS",
                                       "TNexiAlternative", "TEpirus", "TEDPSMiddleware", ""}));

    TPosDriverArgs args;
    args.aProviderID = 11;
    EXPECT_EQ(registry.createForProvider(args), nullptr);
    EXPECT_THROW(registry.create(QStringLiteral("TUnknownPos"), args), Error);
    std::unique_ptr<TCustomPOS> crm = registry.create(QStringLiteral("TCRMPOS"), args);
    EXPECT_EQ(crm->ClassName(), QStringLiteral("TCRMPOS"));
    // What a family does not supply says so when called.
    EXPECT_THROW(crm->GetIntentList(QString()), Error);
    int status = 0;
    EXPECT_TRUE(crm->DoResendAll(status).isEmpty());
    EXPECT_EQ(status, 200);

    // The virtual terminal approves without contacting anything.
    std::unique_ptr<TCustomPOS> virtualPos = registry.create(QStringLiteral("TVirtualPos"), args);
    auto* pos = dynamic_cast<TPOS*>(virtualPos.get());
    ASSERT_TRUE(pos);
    EXPECT_TRUE(pos->IsReady());
    EXPECT_EQ(pos->DoPay(), PosResult::Approved);
}

// A new family of drivers plugs in by registering itself.
TEST(PosDriverRegistry, AFamilyPlugsIn)
{
    class TTestPos : public TPOS {
    public:
        explicit TTestPos(const TPosDriverArgs& a) : TPOS(a) {}
        QString ClassName() const override { return QStringLiteral("TTestPos"); }
        void Initialize() override { FIsReady = !FAPIKey.isEmpty(); }
    };
    PosDriverRegistry registry;
    registry.registerClass<TTestPos>(QStringLiteral("TTestPos"));
    registry.mapProvider(4, QStringLiteral("TTestPos"), PosArgument::APIKey | PosArgument::IdUrl);
    TPosDriverArgs args;
    args.aProviderID = 4;
    args.aAPIKey = QStringLiteral("KEY");
    args.aIDUrl = QStringLiteral("path");
    std::unique_ptr<TCustomPOS> driver = registry.createForProvider(args);
    ASSERT_TRUE(driver);
    auto* pos = dynamic_cast<TPOS*>(driver.get());
    EXPECT_FALSE(pos->IsReady()); // made without its API key, as mapped
    EXPECT_TRUE(pos->TerminalURL().isEmpty());
    EXPECT_EQ(registry.classNames(), QStringList({"TTestPos"}));
}

// The session of a payment: VAT number, time to the millisecond and a random
// number of six digits; without a VAT number it starts with the time.
TEST(PosSession, IdentifierOfAPayment)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)));
    clock.setRandom(815);
    TCRMPOS pos;
    EXPECT_EQ(pos.NewSessionID(), QStringLiteral("20240305140709042000815"));
    pos.SetAFM(QStringLiteral("123456789"));
    EXPECT_EQ(pos.NewSessionID(), QStringLiteral("12345678920240305140709042000815"));
    clock.setRandom(70000);
    EXPECT_EQ(pos.NewSessionID().right(6), QStringLiteral("065534"));
}

// Every request of a driver carries a login, a token or the terminal's API
// key: never over plain HTTP to another computer, unless the administrator
// allowed it for that provider's address.
TEST(PosDrivers, CredentialsTravelOverTlsOnly)
{
    class Probe : public TPOS {
    public:
        explicit Probe(const TPosDriverArgs& a) : TPOS(a) {}
        QString ClassName() const override { return QStringLiteral("Probe"); }
        void Initialize() override {}
        bool inTheClear(const QString& url, const char* address) const
        {
            return SendsCredentialsInTheClear(PrepareRequest("POST", url, "{}", QLatin1StringView(address)));
        }
    };
    TestHome home;
    home.write(QStringLiteral("cSr.dat"), QStringLiteral("[PlainHttp]\nPosProvider3Base=1\n"));
    TPosDriverArgs args;
    args.aProviderID = 1;
    const Probe mellon(args);
    EXPECT_TRUE(mellon.inTheClear(QStringLiteral("http://10.1.2.3/terminal/t/txninit/"), "Base"));
    EXPECT_TRUE(mellon.inTheClear(QStringLiteral("http://10.1.2.3/auth/login"), "Auth"));
    EXPECT_FALSE(mellon.inTheClear(QStringLiteral("https://10.1.2.3/terminal/t/txninit/"), "Base"));
    EXPECT_FALSE(mellon.inTheClear(QStringLiteral("http://127.0.0.1:8080/terminal/t/txninit/"), "Base"));
    args.aProviderID = 3;
    const Probe allowed(args);
    EXPECT_FALSE(allowed.inTheClear(QStringLiteral("http://10.1.2.3/terminal/t/txninit/"), "Base"));
    EXPECT_TRUE(allowed.inTheClear(QStringLiteral("http://10.1.2.3/auth/login"), "Auth"));
}

// Drivers of the cloud terminal group made directly against the fake
// service, without a database.
class CloudDrivers : public ::testing::Test {
protected:
    TPosDriverArgs argsFor(int terminal, const FakeCloudTerminal& service,
                           const QString& password = QLatin1String(FakeCloudTerminal::Password))
    {
        TPosDriverArgs a;
        a.aID = terminal;
        a.aProviderID = 1;
        a.aBaseURL = service.baseUrl();
        a.aAuthURL = service.authUrl();
        a.aRedeemURL = service.redeemUrl();
        a.aUserName = QLatin1String(FakeCloudTerminal::User);
        a.aPass = password;
        a.aAPIKey = QLatin1String(FakeCloudTerminal::ApiKey);
        a.aaadeProviderID = QStringLiteral("2");
        a.aName = QStringLiteral("Ταμείο 1");
        a.aTerminalID = QLatin1String(FakeCloudTerminal::TerminalId);
        a.aIDUrl = QLatin1String(FakeCloudTerminal::TerminalPath);
        a.tokenCache = &tokens;
        return a;
    }
    QString snapshot(const QString& folder, const QString& name)
    {
        QFile f(QDir(folder).filePath(QStringLiteral("log/") + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestHome home;
    FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400))};
    PosTokenCache tokens;
};

// Two drivers for the same terminal log in once: the second takes the token
// from the cache until its four hours are over. Any terminal id has an
// entry (a terminal numbered 129 logs in too).
TEST_F(CloudDrivers, TokensAreSharedUntilTheyExpire)
{
    FakeCloudTerminal service(FakeCloudTerminal::Api::MellonGroup);
    auto first = TPOS::MyCreate<TMellon>(argsFor(129, service));
    EXPECT_TRUE(first->IsReady());
    EXPECT_EQ(service.logins(), 1);
    auto second = TPOS::MyCreate<TMellon>(argsFor(129, service));
    EXPECT_TRUE(second->IsReady());
    EXPECT_EQ(service.logins(), 1);
    EXPECT_TRUE(second->IsTerminalActive(QLatin1String(FakeCloudTerminal::TerminalId)));

    auto other = TPOS::MyCreate<TMellon>(argsFor(5, service));
    EXPECT_EQ(service.logins(), 2); // another terminal, another entry

    clock.advanceMs(4LL * 3600 * 1000 + 1000);
    auto later = TPOS::MyCreate<TMellon>(argsFor(129, service));
    EXPECT_TRUE(later->IsReady());
    EXPECT_EQ(service.logins(), 3);
    EXPECT_TRUE(later->IsTerminalActive(QLatin1String(FakeCloudTerminal::TerminalId)));
    EXPECT_FALSE(later->IsTerminalActive(QStringLiteral("T-99")));
    EXPECT_EQ(later->ActiveTerminalsList(), QStringList({"term-77|T-77"})); // the disabled one is left out
}

// A refused login leaves the driver not ready and says why in the caller's
// list; without an API key nothing is asked until the key is set.
TEST_F(CloudDrivers, LoginRefusedOrWithoutKey)
{
    FakeCloudTerminal service(FakeCloudTerminal::Api::MellonGroup);
    QStringList diagnostics;
    TPosDriverArgs wrong = argsFor(1, service, QStringLiteral("wrong"));
    wrong.aLogSt = &diagnostics;
    auto refused = TPOS::MyCreate<TMellon>(wrong);
    EXPECT_FALSE(refused->IsReady());
    EXPECT_EQ(diagnostics, QStringList({"       TMellon [ Ταμείο 1 ] Initialization Response.StatusCode: 401"}));
    EXPECT_FALSE(diagnostics.join(QString()).contains(QLatin1String("wrong")));

    TPosDriverArgs keyless = argsFor(2, service);
    keyless.aAPIKey.clear();
    auto waiting = TPOS::MyCreate<TMellon>(keyless);
    EXPECT_FALSE(waiting->IsReady());
    EXPECT_EQ(service.logins(), 0);
    waiting->SetAPIKey(QLatin1String(FakeCloudTerminal::ApiKey));
    EXPECT_TRUE(waiting->IsReady());
    EXPECT_EQ(service.logins(), 1);

    // An unreachable provider: not ready, the error in the list.
    diagnostics.clear();
    TPosDriverArgs unreachable = argsFor(3, service);
    unreachable.aAuthURL = QStringLiteral("https://127.0.0.1:1/auth/login");
    unreachable.aLogSt = &diagnostics;
    EXPECT_FALSE(TPOS::MyCreate<TMellon>(unreachable)->IsReady());
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QLatin1String("      ")));
}

// Without handlers a payment runs and nothing is reported; the snapshots of
// the exchange are written under AppPath's log/; a snapshot that cannot be
// written is noted in the daily log and the approved payment stays approved.
TEST_F(CloudDrivers, SnapshotsAndUnhookedEvents)
{
    FakeCloudTerminal service(FakeCloudTerminal::Api::MellonGroup);
    auto pos = TPOS::MyCreate<TMellon>(argsFor(1, service));
    const QString app = home.path() + QStringLiteral("/app/");
    pos->setAppPath(app);
    pos->setAmount(PosAmount::fromDouble(12.40));
    EXPECT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_TRUE(snapshot(app, QStringLiteral("mellongroup_request.txt")).contains(QLatin1String("\"Amount\": 1240")));
    EXPECT_TRUE(snapshot(app, QStringLiteral("mellonRawResponse.txt")).contains(QLatin1String("TX-1")));
    // The formatted reply is kept only while a response handler is hooked.
    EXPECT_TRUE(snapshot(app, QStringLiteral("mellonpos_response.txt")).isEmpty());

    // log/ of the other folder is a file: no snapshot can be written there.
    const QString blocked = home.path() + QStringLiteral("/blocked/");
    ASSERT_TRUE(WritePrivateFile(blocked + QStringLiteral("log"), "not a folder"));
    pos->setAppPath(blocked);
    int reported = 0;
    pos->setWriteResponseToDB([&](TCustomPOS*, const QString&, const QString&, const QString&, double, int error) {
        ++reported;
        EXPECT_EQ(error, PosResult::Approved);
    });
    EXPECT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_EQ(pos->TransactionID(), QStringLiteral("TX-1"));
    EXPECT_EQ(reported, 1);
    QFile log(DailyLogPath(LogCategory::Pos, clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QLatin1String("mellongroup_request.txt")));
}

// A failing logging handler never fails the payment.
TEST_F(CloudDrivers, AFailingHandlerDoesNotDecide)
{
    FakeCloudTerminal service(FakeCloudTerminal::Api::MellonGroup);
    auto pos = TPOS::MyCreate<TMellon>(argsFor(1, service));
    pos->setWriteRequestToDB([](TCustomPOS*, const QString&, const QString&, const QString&, const QString&,
                                const QString&, const QString&) { throw DbError(QStringLiteral("no table")); });
    EXPECT_EQ(pos->DoPay(), PosResult::Approved);
}

// Redeeming a terminal's activation code for its API key: the group's and
// the middleware's, which pauses a second between login and redemption.
TEST_F(CloudDrivers, RetrieveApiKey)
{
    for (FakeCloudTerminal::Api api : {FakeCloudTerminal::Api::MellonGroup, FakeCloudTerminal::Api::Middleware}) {
        const bool middleware = api == FakeCloudTerminal::Api::Middleware;
        SCOPED_TRACE(middleware ? "middleware" : "group");
        FakeCloudTerminal service(api);
        auto retrieve = middleware ? &TEDPSMiddleware::RetrieveAPIKey : &TMellonGroup::RetrieveAPIKey;
        const qint64 sleptBefore = clock.slept();
        QString reply;
        EXPECT_EQ(retrieve(QLatin1String(FakeCloudTerminal::User), QLatin1String(FakeCloudTerminal::Password),
                           service.authUrl(), service.redeemUrl(), QLatin1String(FakeCloudTerminal::ActivationCode),
                           reply),
                  QLatin1String(FakeCloudTerminal::ApiKey));
        EXPECT_TRUE(reply.contains(QLatin1String("webecr")));
        EXPECT_EQ(clock.slept() - sleptBefore, middleware ? 1000 : 0);

        reply.clear();
        EXPECT_TRUE(retrieve(QLatin1String(FakeCloudTerminal::User), QStringLiteral("wrong"), service.authUrl(),
                             service.redeemUrl(), QLatin1String(FakeCloudTerminal::ActivationCode), reply)
                        .isEmpty());
        EXPECT_TRUE(reply.isEmpty());
        EXPECT_TRUE(retrieve(QLatin1String(FakeCloudTerminal::User), QLatin1String(FakeCloudTerminal::Password),
                             service.authUrl(), service.redeemUrl(), QStringLiteral("999"), reply)
                        .isEmpty());
        EXPECT_TRUE(reply.contains(QLatin1String("invalid activation code")));
    }
}
