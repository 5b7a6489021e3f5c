#include "payments/PosProviderExchange.h"
#include "payments/PosReceiptSender.h"
#include "shell/core/Errors.h"
#include "tests/payments/PosFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/FakeViva.h"

using namespace qv;
using namespace qv::test;

using Json = nlohmann::ordered_json;
using SignAnswer = FakeProvider1::SignAnswer;
using CancelAnswer = FakeProvider1::CancelAnswer;
using SendAnswer = FakeProvider1::Answer;

namespace {

constexpr qint64 kSettledMark = 400001000000777LL;
const QString kLogin = QStringLiteral("qeb-user");
const QString kPassword = QStringLiteral("qeb-pass");

// A driver that only takes the signature: the hand-over to each family.
class SignatureOnlyDriver : public TPOS {
public:
    explicit SignatureOnlyDriver(const TPosDriverArgs& args) : TPOS(args) {}
    QString ClassName() const override { return QStringLiteral("TSignatureOnly"); }
};

} // namespace

// A card payment signed by the company's e-invoicing provider 1, paid at a
// terminal of provider 4 and registered as a receipt, against the fake
// provider and the fake terminal service; the clock is the test's.
class PosProviderSigning : public PosDbTest {
protected:
    void SetUp() override
    {
        PosDbTest::SetUp();
        if (IsSkipped())
            return;
        testDb().makeMain();
    }

    TMyDataRec provider1(const QString& url) const
    {
        TMyDataRec rec;
        rec.IsParoxos = true;
        rec.ParoxosIsActive = true;
        rec.ParoxosSubmitType = 0;
        rec.ParoxosId = Provider::Own;
        rec.ParoxosServerUrl = url + QLatin1Char('/');
        rec.ParoxosLoginName = kLogin;
        rec.ParoxosLoginPass = kPassword;
        rec.CompanyVatNum = QStringLiteral("094019245");
        return rec;
    }

    // The provider-4 terminal's driver as the payment run makes it.
    std::unique_ptr<TPOS> terminal(FakeViva& viva)
    {
        configureProvider(4, viva.baseUrl(), QLatin1String(FakeViva::ClientId), QLatin1String(FakeViva::ClientSecret));
        db().exec(QStringLiteral("UPDATE POSProviders SET CompanyID = ? WHERE POSProviderId = 4"),
                  {QLatin1String(FakeViva::SourceCode)});
        const int posId = addTerminal(4, QStringLiteral("Viva 1"), QLatin1String(FakeViva::TerminalId),
                                      QStringLiteral("unused"), QString());
        std::unique_ptr<TCustomPOS> made = PosDriverFactory(db(), StandardPosDrivers(), tokens).CreateForTerminal(posId);
        std::unique_ptr<TPOS> pos(dynamic_cast<TPOS*>(made.release()));
        pos->setAppPath(home.path() + QLatin1Char('/'));
        pos->SetAFM(QStringLiteral("094019245"));
        pos->setWriteRequestToDB(dm->RequestLogger());
        pos->setWriteResponseToDB(dm->ResponseLogger());
        return pos;
    }

    struct Run {
        QString signError;
        bool paid = false;
        std::optional<TReceiptOutcome> outcome;
        QString sendError;
    };

    // What "Καταχώρηση" does after the record was posted: sign and pay, then
    // register the receipt.
    Run pay(TPOSProviderExchange& exchange, TPOS& pos, int id, double amount)
    {
        Run run;
        try {
            run.paid = exchange.SignAndPay(pos, ReceiptSignRequest(*dm->ReadPayment(id), amount),
                                           TTerminalPayment{amount, 0.5, 0, 0});
        } catch (const Error& e) {
            run.signError = e.message();
            return run;
        }
        TPOSReceiptSender sender(db(), *dm, exchange);
        try {
            run.outcome = sender.RegisterPaidReceipt(id);
        } catch (const Error& e) {
            run.sendError = e.message();
        }
        return run;
    }

    DbRow payment(int id) { return row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id}); }

    PosTokenCache tokens;
};

