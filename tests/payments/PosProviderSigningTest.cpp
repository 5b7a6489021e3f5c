/*
 * Exercises the whole path of a card payment: a provider signs it, a terminal takes the money, and
 * the receipt is sent and registered. The fixture's pay() drives that path for both e-invoicing
 * providers and sorts errors by the step that raised them, while the tests script the fakes
 * beforehand and afterwards compare recorded requests, database rows and the shared
 * TProviderPaymentState. That state carries the request id, signatures and failure code from
 * signing to receipt, so one state serves one payment window and a resend starts with a new one.
 * Waiting and request ids follow the fake clock, which makes them exact. Two plain tests at the
 * end cover the signature hand-over and the request id without a database.
 */
#include "payments/PosProviderExchange.h"
#include "payments/PosReceiptSender.h"
#include "providers/EpsilonConnection.h"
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

// Mark of the document that a collection settles. It goes in through AddCorrelatedToDB and must
// come back out in the receipt, under multipleConnectedMarks for provider 1 and correlatedInvoices
// for provider 2. It needs 64 bits.
constexpr qint64 kSettledMark = 400001000000777LL;
// Used both for the fake provider's accepted login and for the company record in provider1(), so
// the two agree and refusedLogins() can be expected to stay at 0.
const QString kLogin = QStringLiteral("qeb-user");
const QString kPassword = QStringLiteral("qeb-pass");

