#include "payments/PosAmount.h"
#include "payments/PosDriverRegistry.h"
#include "tests/support/RecordingUserPrompt.h"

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

// The base classes of the registry: what a family does not supply says so
// when called; the virtual terminal approves without contacting anything.
TEST(PosDriverRegistry, BaseClasses)
{
    const PosDriverRegistry& registry = StandardPosDrivers();
    TPosDriverArgs args;
    std::unique_ptr<TCustomPOS> crm = registry.create(QStringLiteral("TCRMPOS"), args);
    EXPECT_EQ(crm->ClassName(), QStringLiteral("TCRMPOS"));
    EXPECT_THROW(crm->GetIntentList(QString()), Error);
    EXPECT_THROW(registry.create(QStringLiteral("TUnknownPos"), args), Error);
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