// Every outcome of the signing, the terminal and the receipt: what the user
// is shown, what was cancelled, and what is stored on the receipt.
TEST_P(PosProviderSigning, SignPayAndRegisterOfEveryOutcome)
{
    const QString invalid = QStringLiteral("-1026|") + TPOSProviderExchange::InvalidSignature;
    const QString declined = QStringLiteral("Insufficient funds");
    struct Case {
        const char* name;
        SignAnswer sign;
        FakeViva::Outcome terminal;
        CancelAnswer cancel;
        SendAnswer send;
        QString signError;   // the text raised by the signing step ("" none)
        int cancellations;
        QString sendError;   // the text raised by the receipt step; "*" any text starting with sendErrorStart
        const char* sendErrorStart;
        bool registered;
        std::optional<int> failure; // the receipt's TransmissionFailure
    } cases[] = {
        {"signed, paid and registered", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, "", 0, "", "", true, std::nullopt},
        {"signing refused", SignAnswer::Refuse, FakeViva::Outcome::Approve, CancelAnswer::Cancel, SendAnswer::Accept,
         FakeProvider1::SigningRefusal + QLatin1Char('|') + FakeProvider1::SigningRefusalDetails, 0, "", "", false,
         std::nullopt},
        {"signature without its message", SignAnswer::NoMessage, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", "", false, std::nullopt},
        {"signing answered with garbage", SignAnswer::Garbage, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", "", false, std::nullopt},
        {"signing answered 503", SignAnswer::ServerError, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", "", false, std::nullopt},
        {"terminal declines: the signature is cancelled", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::Cancel, SendAnswer::Accept, declined, 1, "", "", false, std::nullopt},
        {"terminal declines, the cancellation is refused", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::Refuse, SendAnswer::Accept,
         declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\ndescription: ") + FakeProvider1::CancelRefusal
             + QStringLiteral("\r\ndetails: hSignature"),
         1, "", "", false, std::nullopt},
        {"terminal declines, the cancellation fails", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::ServerError, SendAnswer::Accept,
         declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\n522|Connection timed out"), 1, "", "", false,
         std::nullopt},
        {"terminal declines, the provider keeps the signature", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::NotCancelled, SendAnswer::Accept, "*", 1, "", "", false, std::nullopt},
        {"receipt not delivered: server error", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::ServerError, "", 0, QStringLiteral("522|Connection timed out"), "", false, 1},
        {"receipt answered with garbage", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Garbage, "", 0, QStringLiteral("-1024|Not valid JSON"), "", false, std::nullopt},
        {"receipt refused by myDATA", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::MyDataErrors, "", 0, "*", "101|203|{", false, std::nullopt},
        {"receipt kept by the provider for later, then fetched", SignAnswer::Sign, FakeViva::Outcome::Approve,
         CancelAnswer::Cancel, SendAnswer::ProviderFailure, "", 0, "", "", true, 2},
        {"receipt answered 404", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::NotFound, "", 0, "*", "404|", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        FakeProvider1 provider(kLogin, kPassword);
        provider.nextSigning(c.sign);
        provider.nextCancel(c.cancel);
        provider.next(c.send);
        FakeViva viva;
        viva.next({FakeViva::Start::Accept, 1, c.terminal, c.terminal == FakeViva::Outcome::Decline ? declined : ""});
        std::unique_ptr<TPOS> pos = terminal(viva);
        ASSERT_TRUE(pos && pos->IsReady());

        const int id = addPayment(kCollections, kRetailCustomer, 12.40);
        dm->AddCorrelatedToDB(kSettledMark, id);
        TProviderPaymentState state;
        TPOSProviderExchange exchange(*dm, provider1(provider.url()), nullptr, state);
        const Run run = pay(exchange, *pos, id, 12.40);

        if (c.signError == QLatin1String("*")) {
            EXPECT_TRUE(run.signError.startsWith(declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\n")))
                << run.signError.toStdString();
        } else {
            EXPECT_EQ(run.signError, c.signError);
        }
        EXPECT_EQ(provider.refusedLogins(), 0);
        ASSERT_EQ(provider.signings().size(), 1);
        const Json signing = provider.signings().at(0).json();
        EXPECT_EQ(QString::fromStdString(signing.at("externalSystemId").get<std::string>()), state.FUniqueRequestID);
        const bool signedOk = c.sign == SignAnswer::Sign;
        EXPECT_EQ(viva.starts().size(), signedOk ? 1 : 0); // the terminal waits for a signature
        ASSERT_EQ(provider.signatureCancellations().size(), c.cancellations);
        if (c.cancellations) {
            EXPECT_EQ(provider.signatureCancellations().at(0).json(), (Json{{"hSignature", "H-SIG-1"}}));
        }

        const bool reachedReceipt = run.signError.isEmpty();
        EXPECT_EQ(run.paid, reachedReceipt);
        EXPECT_EQ(provider.sends().size(), reachedReceipt ? 1 : 0);
        if (c.sendError == QLatin1String("*")) {
            EXPECT_TRUE(run.sendError.startsWith(QLatin1String(c.sendErrorStart))) << run.sendError.toStdString();
        } else {
            EXPECT_EQ(run.sendError, c.sendError);
        }
        EXPECT_EQ(run.outcome == TReceiptOutcome::Registered, c.registered);

        const DbRow stored = payment(id);
        EXPECT_EQ(stored.optInteger("TransmissionFailure"), c.failure);
        EXPECT_EQ(stored.isNull("POSPmntNum"), !reachedReceipt);
        EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), c.registered ? 1 : 0);
        if (c.registered) {
            const FakeProvider1::Held held = provider.held().at(0);
            EXPECT_EQ(stored.longInteger("MyData_invoiceMark"), held.mark);
            EXPECT_EQ(stored.text("MyData_invoiceUid"), held.uid);
            EXPECT_EQ(stored.text("MyData_authenticationCode"), QStringLiteral("AUTH-%1").arg(held.mark));
            EXPECT_EQ(stored.text("MyData_qrCodeUrl"), QStringLiteral("https://provider.example/i/%1").arg(held.mark));
            EXPECT_TRUE(stored.flag("IsSimInvoice"));
            EXPECT_EQ(stored.text("ExternalSystemId"), state.FUniqueRequestID);
            EXPECT_EQ(stored.text("POSTempUid"), QStringLiteral("TMP-1"));
            EXPECT_TRUE(dm->NeedRefresh());
        } else {
            EXPECT_TRUE(stored.isNull("MyData_invoiceMark"));
        }
        for (const char* table : {"TAKINGS", "POSPAYMENTS", "ProviderTrans", "PosTrans"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
}

// The requests as the provider receives them: the signing body, the exchange
// log (the signature and temporary uid on the signing row, the short form on
// the receipt's), the receipt document and the copies kept.
TEST_P(PosProviderSigning, RequestsLogAndCopies)
{
    FakeProvider1 provider(kLogin, kPassword);
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kRetailCustomer, 12.40);
    dm->AddCorrelatedToDB(kSettledMark, id);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(*dm, provider1(provider.url()), nullptr, state);
    const Run run = pay(exchange, *pos, id, 12.40);
    ASSERT_TRUE(run.signError.isEmpty() && run.sendError.isEmpty()) << run.signError.toStdString()
                                                                    << run.sendError.toStdString();
    const QString requestId = state.FUniqueRequestID;
    EXPECT_EQ(requestId, QStringLiteral("2024.05.10.10.20.30.400.00000"));

    const Json expectedSigning = Json::parse(R"({
        "externalSystemId": "2024.05.10.10.20.30.400.00000", "issuerVatNumber": "094019245",
        "invoiceIssueDate": "2024-05-10", "invoiceIssueTime": "10:20:30", "companyBranch": 0,
        "invoiceType": "8.4", "invoiceSeries": "ΑΕΙ", "netValue": 12.4, "vatAmount": 0, "totalValue": 12.4,
        "paymentAmount": 12.4, "terminalId": "16000001", "nspCode": "NSP1"})");
    EXPECT_EQ(provider.signings().at(0).json(), expectedSigning);
    EXPECT_EQ(Json::parse(snapshot(QStringLiteral("createSimSign.json")).toStdString()), expectedSigning);
    EXPECT_TRUE(snapshot(QStringLiteral("orvelik_response.txt")).contains("\"hSignature\": \"H-SIG-1\""));

    // The terminal got the signature: the temporary uid, message and both signatures.
    EXPECT_EQ(pos->UID(), QStringLiteral("TMP-1"));
    EXPECT_EQ(pos->Signature(), QStringLiteral("B-SIG-1"));
    EXPECT_EQ(pos->HSignature(), QStringLiteral("H-SIG-1"));
    EXPECT_EQ(pos->aadeProviderSignatureData(), FakeProvider1::SignatureMessage(1, 1240, 0, 1240));
    EXPECT_EQ(pos->Amount(), PosAmount::fromDouble(12.40));
    EXPECT_EQ(pos->TipAmount(), PosAmount::fromDouble(0.5));

    const std::vector<DbRow> log = AllRows(db().exec(QStringLiteral(
        "SELECT ProviderId, Url, UniqueRequestID, Request, ResponseStatus, Signature, POSTempUid, UserRequestID "
        "FROM ProviderTrans ORDER BY PrvTransID")));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].integer("ProviderId"), 4);
    EXPECT_EQ(log[0].text("Url"), provider.url() + QStringLiteral("/createSimSign"));
    EXPECT_EQ(log[0].text("UniqueRequestID"), requestId);
    EXPECT_EQ(Json::parse(log[0].text("Request").toStdString()), expectedSigning);
    EXPECT_EQ(log[0].text("ResponseStatus"), QStringLiteral("200"));
    EXPECT_EQ(log[0].text("Signature"), QStringLiteral("H-SIG-1"));
    EXPECT_EQ(log[0].text("POSTempUid"), QStringLiteral("TMP-1"));
    EXPECT_EQ(log[0].text("UserRequestID"), QStringLiteral("{00000901-ABCD-4EF0-9A12-00000000ABCD}"));
    EXPECT_EQ(log[1].text("Url"), provider.url() + QStringLiteral("/sendSimInvoice"));
    EXPECT_EQ(log[1].integer("ProviderId"), 4);
    EXPECT_EQ(log[1].text("UniqueRequestID"), requestId);

    const Json expectedShort = Json::parse(R"({"invoice": {
        "tidNsp": "16000001", "isUnsigned": true, "vatNumber": "0", "series": "ΑΕΙ", "aa": "1",
        "issueDate": "2024-05-10", "issueTime": "10:20:30", "invoiceType": "8.4", "totalNetValue": 12.4,
        "totalVatAmount": 0, "totalGrossValue": 12.4, "signature": "H-SIG-1", "tipAmount": 0.5,
        "transactionId": "b1d5a5c1-7f0e-4c5a-9e1f-5ad8d2b0c001", "nspCode": "NSP1"}})");
    EXPECT_EQ(Json::parse(log[1].text("Request").toStdString()), expectedShort);

    const Json sent = provider.sends().at(0).json().at("invoice").at(0);
    EXPECT_FALSE(sent.contains("transmissionFailure"));
    EXPECT_EQ(sent.at("counterpart"), Json::parse(R"({"vatNumber": "000000000", "country": "GR", "branch": 0,
        "address": {"postalCode": "00000", "city": "ΠΕΛ.ΛΙΑΝ."}})"));
    EXPECT_EQ(sent.at("invoiceHeader").at("multipleConnectedMarks"), Json::array({kSettledMark}));
    EXPECT_EQ(sent.at("paymentMethods"), Json::parse(R"({"paymentMethodDetails": [{"type": 7, "amount": 12.4}]})"));
    EXPECT_EQ(sent.at("extra").at("movePurpose"), "Είσπραξη");
    EXPECT_EQ(sent.at("extra").at("customerSendEmail"), false);
    EXPECT_EQ(sent.at("extra").at("salerName"), "Εταιρεία προς επίδειξη");
    EXPECT_EQ(sent.at("extra").at("signature"), "H-SIG-1");
    EXPECT_EQ(sent.at("tidNsp"), "16000001");
    EXPECT_EQ(sent.items().begin().key(), "isUnsigned");
    EXPECT_EQ(std::prev(sent.end()).key(), "tidNsp");

    // The receipt's copies in the submission folder of the payment's month.
    const QDir month(home.path() + QStringLiteral("/InvoiceSubmissions/2024/5"));
    EXPECT_EQ(month.entryList({QStringLiteral("sendSimPmnt_ΑΕΙ-1_*.json")}, QDir::Files).size(), 1);
    EXPECT_EQ(month.entryList({QStringLiteral("sendSimPmnt_resp_ΑΕΙ-1_*.txt")}, QDir::Files).size(), 1);
}

// A receipt that could not be delivered goes again with its failure mark; a
// provider that holds it already (603) has it fetched by the uid it named.
TEST_P(PosProviderSigning, ResendAndFetchOfAReceiptTheProviderHolds)
{
    FakeProvider1 provider(kLogin, kPassword);
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kWholesaleCustomer, 20);
    provider.next(SendAnswer::ServerError);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(*dm, provider1(provider.url()), nullptr, state);
    const Run run = pay(exchange, *pos, id, 20);
    EXPECT_EQ(run.sendError, QStringLiteral("522|Connection timed out"));
    EXPECT_EQ(payment(id).optInteger("TransmissionFailure"), 1);

    // A later window: a state of its own, the payment's stored ids.
    TProviderPaymentState later;
    TPOSProviderExchange again(*dm, provider1(provider.url()), nullptr, later);
    TPOSReceiptSender sender(db(), *dm, again);
    EXPECT_EQ(sender.ResendReceipt(id), TReceiptOutcome::Registered);
    ASSERT_EQ(provider.sends().size(), 2);
    EXPECT_EQ(provider.sends().at(1).json().at("invoice").at(0).at("transmissionFailure"), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), 1);
    const qint64 mark = payment(id).longInteger("MyData_invoiceMark");
    EXPECT_EQ(mark, provider.held().at(0).mark);
    EXPECT_EQ(later.FProviderId, 4); // logged under the signing's POS provider

    // The registration lost (as if the reply never came): the provider holds the receipt.
    db().exec(QStringLiteral("UPDATE POSPAYMENTS SET MyData_invoiceMark = NULL, MyData_invoiceUid = NULL WHERE "
                             "POSPmntID = ?"),
              {id});
    EXPECT_EQ(sender.ResendReceipt(id), TReceiptOutcome::Registered);
    EXPECT_EQ(later.FTransmissionFailure, ProviderOutcome::AlreadyHeld);
    EXPECT_EQ(later.FInvSendUid, provider.held().at(0).uid);
    ASSERT_EQ(provider.statusRequests().size(), 1);
    EXPECT_EQ(provider.statusRequests().at(0).json(), (Json{{"uid", provider.held().at(0).uid.toStdString()}}));
    EXPECT_EQ(payment(id).longInteger("MyData_invoiceMark"), mark);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), 1);
}