// A driver that only takes the signature: the hand-over to each family.
class SignatureOnlyDriver : public TPOS {
public:
    // The args decide how the hand-over treats this driver: its POS provider id, its AADE provider
    // id and its NSP code are the inputs the last table varies.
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
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the code would go on to prepare a database for a test that is not going to run.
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
        // The stored address ends in a slash, yet the log is expected to hold url +
        // "/createSimSign" with a single one. The exchange therefore has to join base and path
        // without doubling it.
        rec.ParoxosServerUrl = url + QLatin1Char('/');
        rec.ParoxosLoginName = kLogin;
        rec.ParoxosLoginPass = kPassword;
        rec.CompanyVatNum = QStringLiteral("094019245");
        return rec;
    }

    // Unlike provider1(), this record carries no address and no login. Those belong to the session
    // that epsilonSession() builds, which the exchange is given separately.
    TMyDataRec provider2() const
    {
        TMyDataRec rec;
        rec.IsParoxos = true;
        rec.ParoxosIsActive = true;
        rec.ParoxosSubmitType = 0;
        rec.ParoxosId = Provider::Epsilon;
        rec.CompanyVatNum = QStringLiteral("094019245");
        return rec;
    }

    // A provider-2 session that logs in to the fake when first asked.
    static std::unique_ptr<TEpsilonJWT> epsilonSession(FakeProvider2& provider)
    {
        return std::make_unique<TEpsilonJWT>(EpsilonLoginSettings{provider.url(), QStringLiteral("key"),
                                                                  QStringLiteral("user@example.gr"),
                                                                  QStringLiteral("pass"), 5000});
    }

    // The provider-4 terminal's driver as the payment run makes it.
    std::unique_ptr<TPOS> terminal(FakeViva& viva)
    {
        configureProvider(4, viva.baseUrl(), QLatin1String(FakeViva::ClientId), QLatin1String(FakeViva::ClientSecret));
        // configureProvider takes no source code, so it is written to the provider row separately.
        // This comes before the factory runs, because the driver is made from what the database
        // holds.
        db().exec(QStringLiteral("UPDATE POSProviders SET CompanyID = ? WHERE POSProviderId = 4"),
                  {QLatin1String(FakeViva::SourceCode)});
        const int posId = addTerminal(4, QStringLiteral("Viva 1"), QLatin1String(FakeViva::TerminalId),
                                      QStringLiteral("unused"), QString());
        // The driver comes out of the standard factory by terminal id, so these tests also depend
        // on the rows written above being enough to choose and set up a provider 4 driver.
        std::unique_ptr<TCustomPOS> made = PosDriverFactory(db(), StandardPosDrivers(), tokens).CreateForTerminal(posId);
        std::unique_ptr<TPOS> pos(dynamic_cast<TPOS*>(made.release()));
        pos->setAppPath(home.path() + QLatin1Char('/'));
        pos->SetAFM(QStringLiteral("094019245"));
        // Connects the driver's own requests and responses to the data module's loggers. The
        // exchange's calls to the e-invoicing provider are a separate matter: they are checked in
        // ProviderTrans.
        pos->setWriteRequestToDB(dm->RequestLogger());
        pos->setWriteResponseToDB(dm->ResponseLogger());
        return pos;
    }

    // What one pay() call ended with. The two error texts are kept apart so a test can tell which
    // step failed. An empty outcome means that the receipt step was not reached or that it threw.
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
            // ReadPayment's result is dereferenced at once, so the payment must already be in the
            // database. The 0.5 is a tip on top of the amount, and the first 0 after it is the
            // transaction type, which the refusal test sets to 4 and 2.
            run.paid = exchange.SignAndPay(pos, ReceiptSignRequest(*dm->ReadPayment(id), amount),
                                           TTerminalPayment{amount, 0.5, 0, 0});
        } catch (const Error& e) {
            // Returning here keeps the receipt step from running after a failed signing or a
            // declined card. Since the assignment above did not happen, paid stays false.
            // Exceptions of other types are not caught and fail the test.
            run.signError = e.message();
            return run;
        }
        TPOSReceiptSender sender(db(), *dm, exchange);
        // Polling has to be set before the registration starts, as provider 2 may answer a receipt
        // as pending and RegisterPaidReceipt then waits by these limits.
        sender.setPolling(polling);
        try {
            run.outcome = sender.RegisterPaidReceipt(id);
        } catch (const Error& e) {
            run.sendError = e.message();
        }
        return run;
    }

    // Reads the row afresh on each call, so tests that resend a receipt see what the latest
    // attempt stored.
    DbRow payment(int id) { return row(QStringLiteral("SELECT * FROM POSPAYMENTS WHERE POSPmntID = ?"), {id}); }

    // A fresh terminal whose next payment ends with the outcome (a decline says "Insufficient funds").
    std::unique_ptr<TPOS> answeringTerminal(FakeViva& viva, FakeViva::Outcome outcome)
    {
        // terminal() adds a row each time it is called, and the tables of cases call it once per
        // case. Removing the old rows first leaves the new terminal as the only one.
        db().exec(QStringLiteral("DELETE FROM PosTerminals"));
        // The answer is queued before the driver exists, so the first payment started on it meets
        // this outcome. Only a decline carries a text, and that text is what the signing step is
        // expected to raise.
        viva.next({FakeViva::Start::Accept, 1, outcome, outcome == FakeViva::Outcome::Decline ? Declined : QString()});
        return terminal(viva);
    }
    // A collection of 12.40 settling one document, as the window posts it.
    int settlingCollection()
    {
        // The amount must match the 12.40 that the callers pass to pay(), since the payment row
        // and the signed amount describe the same collection.
        const int id = addPayment(kCollections, kRetailCustomer, 12.40);
        dm->AddCorrelatedToDB(kSettledMark, id);
        return id;
    }
    // What a case left behind goes before the next.
    void clearPayments()
    {
        // The cases share one database, and some checks count rows. Leftover payments, takings or
        // log rows from one case would otherwise still be there for the next.
        for (const char* table : {"TAKINGS", "POSPAYMENTS", "ProviderTrans", "PosTrans"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    // A text exactly, or, for an expectation ending in "*", its start.
    static void ExpectText(const QString& actual, const QString& expected)
    {
        // The star lets a case pin only the stable beginning of a text: "404|*" accepts whatever
        // follows "404|". An empty expectation has no star and matches only an empty text, so an
        // unexpected error still fails the case.
        if (expected.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(actual.startsWith(expected.chopped(1))) << actual.toStdString();
        else
            EXPECT_EQ(actual.toStdString(), expected.toStdString());
    }

    static inline const QString Declined = QStringLiteral("Insufficient funds");

    // Belongs to the fixture because the factory in terminal() is a temporary, while the drivers
    // it makes go on living in the test bodies.
    PosTokenCache tokens;
    // Provider 2's receipt is polled every half second for at most three seconds.
    TReceiptPolling polling{500, 3000};
};

// Every outcome of the signing, the terminal and the receipt: what the user
// is shown, what was cancelled, and what is stored on the receipt.
TEST_P(PosProviderSigning, SignPayAndRegisterOfEveryOutcome)
{
    // A signature without its message, an unreadable answer and a 503 are all expected to end in
    // this one text, so the user sees the same error for any of the three.
    const QString invalid = QStringLiteral("-1026|") + TPOSProviderExchange::InvalidSignature;
    const QString declined = Declined;
    // One row scripts the answers of a whole run, though an early stop leaves later ones unused:
    // the cancel answer matters only when the terminal declines. The user's text then grows by
    // what went wrong with the cancellation. A decline whose cancellation times out reads
    // "Insufficient funds", then "hSignature: H-SIG-1", then "522|Connection timed out", each on
    // its own line.
    struct Case {
        const char* name;
        SignAnswer sign;
        FakeViva::Outcome terminal;
        CancelAnswer cancel;
        SendAnswer send;
        QString signError;   // the text raised by the signing step ("" none; ending in "*": its start)
        // Expected cancel requests: 1 whenever a signed payment is declined, even if the
        // cancellation itself then fails, and 0 when the signing failed, as there is no signature
        // to give back.
        int cancellations;
        QString sendError;   // the text raised by the receipt step
        // Stands for three things checked together: the outcome is Registered, the mark is stored
        // on the payment, and one TAKINGS row exists.
        bool registered;
        // Nothing here expects a NULL column. It becomes 1 when the delivery ended in a 522, and 2
        // when the provider kept the receipt for later, a case that still ends registered. A
        // refusal, a 404 or an unreadable answer leaves it NULL.
        std::optional<int> failure; // the receipt's TransmissionFailure
    } cases[] = {
        {"signed, paid and registered", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, "", 0, "", true, std::nullopt},
        {"signing refused", SignAnswer::Refuse, FakeViva::Outcome::Approve, CancelAnswer::Cancel, SendAnswer::Accept,
         FakeProvider1::SigningRefusal + QLatin1Char('|') + FakeProvider1::SigningRefusalDetails, 0, "", false,
         std::nullopt},
        {"signature without its message", SignAnswer::NoMessage, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", false, std::nullopt},
        {"signing answered with garbage", SignAnswer::Garbage, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", false, std::nullopt},
        {"signing answered 503", SignAnswer::ServerError, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Accept, invalid, 0, "", false, std::nullopt},
        {"terminal declines: the signature is cancelled", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::Cancel, SendAnswer::Accept, declined, 1, "", false, std::nullopt},
        {"terminal declines, the cancellation is refused", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::Refuse, SendAnswer::Accept,
         declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\ndescription: ") + FakeProvider1::CancelRefusal
             + QStringLiteral("\r\ndetails: hSignature"),
         1, "", false, std::nullopt},
        {"terminal declines, the cancellation fails", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::ServerError, SendAnswer::Accept,
         declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\n522|Connection timed out"), 1, "", false,
         std::nullopt},
        {"terminal declines, the provider keeps the signature", SignAnswer::Sign, FakeViva::Outcome::Decline,
         CancelAnswer::NotCancelled, SendAnswer::Accept, declined + QStringLiteral("\r\nhSignature: H-SIG-1\r\n*"), 1,
         "", false, std::nullopt},
        {"receipt not delivered: server error", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::ServerError, "", 0, QStringLiteral("522|Connection timed out"), false, 1},
        {"receipt answered with garbage", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::Garbage, "", 0, QStringLiteral("-1024|Not valid JSON"), false, std::nullopt},
        {"receipt refused by myDATA", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::MyDataErrors, "", 0, QStringLiteral("101|203|{*"), false, std::nullopt},
        {"receipt kept by the provider for later, then fetched", SignAnswer::Sign, FakeViva::Outcome::Approve,
         CancelAnswer::Cancel, SendAnswer::ProviderFailure, "", 0, "", true, 2},
        {"receipt answered 404", SignAnswer::Sign, FakeViva::Outcome::Approve, CancelAnswer::Cancel,
         SendAnswer::NotFound, "", 0, QStringLiteral("404|*"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case starts its request lists empty and its signature numbers at 1,
        // which is why "H-SIG-1" and "TMP-1" can be written as constants.
        FakeProvider1 provider(kLogin, kPassword);
        provider.nextSigning(c.sign);
        provider.nextCancel(c.cancel);
        provider.next(c.send);
        FakeViva viva;
        std::unique_ptr<TPOS> pos = answeringTerminal(viva, c.terminal);
        // An ASSERT leaves the whole test, so the remaining cases do not run. That is wanted here
        // because pos is dereferenced just below.
        ASSERT_TRUE(pos && pos->IsReady());

        const int id = settlingCollection();
        // Declared before the exchange, which works on it during the run, and read afterwards to
        // learn the request id that was generated. The nullptr passed next is the session, which
        // only provider 2 uses.
        TProviderPaymentState state;
        TPOSProviderExchange exchange(*dm, provider1(provider.url()), nullptr, state);
        const Run run = pay(exchange, *pos, id, 12.40);

        ExpectText(run.signError, c.signError);
        EXPECT_EQ(provider.refusedLogins(), 0);
        // One signing request is expected even for a refusal or a 503, so a failed signing is not
        // repeated. The ASSERT also guards the at(0) that follows.
        ASSERT_EQ(provider.signings().size(), 1);
        const Json signing = provider.signings().at(0).json();
        EXPECT_EQ(QString::fromStdString(signing.at("externalSystemId").get<std::string>()), state.FUniqueRequestID);
        const bool signedOk = c.sign == SignAnswer::Sign;
        EXPECT_EQ(viva.starts().size(), signedOk ? 1 : 0); // the terminal waits for a signature
        // Guards the at(0) below as well as checking the count. The cancellation's body must
        // consist of the h-signature alone.
        ASSERT_EQ(provider.signatureCancellations().size(), c.cancellations);
        if (c.cancellations) {
            EXPECT_EQ(provider.signatureCancellations().at(0).json(), (Json{{"hSignature", "H-SIG-1"}}));
        }

        // An empty signing error means that pay() went on to the receipt, so paid, the single send
        // and the assigned receipt number all have to follow from it.
        const bool reachedReceipt = run.signError.isEmpty();
        EXPECT_EQ(run.paid, reachedReceipt);
        EXPECT_EQ(provider.sends().size(), reachedReceipt ? 1 : 0);
        ExpectText(run.sendError, c.sendError);
        // The outcome is an optional, and an empty one compares unequal to Registered. A run that
        // threw or stopped early therefore counts as not registered without a separate check.
        EXPECT_EQ(run.outcome == TReceiptOutcome::Registered, c.registered);

        const DbRow stored = payment(id);
        EXPECT_EQ(stored.optInteger("TransmissionFailure"), c.failure);
        // The receipt number is given once signing and payment have succeeded, and it stays even
        // when the delivery fails. It remains NULL if the payment never went through.
        EXPECT_EQ(stored.isNull("POSPmntNum"), !reachedReceipt);
        EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), c.registered ? 1 : 0);
        if (c.registered) {
            // The stored mark, uid, authentication code and QR address are compared with what the
            // fake itself holds, so a value mixed up on the way to the database would show.
            const FakeProvider1::Held held = provider.held().at(0);
            EXPECT_EQ(stored.longInteger("MyData_invoiceMark"), held.mark);
            EXPECT_EQ(stored.text("MyData_invoiceUid"), held.uid);
            EXPECT_EQ(stored.text("MyData_authenticationCode"), QStringLiteral("AUTH-%1").arg(held.mark));
            EXPECT_EQ(stored.text("MyData_qrCodeUrl"), QStringLiteral("https://provider.example/i/%1").arg(held.mark));
            EXPECT_TRUE(stored.flag("IsSimInvoice"));
            // The id sent with the signing is kept on the payment. A later window depends on these
            // stored ids, because it starts with an empty state.
            EXPECT_EQ(stored.text("ExternalSystemId"), state.FUniqueRequestID);
            EXPECT_EQ(stored.text("POSTempUid"), QStringLiteral("TMP-1"));
            EXPECT_TRUE(dm->NeedRefresh());
        } else {
            EXPECT_TRUE(stored.isNull("MyData_invoiceMark"));
        }
        clearPayments();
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
    // Checks both errors at once and prints them, since everything below assumes a completed run
    // and reads the first elements of several lists.
    ASSERT_TRUE(run.signError.isEmpty() && run.sendError.isEmpty()) << run.signError.toStdString()
                                                                    << run.sendError.toStdString();
    const QString requestId = state.FUniqueRequestID;
    // Follows from the fixture's clock, 2024-05-10 10:20:30.400, with a random draw of zero as the
    // last five digits. The same id is then expected in the signing body and on both log rows.
    EXPECT_EQ(requestId, QStringLiteral("2024.05.10.10.20.30.400.00000"));

    // Json is an ordered_json, whose objects compare as sequences, so the order of the keys has to
    // match along with the values. The payment amount stays 12.4: the tip of 0.5 is not part of
    // what is signed.
    const Json expectedSigning = Json::parse(R"({
        "externalSystemId": "2024.05.10.10.20.30.400.00000", "issuerVatNumber": "094019245",
        "invoiceIssueDate": "2024-05-10", "invoiceIssueTime": "10:20:30", "companyBranch": 0,
        "invoiceType": "8.4", "invoiceSeries": "ΑΕΙ", "netValue": 12.4, "vatAmount": 0, "totalValue": 12.4,
        "paymentAmount": 12.4, "terminalId": "16000001", "nspCode": "NSP1"})");
    EXPECT_EQ(provider.signings().at(0).json(), expectedSigning);
    // The copy of the request on disk must hold the same body that went over the wire, and the
    // file beside it the provider's answer.
    EXPECT_EQ(Json::parse(snapshot(QStringLiteral("createSimSign.json")).toStdString()), expectedSigning);
    EXPECT_TRUE(snapshot(QStringLiteral("orvelik_response.txt")).contains("\"hSignature\": \"H-SIG-1\""));

    // The terminal got the signature: the temporary uid, message and both signatures.
    EXPECT_EQ(pos->UID(), QStringLiteral("TMP-1"));
    EXPECT_EQ(pos->Signature(), QStringLiteral("B-SIG-1"));
    EXPECT_EQ(pos->HSignature(), QStringLiteral("H-SIG-1"));
    // Amounts travel in the message as whole cents, so 12.40 becomes 1240 for net and total, with
    // 0 for the tax. This driver receives the message whole.
    EXPECT_EQ(pos->aadeProviderSignatureData(), FakeProvider1::SignatureMessage(1, 1240, 0, 1240));
    EXPECT_EQ(pos->Amount(), PosAmount::fromDouble(12.40));
    EXPECT_EQ(pos->TipAmount(), PosAmount::fromDouble(0.5));

    // Ordered by the row id, so log[0] is the signing and log[1] the receipt that followed it.
    const std::vector<DbRow> log = AllRows(db().exec(QStringLiteral(
        "SELECT ProviderId, Url, UniqueRequestID, Request, ResponseStatus, Signature, POSTempUid, UserRequestID "
        "FROM ProviderTrans ORDER BY PrvTransID")));
    ASSERT_EQ(log.size(), 2u);
    // This is the terminal's POS provider, 4, rather than the e-invoicing provider 1 whose address
    // stands in Url.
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

    // The log keeps this summary in place of the full document sent to the provider. It has the
    // receipt number "1", which the signing body lacks, and here the tip does appear, as tipAmount
    // beside an unchanged total of 12.4.
    const Json expectedShort = Json::parse(R"({"invoice": {
        "tidNsp": "16000001", "isUnsigned": true, "vatNumber": "0", "series": "ΑΕΙ", "aa": "1",
        "issueDate": "2024-05-10", "issueTime": "10:20:30", "invoiceType": "8.4", "totalNetValue": 12.4,
        "totalVatAmount": 0, "totalGrossValue": 12.4, "signature": "H-SIG-1", "tipAmount": 0.5,
        "transactionId": "b1d5a5c1-7f0e-4c5a-9e1f-5ad8d2b0c001", "nspCode": "NSP1"}})");
    EXPECT_EQ(Json::parse(log[1].text("Request").toStdString()), expectedShort);

    // In the document as sent, "invoice" is an array holding one receipt, whereas the short form
    // above has a plain object under the same key.
    const Json sent = provider.sends().at(0).json().at("invoice").at(0);
    // The key is left out of a first sending altogether. The resend test below expects it once an
    // earlier delivery has failed.
    EXPECT_FALSE(sent.contains("transmissionFailure"));
    EXPECT_EQ(sent.at("counterpart"), Json::parse(R"({"vatNumber": "000000000", "country": "GR", "branch": 0,
        "address": {"postalCode": "00000", "city": "ΠΕΛ.ΛΙΑΝ."}})"));
    EXPECT_EQ(sent.at("invoiceHeader").at("multipleConnectedMarks"), Json::array({kSettledMark}));
    // The payment line also carries 12.4, so the tip does not enter the receipt's amounts.
    EXPECT_EQ(sent.at("paymentMethods"), Json::parse(R"({"paymentMethodDetails": [{"type": 7, "amount": 12.4}]})"));
    EXPECT_EQ(sent.at("extra").at("movePurpose"), "Είσπραξη");
    EXPECT_EQ(sent.at("extra").at("customerSendEmail"), false);
    EXPECT_EQ(sent.at("extra").at("salerName"), "Εταιρεία προς επίδειξη");
    EXPECT_EQ(sent.at("extra").at("signature"), "H-SIG-1");
    EXPECT_EQ(sent.at("tidNsp"), "16000001");
    // Pins the first and last keys of the receipt, which is possible because the parsed document
    // keeps the order in which the keys arrived.
    EXPECT_EQ(sent.items().begin().key(), "isUnsigned");
    EXPECT_EQ(std::prev(sent.end()).key(), "tidNsp");

    // The receipt's copies in the submission folder of the payment's month.
    const QDir month(home.path() + QStringLiteral("/InvoiceSubmissions/2024/5"));
    // The two patterns do not overlap: after "sendSimPmnt_" the response's name goes on with
    // "resp_", so each count sees only its own kind of file. "ΑΕΙ-1" is the receipt's series and
    // number, and the star covers the rest of the name.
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
    // Applies to the next receipt sent, so the signing and the payment succeed and only the
    // delivery fails. The customer has been charged by then, which is why the receipt must be sent
    // again and not signed anew.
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
    // Works from the payment's stored data alone, with no signing and no terminal, through an
    // exchange whose state is still empty.
    EXPECT_EQ(sender.ResendReceipt(id), TReceiptOutcome::Registered);
    ASSERT_EQ(provider.sends().size(), 2);
    // The failure stored by the first attempt is read back and sent along, which tells this
    // document apart from a first sending.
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
    // The resend is answered as already held and names a uid, which the state keeps for the status
    // request. Exactly one such request is expected, and its body has that uid and nothing else.
    EXPECT_EQ(later.FTransmissionFailure, ProviderOutcome::AlreadyHeld);
    EXPECT_EQ(later.FInvSendUid, provider.held().at(0).uid);
    ASSERT_EQ(provider.statusRequests().size(), 1);
    EXPECT_EQ(provider.statusRequests().at(0).json(), (Json{{"uid", provider.held().at(0).uid.toStdString()}}));
    // Fetching must bring back the original mark, and the TAKINGS row left from the first
    // registration must not be doubled. A second one would book the same money twice.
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
    // A local port with no listener fails without leaving the machine, so the result does not
    // depend on the network.
    TPOSProviderExchange exchange(*dm, provider1(QStringLiteral("https://127.0.0.1:%1").arg(UnusedLocalPort())), nullptr,
                                  state);
    const Run run = pay(exchange, *pos, id, 5);
    EXPECT_TRUE(run.signError.startsWith(QLatin1String("-65535|"))) << run.signError.toStdString();
    // The prefix "-65535|" is itself 7 characters long, so a longer text proves that a description
    // from the transport follows it.
    EXPECT_GT(run.signError.size(), 7);
    EXPECT_EQ(state.FTransmissionFailure, ProviderOutcome::NoReply);
    EXPECT_TRUE(viva.starts().isEmpty());
    const DbRow log = row(QStringLiteral("SELECT Response, ResponseStatus FROM ProviderTrans"));
    EXPECT_TRUE(log.text("Response").startsWith(TPOSProviderExchange::NoConnectionPrefix));
    // There was no HTTP reply and so no status to store. The row is still written, with the
    // failure text in Response.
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
    // Built once and used for both attempts, since neither gets as far as changing the payment.
    const TSignRequest request = ReceiptSignRequest(*dm->ReadPayment(id), 5);
    // The third value is the transaction type. pay() uses 0, here 4 asks for a mail order and is
    // refused for this terminal, and the 2 below is not a type the exchange accepts.
    EXPECT_EQ(errorOf([&] { exchange.SignAndPay(*pos, request, TTerminalPayment{5, 0, 4, 0}); }),
              TPOSProviderExchange::MailOrderRefused);
    EXPECT_EQ(errorOf([&] { exchange.SignAndPay(*pos, request, TTerminalPayment{5, 0, 2, 0}); }),
              TPOSProviderExchange::WrongTransactionType);
    EXPECT_TRUE(provider.signings().isEmpty());
    // The refusals come before the log is written too, so ProviderTrans stays empty. An
    // unreachable provider, by contrast, does leave a row.
    EXPECT_EQ(count(QStringLiteral("ProviderTrans")), 0);
}

// ---- provider 2 ---------------------------------------------------------------------------------

namespace {
using Answer2 = FakeProvider2::Answer;
using SignAnswer2 = FakeProvider2::SignAnswer;
using CancelAnswer2 = FakeProvider2::CancelAnswer;
} // namespace

// Every outcome of provider 2's signing, the terminal and the receipt sent
// and polled: what the user is shown, what was cancelled, what is stored.
TEST_P(PosProviderSigning, Provider2SignPayAndRegisterOfEveryOutcome)
{
    const QString declined = Declined;
    const QString invalid = QStringLiteral("-1026|") + TPOSProviderExchange::InvalidSignature;
    // Laid out like provider 1's table, with the polling added. The texts differ: after a decline
    // provider 2's message goes straight on to the cancellation's error, without a line naming the
    // signature.
    struct Case {
        const char* name;
        SignAnswer2 sign;
        FakeViva::Outcome terminal;
        CancelAnswer2 cancel;
        Answer2 receipt;
        // Pending answers the fake gives before the signed one. With 2, three polls are expected,
        // two pending and a third that succeeds. The rows with -1 leave no receipt pending.
        int pendingPolls;
        QString signError; // "" none; ending in "*": a text starting with what comes before
        int cancellations;
        QString sendError; // the same
        bool registered;
        // Becomes 1 when polling runs out, when the receipt is answered 500, and when the provider
        // already had it in process. In the last case the receipt is registered all the same, so a
        // failure code does not by itself mean that registration failed.
        std::optional<int> failure;
        int polls;
    } cases[] = {
        {"signed, paid and registered at once", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::Signed, -1, "", 0, "", true, std::nullopt, 0},
        {"registered after two pending polls", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::Signed, 2, "", 0, "", true, std::nullopt, 3},
        {"polling reaches its limit", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::NeverSigned, 0, "", 0, QStringLiteral("1|") + TPOSReceiptSender::PollingLimit, false, 1, 6},
        {"signing refused", SignAnswer2::Refuse, FakeViva::Outcome::Approve, CancelAnswer2::Cancel, Answer2::Signed, -1,
         QStringLiteral("Validation|00030001|") + FakeProvider2::SigningRefusal, 0, "", false, std::nullopt, 0},
        {"signing answered with garbage", SignAnswer2::Garbage, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::Signed, -1, invalid, 0, "", false, std::nullopt, 0},
        {"terminal declines: the payment is cancelled", SignAnswer2::Sign, FakeViva::Outcome::Decline,
         CancelAnswer2::Cancel, Answer2::Signed, -1, declined, 1, "", false, std::nullopt, 0},
        {"terminal declines, the cancellation names another payment", SignAnswer2::Sign, FakeViva::Outcome::Decline,
         CancelAnswer2::OtherPayment, Answer2::Signed, -1, declined + QStringLiteral("\r\n{*"), 1, "", false,
         std::nullopt, 0},
        {"terminal declines, the cancellation is refused", SignAnswer2::Sign, FakeViva::Outcome::Decline,
         CancelAnswer2::Refuse, Answer2::Signed, -1,
         declined + QStringLiteral("\r\nValidation|00040001|") + FakeProvider2::CancelRefusal, 1, "", false,
         std::nullopt, 0},
        {"terminal declines, the cancellation fails", SignAnswer2::Sign, FakeViva::Outcome::Decline,
         CancelAnswer2::ServerError, Answer2::Signed, -1, declined + QStringLiteral("\r\n500|Internal Server Error"), 1,
         "", false, std::nullopt, 0},
        {"receipt answered with garbage", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::Garbage, -1, "", 0, QStringLiteral("-1024|Not valid JSON\r\n<html>Gateway</html>"), false,
         std::nullopt, 0},
        {"receipt refused without a code", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::RefusedWithoutCode, -1, "", 0, QStringLiteral("2|{*"), false, std::nullopt, 0},
        {"receipt refused", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel, Answer2::Refused, -1,
         "", 0, QStringLiteral("00010001|") + FakeProvider2::RefusedMessage, false, std::nullopt, 0},
        {"receipt answered 500", SignAnswer2::Sign, FakeViva::Outcome::Approve, CancelAnswer2::Cancel,
         Answer2::ServerError, -1, "", 0, QStringLiteral("500|Internal Server Error"), false, 1, 0},
        {"receipt held already: fetched by its payment's id", SignAnswer2::Sign, FakeViva::Outcome::Approve,
         CancelAnswer2::Cancel, Answer2::AlreadyInProcess, -1, "", 0, "", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProvider2 provider;
        provider.nextSigning(c.sign);
        provider.nextCancel(c.cancel);
        provider.next(c.receipt, c.pendingPolls);
        // The exchange gets only a raw pointer to this session, so the unique_ptr has to outlive
        // it. Declaring it before the exchange ensures that.
        std::unique_ptr<TEpsilonJWT> session = epsilonSession(provider);
        FakeViva viva;
        std::unique_ptr<TPOS> pos = answeringTerminal(viva, c.terminal);
        ASSERT_TRUE(pos && pos->IsReady());

        const int id = settlingCollection();
        TProviderPaymentState state;
        TPOSProviderExchange exchange(*dm, provider2(), session.get(), state);
        // The clock adds up its sleeping over all cases, so only the difference across this run
        // says how long this case waited.
        const qint64 sleptBefore = clock.slept();
        const Run run = pay(exchange, *pos, id, 12.40);

        ExpectText(run.signError, c.signError);
        ASSERT_EQ(provider.signings().size(), 1);
        EXPECT_EQ(viva.starts().size(), c.sign == SignAnswer2::Sign ? 1 : 0);
        ASSERT_EQ(provider.paymentCancellations().size(), c.cancellations);
        if (c.cancellations) {
            // Provider 2 identifies the payment to cancel by the request id together with the
            // signature, while provider 1 is sent the h-signature alone.
            EXPECT_EQ(provider.paymentCancellations().at(0).json(),
                      (Json{{"externalSystemId", state.FUniqueRequestID.toStdString()}, {"signature", "E-SIG-1"}}));
        }
        const bool reachedReceipt = run.signError.isEmpty();
        EXPECT_EQ(provider.receipts().size(), reachedReceipt ? 1 : 0);
        ExpectText(run.sendError, c.sendError);
        EXPECT_EQ(run.outcome == TReceiptOutcome::Registered, c.registered);
        EXPECT_EQ(provider.statusRequests().size(), c.polls);
        // Three polls must account for at least 1500 ms and six for 3000 ms. A receipt that is
        // already in process is left out, because the single request that fetches it is not held
        // to a waiting time.
        if (c.receipt == Answer2::Signed || c.receipt == Answer2::NeverSigned) {
            // The polls wait on the clock: no real time passes.
            EXPECT_GE(clock.slept() - sleptBefore, qint64(c.polls) * 500);
        }

        const DbRow stored = payment(id);
        EXPECT_EQ(stored.optInteger("TransmissionFailure"), c.failure);
        EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), c.registered ? 1 : 0);
        if (c.registered) {
            // The mark is taken from the stored row, and the uid, code and QR address are derived
            // from it, which proves that all four belong to the same receipt. The lower bound
            // shows that the number was issued by the fake.
            const qint64 mark = stored.longInteger("MyData_invoiceMark");
            EXPECT_GE(mark, FakeProvider2::FirstMark);
            EXPECT_EQ(stored.text("MyData_invoiceUid"), QStringLiteral("UID-%1").arg(mark));
            EXPECT_EQ(stored.text("MyData_authenticationCode"), QStringLiteral("AUTH-%1").arg(mark));
            EXPECT_EQ(stored.text("MyData_qrCodeUrl"), QStringLiteral("https://qr.example/%1").arg(mark));
            EXPECT_FALSE(stored.text("EpsilonProcessId").isEmpty());
            EXPECT_EQ(stored.text("POSTempUid"), QStringLiteral("TMP-E-1"));
        } else {
            EXPECT_TRUE(stored.isNull("MyData_invoiceMark"));
        }
        clearPayments();
    }
}

// Provider 2's requests: the version header with its blank and the bearer
// token on every call, the signing body, the envelope and its short form,
// and a receipt whose polling ran out sent again with the delayed-process code.
TEST_P(PosProviderSigning, Provider2RequestsAndResendAfterTheLimit)
{
    FakeProvider2 provider;
    // The receipt is accepted but never becomes signed, so the first run ends at the polling limit
    // and leaves something to resend.
    provider.next(Answer2::NeverSigned, 0);
    std::unique_ptr<TEpsilonJWT> session = epsilonSession(provider);
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kWholesaleCustomer, 20);
    dm->AddCorrelatedToDB(kSettledMark, id);
    TProviderPaymentState state;
    TPOSProviderExchange exchange(*dm, provider2(), session.get(), state);
    const Run run = pay(exchange, *pos, id, 20);
    EXPECT_EQ(run.sendError, QStringLiteral("1|") + TPOSReceiptSender::PollingLimit);

    const Json signing = provider.signings().at(0).json();
    // Differs from provider 1's body in form: date and time share one field with milliseconds, the
    // branch is a string, and a document number of "0" is sent although the receipt has none yet.
    EXPECT_EQ(signing, Json::parse(R"({
        "externalSystemId": "2024.05.10.10.20.30.400.00000", "issuerVatNumber": "094019245",
        "invoiceIssueDate": "2024-05-10T10:20:30.400Z", "companyBranch": "0", "invoiceType": "8.4",
        "invoiceSeries": "ΑΕΙ", "invoiceAA": "0", "netValue": 20, "vatAmount": 0, "totalValue": 20,
        "paymentAmount": 20, "terminalId": "16000001", "nspCode": "NSP1"})"));
    for (const FakeRequest& r : provider.signings() + provider.receipts() + provider.statusRequests()) {
        EXPECT_EQ(r.header("Authorization"), "Bearer " + provider.jwt().toUtf8()) << r.path.toStdString();
        // A receiver drops the blank around a header's value, as HTTP has it.
        EXPECT_EQ(r.header("X-Version"), QByteArray("3.0")) << r.path.toStdString();
    }
    // The trailing blank can be seen only on the request before it is sent, so it is checked here,
    // while the loop above compares the trimmed value.
    EXPECT_EQ(exchange.ProviderRequest(provider.url(), {}).headers.value("X-Version"), QByteArray("3.0 "));
    EXPECT_EQ(pos->UID(), QStringLiteral("TMP-E-1"));
    EXPECT_EQ(pos->Signature(), QStringLiteral("E-SIG-1"));
    // Provider 2 issues a single signature, and the driver is given it in both places.
    EXPECT_EQ(pos->HSignature(), QStringLiteral("E-SIG-1"));

    const Json envelope = provider.receipts().at(0).json();
    EXPECT_EQ(envelope.at("externalSystemId"), "2024.05.10.10.20.30.400.00000");
    EXPECT_FALSE(envelope.contains("identifier"));
    const Json& invoice = envelope.at("source").at("invoice");
    EXPECT_EQ(invoice.at("counterpart").at("vatNumber"), "1");
    EXPECT_EQ(invoice.at("counterpart").at("name"), "Πελάτης Χονδρικής");
    // Series and number are joined here, so the number is already assigned when the envelope is
    // built, unlike in the signing body.
    EXPECT_EQ(invoice.at("invoiceHeader").at("invoiceCode"), "ΑΕΙ-1");
    EXPECT_EQ(invoice.at("invoiceHeader").at("issueDate"), "2024-05-10T10:20:30.400Z");
    EXPECT_EQ(invoice.at("correlatedInvoices"), (Json::array({Json{{"mark", kSettledMark}}})));
    EXPECT_EQ(invoice.at("paymentMethods").at(0).at("signature"), "E-SIG-1");
    // Absent on the first sending. Its presence in the second is what the end of this test is
    // about.
    EXPECT_FALSE(invoice.contains("delayedProcessCode"));
    EXPECT_FALSE(invoice.contains("messages"));

    const std::vector<DbRow> logged =
        AllRows(db().exec(QStringLiteral("SELECT Url, Request FROM ProviderTrans ORDER BY PrvTransID")));
    ASSERT_EQ(logged.size(), 2u); // the signing and the receipt; the polls are not logged
    EXPECT_EQ(logged[1].text("Url"), provider.url() + QStringLiteral("/api/sendSync"));
    const Json shortForm = Json::parse(logged[1].text("Request").toStdString());
    EXPECT_EQ(shortForm.at("invoice").at("externalSystemId"), "2024.05.10.10.20.30.400.00000");
    EXPECT_EQ(shortForm.at("invoice").at("totalGrossValue"), 20);
    EXPECT_EQ(shortForm.at("invoice").at("signature"), "E-SIG-1");
    // Fixes the number of fields, so one added to or dropped from the short form is noticed even
    // though only three are compared by value.
    EXPECT_EQ(shortForm.at("invoice").size(), 14u);

    // A later window sends it again: failure 1 rides along as the delayed-process code.
    clock.set(QDateTime(QDate(2024, 5, 10), QTime(11, 0, 0, 5)));
    provider.next(Answer2::Signed);
    TProviderPaymentState later;
    TPOSProviderExchange again(*dm, provider2(), session.get(), later);
    TPOSReceiptSender sender(db(), *dm, again);
    EXPECT_EQ(sender.ResendReceipt(id), TReceiptOutcome::Registered);
    ASSERT_EQ(provider.receipts().size(), 2);
    EXPECT_EQ(provider.receipts().at(1).json().at("source").at("invoice").at("delayedProcessCode"),
              "2024.05.10.11.00.00.005");
    EXPECT_FALSE(payment(id).isNull("MyData_invoiceMark"));
    // The run that hit the polling limit must not have booked anything, so the resend's row is the
    // only one.
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("POSPmntID = %1").arg(id)), 1);
}

