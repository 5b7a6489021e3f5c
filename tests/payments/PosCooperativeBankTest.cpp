/*
 * Checks how the TEpirus driver logs in, turns a payment into a request and reads the reply back
 * as a result, a text and receipt details. The database tests build the driver from provider and
 * terminal rows written just before, and pay through DoPay. The outcome test then compares what
 * the fake bank received with the PosTrans row and the copied reply. A test that needs a
 * particular reply queues it with next before paying. The login test makes its drivers straight
 * from arguments under a fake clock, since there the SetAFM calls and the token's age decide the
 * result.
 */
#include "payments/TCooperativeBanks.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/FakeCooperativeBank.h"

using namespace qv;
using namespace qv::test;

using json = nlohmann::ordered_json;
using BankOutcome = FakeCooperativeBank::Outcome;

// Payments through the driver of provider 9, made by the factory from the
// terminal's rows and logged in by the company's VAT number as the payment
// run does it, against the fake service; every exchange logged through the
// payment data module into PosTrans.
class PosCooperativeBank : public PosDbTest {
protected:
    // Writes the provider's settings first, then the terminal, and only then makes the driver, so
    // the driver is built from rows that are already complete. The bank is taken by reference for
    // its address and must outlive the payments made with the driver.
    std::unique_ptr<TPOS> coopDriver(FakeCooperativeBank& bank, const QString& providerId = QStringLiteral("2"))
    {
        configureProvider(9, bank.baseUrl(), QLatin1String(FakeCooperativeBank::User),
                          QLatin1String(FakeCooperativeBank::Password));
        // The id is stored as text, so a case can plant "X2". The driver still becomes ready with
        // it, and the conversion fails only in DoPay.
        db().exec(QStringLiteral("UPDATE POSProviders SET ProviderID = ? WHERE POSProviderId = 9"), {providerId});
        const int posId = addTerminal(9, QStringLiteral("Ταμείο 1"), QLatin1String(FakeCooperativeBank::TerminalId),
                                      QString(), QString());
        return paymentDriver(posId, tokens);
    }

    // Lives in the fixture, so it outlasts the drivers that the test bodies hold.
    PosTokenCache tokens;
};