// A provider that cannot be reached: the signing fails with the transport's
// text, logged as "No internet connection"; nothing is cancelled or paid.
TEST_P(PosProviderSigning, UnreachableProvider)
{
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kRetailCustomer, 5);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(*dm, provider1(QStringLiteral("https://127.0.0.1:%1").arg(UnusedLocalPort())), nullptr,
                                  state);
    const Run run = pay(exchange, *pos, id, 5);
    EXPECT_TRUE(run.signError.startsWith(QLatin1String("-65535|"))) << run.signError.toStdString();
    EXPECT_GT(run.signError.size(), 7);
    EXPECT_EQ(state.FTransmissionFailure, ProviderOutcome::NoReply);
    EXPECT_TRUE(viva.starts().isEmpty());
    const DbRow log = row(QStringLiteral("SELECT Response, ResponseStatus FROM ProviderTrans"));
    EXPECT_TRUE(log.text("Response").startsWith(TPOSProviderExchange::NoConnectionPrefix));
    EXPECT_TRUE(log.isNull("ResponseStatus"));
}

// Refusals before anything is sent: a mail order on a terminal that does not
// take one, a transaction type the provider does not know.
TEST_P(PosProviderSigning, RefusalsBeforeTheProviderIsAsked)
{
    FakeProvider1 provider(kLogin, kPassword);
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kRetailCustomer, 5);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(*dm, provider1(provider.url()), nullptr, state);
    const TSignRequest request = ReceiptSignRequest(*dm->ReadPayment(id), 5);
    EXPECT_EQ(errorOf([&] { exchange.SignAndPay(*pos, request, TTerminalPayment{5, 0, 4, 0}); }),
              TPOSProviderExchange::MailOrderRefused);
    EXPECT_EQ(errorOf([&] { exchange.SignAndPay(*pos, request, TTerminalPayment{5, 0, 2, 0}); }),
              TPOSProviderExchange::WrongTransactionType);
    EXPECT_TRUE(provider.signings().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ProviderTrans")), 0);
}