// Without a usable session nothing reaches the provider: the signing row is
// logged without a reply and the session's failure is raised.
TEST_P(PosProviderSigning, Provider2WithoutASession)
{
    FakeProvider2 provider;
    // Has to come before the first use of the session, because the session logs in only when it is
    // first asked.
    provider.refuseLogins();
    std::unique_ptr<TEpsilonJWT> session = epsilonSession(provider);
    FakeViva viva;
    std::unique_ptr<TPOS> pos = terminal(viva);
    const int id = addPayment(kCollections, kRetailCustomer, 5);
    // Covers a session whose login is refused and no session at all; both must raise the same
    // text. The casts give the two list elements one common type, which the range needs.
    for (EpsilonSession* given : {static_cast<EpsilonSession*>(session.get()), static_cast<EpsilonSession*>(nullptr)}) {
        TProviderPaymentState state;
        TPOSProviderExchange exchange(*dm, provider2(), given, state);
        EXPECT_EQ(pay(exchange, *pos, id, 5).signError, TPOSProviderExchange::SessionFailed);
    }
    EXPECT_TRUE(provider.signings().isEmpty());
    EXPECT_TRUE(viva.starts().isEmpty());
    // One row for each of the two attempts, both with no reply stored.
    EXPECT_EQ(count(QStringLiteral("ProviderTrans"), QStringLiteral("Response IS NULL")), 2);
}