// Sales, refunds and IRIS payments of every outcome: the result, the text,
// the request's type and amounts, the logged exchange and the reply's copy.
TEST_P(PosCooperativeBank, PaymentsOfEveryOutcome)
{
    // One row is one payment. The tip also picks the sent type: system type 0 goes out as 2
    // without a tip and as 3 with one.
    struct Case {
        const char* name;
        int type; // the system's transaction type
        double tip;
        BankOutcome outcome;
        QString providerId;
        int result;
        QString description; // "*": the transport error's own text
        int transType;       // sent; 0: nothing sent
    } cases[] = {
        {"sale approved", 0, 0, BankOutcome::Approve, "2", 0, "", 2},
        {"sale with a tip approved", 0, 1.00, BankOutcome::Approve, "2", 0, "", 3},
        {"refund approved", 1, 0, BankOutcome::Approve, "2", 0, "", 10},
        {"IRIS payment approved", 51, 0, BankOutcome::ApproveIris, "2", 0, "", 17},
        {"declined", 0, 0, BankOutcome::Decline, "2", 51, "Ανεπαρκές υπόλοιπο", 2},
        {"response code in letters", 0, 0, BankOutcome::LettersCode, "2", -1024,
         PosReplyNotANumber.arg(QStringLiteral("ResponseCode")), 2},
        {"reply not JSON", 0, 0, BankOutcome::NotJson, "2", -1, "Not a valid JSON response.", 2},
        {"server error", 1, 0, BankOutcome::ServerError, "2", 500, "Internal Server Error", 10},
        {"no answer in time", 0, 0, BankOutcome::NoAnswer, "2", -1024, "*", 2},
        {"provider id not a whole number", 0, 0, BankOutcome::Approve, "X2", -1024,
         ConversionError::Text.arg(QStringLiteral("X2")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers would spoil the next case: exactly one PosTrans row is expected, coopDriver
        // adds its terminal again, and the unanswered payment must find no reply copy from the
        // case before.
        db().exec(QStringLiteral("DELETE FROM PosTrans"));
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        clearSnapshots();
        FakeCooperativeBank bank;
        bank.next(c.outcome);
        std::unique_ptr<TPOS> pos = coopDriver(bank, c.providerId);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->ClassName(), QStringLiteral("TEpirus"));
        ASSERT_TRUE(pos->IsReady());
        ASSERT_TRUE(pos->IsTerminalActive(QLatin1String(FakeCooperativeBank::TerminalId)));
        pos->setTransactionType(TPOS::GetPOSTransactionType(9, c.type));
        pos->setTipAmount(PosAmount::fromDouble(c.tip));

        // The loop sets no amount itself, so the checks below look at which amount fields are
        // present, not at their figures.
        const int result = pos->DoPay();
        EXPECT_EQ(result, c.result);
        ExpectErrorDescription(*pos, c.description);
        const QString transactionId = result == 0 ? QLatin1String(FakeCooperativeBank::TransactionId) : QString();
        EXPECT_EQ(pos->TransactionID(), transactionId);
        // Expected in every case, even the one that sends nothing, so the session id does not
        // depend on the bank's answer.
        EXPECT_EQ(pos->SessionID(), QStringLiteral("12345678920240510102030400000000"));

        // A provider id that is not a number stops the payment before the request is sent, so
        // there is neither a call at the bank nor a row to inspect.
        if (c.transType == 0) {
            EXPECT_TRUE(bank.payments().isEmpty());
            EXPECT_EQ(count(QStringLiteral("PosTrans")), 0);
            continue;
        }
        ASSERT_EQ(bank.payments().size(), 1);
        const json sent = bank.payments().at(0).json();
        EXPECT_EQ(sent.at("TransType"), c.transType);
        // The two forms exclude each other: a tip of 1.00 gives TipAmount and PurchaseAmount
        // without Amount, a tip of 0 gives Amount alone.
        EXPECT_EQ(sent.contains("Amount"), c.tip == 0);
        EXPECT_EQ(sent.contains("TipAmount"), c.tip > 0);
        EXPECT_EQ(sent.contains("PurchaseAmount"), c.tip > 0);
        EXPECT_EQ(bank.payments().at(0).header("Authorization"), "coop-token-1");

        ASSERT_EQ(count(QStringLiteral("PosTrans")), 1);
        const DbRow log = row(QStringLiteral("SELECT * FROM PosTrans"));
        EXPECT_EQ(log.text("URL"), bank.baseUrl() + QStringLiteral("/api/process"));
        EXPECT_EQ(json::parse(log.text("Request").toStdString()), sent);
        // Two ids are logged: TransID holds the driver's own session id, TransactionID the bank's,
        // which stays empty unless the payment was approved.
        EXPECT_EQ(log.text("TransID"), pos->SessionID());
        EXPECT_EQ(log.text("Signature"), QStringLiteral("H-SIGNATURE"));
        EXPECT_EQ(log.integer("ErrorID"), c.result);
        EXPECT_EQ(log.text("TransactionID"), transactionId);
        const QString response = log.text("Response");
        const QByteArray raw = snapshot(QStringLiteral("CoopResponse.txt"));
        // The Response column takes a different form for each kind of failure. Approvals and the
        // decline share the default branch, because a decline is still a well-formed reply.
        switch (c.outcome) {
        case BankOutcome::NotJson:
            EXPECT_EQ(response, QStringLiteral("Not valid JSON: ") + QString::fromUtf8(raw));
            EXPECT_TRUE(raw.startsWith("<html>"));
            break;
        case BankOutcome::ServerError:
            EXPECT_EQ(response, QStringLiteral("Not valid JSON: Internal Server Error"));
            break;
        case BankOutcome::LettersCode:
            // The error's message, a blank and the reply it arose from.
            EXPECT_EQ(response, c.description + QLatin1Char(' ') + QString::fromUtf8(raw));
            break;
        case BankOutcome::NoAnswer:
            // The reply part is empty here, so the text ends in the separating blank.
            EXPECT_EQ(response, pos->ErrorDescription() + QLatin1Char(' '));
            EXPECT_TRUE(raw.isEmpty());
            break;
        default:
            EXPECT_TRUE(response.startsWith(QLatin1String("{\n    \"ResponseCode\"")));
            // The log holds the reply indented, so both sides are parsed before comparing to leave
            // the spacing out.
            EXPECT_EQ(json::parse(raw.toStdString()), json::parse(response.toStdString()));
        }
    }
}

// What a payment sends: with a tip the service's purchase-with-tip type and
// the amount as the purchase; without one the provider's own type.
TEST_P(PosCooperativeBank, ProcessRequests)
{
    FakeCooperativeBank bank;
    std::unique_ptr<TPOS> pos = coopDriver(bank);
    ASSERT_TRUE(pos);
    // Amounts travel as whole cents: 12.50 becomes 1250 and the tip of 1.00 becomes 100.
    pos->setAmount(PosAmount::fromDouble(12.50));
    pos->setTipAmount(PosAmount::fromDouble(1.00));
    pos->setTransactionType(TPOS::GetPOSTransactionType(9, 0));
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const json withTip = {
        {"SessionID", pos->SessionID().toStdString()},
        {"TID", FakeCooperativeBank::TerminalId},
        {"TransType", 3},
        {"TipAmount", 100},
        {"PurchaseAmount", 1250},
        {"type", "sync"},
        {"SignatureInput", "data"},
        {"Signature", "SIGNATURE"},
        {"ProviderID", 2},
        {"status", "live"},
        {"isNeedPrint", false},
    };
    // Comparing the dumped text makes the order of the fields part of the check, as well as their
    // values.
    EXPECT_EQ(bank.payments().at(0).json().dump(), withTip.dump());

    // Same driver, with only the tip cleared. The amount and type are not set again, so the sale
    // must go out as type 2 with 1250, with nothing left over from the tip payment.
    pos->setTipAmount(PosAmount());
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const json sale = bank.payments().at(1).json();
    EXPECT_EQ(sale.at("TransType"), 2);
    EXPECT_EQ(sale.at("Amount"), 1250);
    EXPECT_FALSE(sale.contains("TipAmount"));
}

// The receipt of an approval; an IRIS payment says so the way the payment
// window reads it (type 17, "IRIS", "AUTHORISED").
TEST_P(PosCooperativeBank, ApprovedReceiptDetails)
{
    // The replies are used in the order queued: the first DoPay gets the card approval, the second
    // the IRIS one.
    FakeCooperativeBank bank;
    bank.next(BankOutcome::Approve);
    bank.next(BankOutcome::ApproveIris);
    std::unique_ptr<TPOS> pos = coopDriver(bank);
    ASSERT_TRUE(pos);
    pos->setTipAmount(PosAmount());
    pos->setTransactionType(TPOS::GetPOSTransactionType(9, 0));
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    const TExtraPOSData& card = pos->ExtraPOSData();
    EXPECT_EQ(card.Result, 0);
    EXPECT_EQ(card.AuthCode, QStringLiteral("A77120"));
    EXPECT_EQ(card.BatchNumber, QStringLiteral("12"));
    EXPECT_EQ(card.CardNumber, QStringLiteral("5168********0012"));
    EXPECT_EQ(card.CoopTransType, 2);
    EXPECT_EQ(card.CoopTransName, QStringLiteral("SALE"));

    // System type 51 becomes the provider's 17. The details are fetched again after this payment,
    // so they must be those of the second reply.
    pos->setTransactionType(TPOS::GetPOSTransactionType(9, 51));
    ASSERT_EQ(pos->DoPay(), PosResult::Approved);
    EXPECT_EQ(pos->ExtraPOSData().CoopTransType, 17);
    EXPECT_EQ(pos->ExtraPOSData().CoopTransName, QStringLiteral("IRIS"));
    EXPECT_EQ(pos->ExtraPOSData().CoopTransactionStatus, QStringLiteral("AUTHORISED"));
}

QV_INSTANTIATE_ENGINES(PosCooperativeBank);

// The login waits for the company's VAT number, which the driver learns
// after it is made; the token, sent as it is, serves ten minutes; a refused
// login says so.
TEST(CooperativeBankLogin, LogsInWhenTheVatNumberIsSet)
{
    TestHome home;
    // The test moves this clock itself, so the token can expire without waiting.
    FakeClock clock(QDateTime(QDate(2024, 5, 10), QTime(10, 20, 30, 400)));
    PosTokenCache tokens;
    FakeCooperativeBank bank;
    TPosDriverArgs args;
    args.aID = 3;
    args.aProviderID = 9;
    args.aBaseURL = bank.baseUrl();
    args.aAuthURL = bank.authUrl();
    args.aUserName = QLatin1String(FakeCooperativeBank::User);
    args.aPass = QLatin1String(FakeCooperativeBank::Password);
    args.aName = QStringLiteral("Ταμείο 1");
    args.aTerminalID = QLatin1String(FakeCooperativeBank::TerminalId);
    // The drivers made from these arguments share this cache, which is what lets the login count
    // below stay at 1.
    args.tokenCache = &tokens;

    auto pos = TPOS::MyCreate<TEpirus>(args);
    EXPECT_FALSE(pos->IsReady());
    EXPECT_EQ(bank.logins(), 0);
    EXPECT_FALSE(pos->IsTerminalActive(QLatin1String(FakeCooperativeBank::TerminalId))); // no token
    pos->SetAFM(QLatin1String(FakeCooperativeBank::VatNumber));
    EXPECT_TRUE(pos->IsReady());
    EXPECT_EQ(pos->WaitIntervalInSeconds(), 300);
    // The token is still fresh, so setting the number again logs in no second time.
    pos->SetAFM(QLatin1String(FakeCooperativeBank::VatNumber));
    // A token in the shared cache does not make a driver ready by itself; it needs its own SetAFM
    // call.
    EXPECT_FALSE(TPOS::MyCreate<TEpirus>(args)->IsReady()); // a new driver has no VAT number yet
    EXPECT_EQ(bank.logins(), 1);
    EXPECT_TRUE(pos->IsTerminalActive(QLatin1String(FakeCooperativeBank::TerminalId)));
    EXPECT_FALSE(pos->IsTerminalActive(QStringLiteral("EP000199")));
    EXPECT_EQ(bank.peer().last().header("Authorization"), "coop-token-1");

    // 601,000 ms is one second past the ten minutes, so the next SetAFM has to log in again.
    clock.advanceMs(10 * 60 * 1000 + 1000);
    pos->SetAFM(QLatin1String(FakeCooperativeBank::VatNumber));
    EXPECT_EQ(bank.logins(), 2);

    QStringList diagnostics;
    // The cache still holds the token from the second login, yet this driver, with another id and
    // a wrong password, must stay unready.
    args.aID = 4;
    args.aPass = QStringLiteral("wrong");
    // Attached only now, so the list holds the refused login's single line, with the terminal's
    // name and status 401.
    args.aLogSt = &diagnostics;
    auto refused = TPOS::MyCreate<TEpirus>(args);
    refused->SetAFM(QLatin1String(FakeCooperativeBank::VatNumber));
    EXPECT_FALSE(refused->IsReady());
    EXPECT_EQ(diagnostics, QStringList({"       TEpirus [ Ταμείο 1 ] Initialization Response.StatusCode: 401"}));
}