QV_INSTANTIATE_ENGINES(PosProviderSigning);

// The signature handed to each family of drivers: the message's fields by
// layout, the amounts in cents, and which signature goes where.
TEST(PosSignatureHandOver, EveryFamilyAndLayout)
{
    struct Case {
        const char* name;
        int posProvider;
        int paroxosId;
        QString aadeProviderId;
        QString nspCode;
        QString message;
        QString uid, mark, timestamp;
        std::optional<double> net, vat, total; // none: not set from the message
        QString signature, hSignature;
        QString error;
    } cases[] = {
        {"cloud terminal, provider 1: layout A, the h-signature twice", 1, 1, "2", "", "U1;M1;T1;1000;240;1240;", "U1",
         "M1", "T1", 10, 2.4, 12.4, "H", "H", ""},
        {"Nexi alternative, provider 1: layout A, both signatures", 8, 1, "2", "", "U1;M1;T1;1000;240;1240;", "U1", "M1",
         "T1", 10, 2.4, 12.4, "B", "H", ""},
        {"middleware: layout B skips the fourth field", 10, 1, "2", "", "U1;M1;T1;X;500;0;500;", "U1", "M1", "T1", 5,
         0, 5, "B", "H", ""},
        {"provider 2, provider id 19: fields 4 to 6", 2, 2, "19", "", "U2;M2;T2;700;0;700;", "U2", "M2", "T2", 7, 0, 7,
         "B", "B", ""},
        {"provider 2, provider id 4, nsp 2: fields 4 to 6", 3, 2, "4", "2", "U2;M2;T2;700;0;700;", "U2", "M2", "T2", 7,
         0, 7, "B", "B", ""},
        {"provider 2, provider id 4, another nsp: fields 5 to 7", 3, 2, "4", "1", "U2;M2;T2;X;300;0;300;", "U2", "M2",
         "T2", 3, 0, 3, "B", "B", ""},
        {"provider 2, another provider id: no amounts", 5, 2, "7", "", "U2;M2;T2;700;0;700;", "U2", "M2", "T2",
         std::nullopt, std::nullopt, std::nullopt, "B", "B", ""},
        {"provider 2, a provider id that is not a number", 5, 2, "x", "", "U2;M2;T2;", "", "", "", std::nullopt,
         std::nullopt, std::nullopt, "", "", TPOSProviderExchange::BadProviderId.arg("x")},
        {"an amount that is not whole cents", 1, 1, "2", "", "U1;M1;T1;10.5;0;10.5;", "", "", "", std::nullopt,
         std::nullopt, std::nullopt, "", "", TPOSProviderExchange::BadAmountField.arg("10.5")},
        {"Viva: the temporary uid and the message as they are", 4, 1, "2", "", "U1;M1;T1;1000;240;1240;", "TMP", "",
         "", std::nullopt, std::nullopt, std::nullopt, "B", "H", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPosDriverArgs args;
        args.aProviderID = c.posProvider;
        args.aaadeProviderID = c.aadeProviderId;
        args.aNspCode = c.nspCode;
        SignatureOnlyDriver pos(args);
        TProviderPaymentState state;
        state.FTempUID = QStringLiteral("TMP");
        state.bSignature = QStringLiteral("B");
        state.hSignature = c.paroxosId == 2 ? QStringLiteral("B") : QStringLiteral("H");
        state.signatureMessage = c.message;
        const QString error =
            errorOf([&] { TPOSProviderExchange::HandSignatureToDriver(pos, c.paroxosId, state); });
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(pos.UID(), c.uid);
        EXPECT_EQ(pos.Mark(), c.mark);
        EXPECT_EQ(pos.SignatureTimestamp(), c.timestamp);
        EXPECT_EQ(pos.NetAmount(), PosAmount::fromDouble(c.net.value_or(0)));
        EXPECT_EQ(pos.VatAmount(), PosAmount::fromDouble(c.vat.value_or(0)));
        EXPECT_EQ(pos.TotalAmount(), PosAmount::fromDouble(c.total.value_or(0)));
        EXPECT_EQ(pos.Signature(), c.signature);
        EXPECT_EQ(pos.HSignature(), c.hSignature);
        if (c.posProvider == 4) {
            EXPECT_EQ(pos.aadeProviderSignatureData(), c.message);
        }
    }
}

// The request id: the time to the millisecond and five digits of the draw.
TEST(PosRequestId, TimeAndRandomPart)
{
    FakeClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)));
    clock.setRandom(42);
    EXPECT_EQ(NewUniqueRequestID(), QStringLiteral("2024.01.02.03.04.05.006.00042"));
    clock.setRandom(70000);
    EXPECT_EQ(NewUniqueRequestID(), QStringLiteral("2024.01.02.03.04.05.006.65535"));
}