// The TEST_P cases above run only if their suite is instantiated, which this does. The plain tests
// below use no fixture and run once each.
QV_INSTANTIATE_ENGINES(PosProviderSigning);

// The signature handed to each family of drivers: the message's fields by
// layout, the amounts in cents, and which signature goes where.
TEST(PosSignatureHandOver, EveryFamilyAndLayout)
{
    // The POS provider picks how provider 1's message is read, and for provider 2 the AADE
    // provider id does, with the NSP code deciding for id 4. Reading "U2;M2;T2;X;300;0;300;" by
    // fields 5 to 7 gives 3.00, 0 and 3.00, while fields 4 to 6 would start at the X.
    struct Case {
        const char* name;
        int posProvider;
        int paroxosId;
        QString aadeProviderId;
        QString nspCode;
        // Fields separated by semicolons: uid, mark and timestamp, then amounts in cents, so
        // 1000;240;1240 stands for 10.00, 2.40 and 12.40. A field such as "10.5" is refused rather
        // than rounded.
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
        // Provider 2 has just one signature, so the state holds it twice. Different letters for
        // provider 1 make it visible which of the two reaches which place.
        state.hSignature = c.paroxosId == 2 ? QStringLiteral("B") : QStringLiteral("H");
        state.signatureMessage = c.message;
        // HandSignatureToDriver is static and needs only the driver, the provider's id and the
        // state, so no exchange, database or fake has to be set up.
        const QString error =
            errorOf([&] { TPOSProviderExchange::HandSignatureToDriver(pos, c.paroxosId, state); });
        // errorOf gives "(no error)" when nothing was thrown, so rows with an empty error are
        // translated to that.
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        // After a refused message the driver's fields are not checked, and such rows leave the
        // expected values blank.
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(pos.UID(), c.uid);
        EXPECT_EQ(pos.Mark(), c.mark);
        EXPECT_EQ(pos.SignatureTimestamp(), c.timestamp);
        // Amounts that the message did not supply are expected to read as zero, which is what
        // value_or(0) stands for in the rows without amounts.
        EXPECT_EQ(pos.NetAmount(), PosAmount::fromDouble(c.net.value_or(0)));
        EXPECT_EQ(pos.VatAmount(), PosAmount::fromDouble(c.vat.value_or(0)));
        EXPECT_EQ(pos.TotalAmount(), PosAmount::fromDouble(c.total.value_or(0)));
        EXPECT_EQ(pos.Signature(), c.signature);
        EXPECT_EQ(pos.HSignature(), c.hSignature);
        // For POS provider 4 the message is passed on undivided. That is why its row expects the
        // uid "TMP" from the state instead of "U1" from the message, and an empty mark and
        // timestamp.
        if (c.posProvider == 4) {
            EXPECT_EQ(pos.aadeProviderSignatureData(), c.message);
        }
    }
}

// The request id: the time to the millisecond and five digits of the draw.
TEST(PosRequestId, TimeAndRandomPart)
{
    // NewUniqueRequestID takes no arguments, so time and draw reach it through this clock. The
    // single digits chosen show that each part is padded, with 6 ms written as "006".
    FakeClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)));
    clock.setRandom(42);
    EXPECT_EQ(NewUniqueRequestID(), QStringLiteral("2024.01.02.03.04.05.006.00042"));
    // A draw above 65535 is capped: 70000 gives 65535, where wrapping at 65536 would have given
    // 04464. The last part therefore always fits its five digits.
    clock.setRandom(70000);
    EXPECT_EQ(NewUniqueRequestID(), QStringLiteral("2024.01.02.03.04.05.006.65535"));
}
