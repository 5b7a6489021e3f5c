#include "providers/OrvelikInvoiceBuilder.h"
#include "providers/ProviderJson.h"
#include "providers/QebJSONDM.h"
#include "mydata/DocumentClaims.h"
#include "shell/core/Processes.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/providers/ProviderTestFiles.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/PeakMemory.h"

#include <QRegularExpression>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider1;

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

class ParoxosClientTest : public test::Provider1DocumentsTest {
protected:
    void SetUp() override
    {
        Provider1DocumentsTest::SetUp();
        if (IsSkipped())
            return;
        // The module takes one trailing "/" off the address.
        setProviderUrl(provider->url() + QLatin1Char('/'));
    }

    QString headerText(int invId, const char* column) { return header(invId).value(QString::fromLatin1(column).toLower()).toString(); }
    QString documentText(int invId, const char* column)
    {
        return document(invId).value(QString::fromLatin1(column).toLower()).toString();
    }
    QStringList archivedWith(const QString& prefix) const { return archiveFiles().filter(QRegularExpression(QLatin1Char('^') + prefix)); }
};

// How each answer to one document is stored and shown.
TEST_P(ParoxosClientTest, EachAnswerToASendIsStoredAsItCame)
{
    struct Case {
        const char* name;
        FakeProvider1::Answer answer;
        int state;                 // fnCheckmyDataInfo afterwards
        const char* errorsPrefix;  // "" none
        int failure;               // MyData_DHtransmissionFailure and INVOICES.MyData_TransmissionFailure, 0 none
        bool requestIdKept;        // the provider's request id on both rows
        QString shown;             // the message (its start)
    };
    const Case cases[] = {
        {"accepted", FakeProvider1::Answer::Accept, 0, "", 0, true, QString()},
        {"refused by myDATA", FakeProvider1::Answer::MyDataErrors, 1, "Λάθη Αποστολής myDATA:\r\n", 0, false,
         QStringLiteral("{\"userRequestID\"")},
        {"provider without myDATA", FakeProvider1::Answer::ProviderFailure, 1, "Λάθη Αποστολής παρόχου:\r\n", 2, true,
         FakeProvider1::FailureDescription},
        {"another provider error", FakeProvider1::Answer::ProviderError, 1, "Λάθη Αποστολής παρόχου:\r\n", 0, false,
         FakeProvider1::ErrorDescription},
        {"wrong login", FakeProvider1::Answer::Unauthorized, 1, "", 1, false,
         TQebJSONDM::Status401 + QStringLiteral("Unauthorized")},
        {"server down", FakeProvider1::Answer::ServerError, 1, "", 1, false,
         TProviderStatuses::Status5xx},
        {"not found", FakeProvider1::Answer::NotFound, 1, "", 0, false,
         ProviderReplyReader::NotAnObject},
        {"no answer", FakeProvider1::Answer::NeverAnswers, 1, "Η διαβίβαση δεν επιβεβαιώθηκε", 1, false,
         QStringLiteral("Η επικοινωνία με τον διακομιστή")},
    };
    int invId = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        addDomesticInvoice(invId);
        stage(invId);
        prompt->clear();
        provider->next(c.answer);
        send({invId});

        EXPECT_EQ(state(invId), c.state);
        const QString errors = headerText(invId, "MyData_DHresponseErrors");
        if (*c.errorsPrefix)
            EXPECT_TRUE(errors.startsWith(QString::fromUtf8(c.errorsPrefix))) << errors.toStdString();
        else
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_EQ(header(invId).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), c.failure);
        EXPECT_EQ(document(invId).value(QStringLiteral("mydata_transmissionfailure")).toInt(), c.failure);
        EXPECT_EQ(!headerText(invId, "Paroxos_userRequestID").isEmpty(), c.requestIdKept);
        EXPECT_EQ(!documentText(invId, "Paroxos_userRequestID").isEmpty(), c.requestIdKept);
        if (c.shown.isEmpty())
            EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(!prompt->texts().isEmpty() && prompt->texts().first().startsWith(c.shown))
                << prompt->texts().join(QLatin1Char('|')).toStdString();
    }
}

// Accepted: UID, MARK, authentication code and URL on the staging header,
// its classifications and the document, with the provider's request id.
TEST_P(ParoxosClientTest, AnAcceptedDocumentKeepsWhatTheProviderGaveIt)
{
    addDomesticInvoice(301);
    stage(301);
    send({301});

    ASSERT_EQ(provider->held().size(), 1);
    const FakeProvider1::Held held = provider->held().first();
    const QString mark = QString::number(held.mark);
    for (const QVariantMap& row : {header(301), document(301)}) {
        EXPECT_EQ(row.value(row.contains(QStringLiteral("mydata_dhmark")) ? QStringLiteral("mydata_dhmark")
                                                                        : QStringLiteral("mydata_invoicemark"))
                      .toString(),
                  mark);
        EXPECT_EQ(row.value(QStringLiteral("paroxos_userrequestid")).toString(), held.userRequestId);
    }
    EXPECT_EQ(headerText(301, "MyData_DHUID"), held.uid);
    EXPECT_EQ(documentText(301, "MyData_invoiceUid"), held.uid);
    EXPECT_EQ(headerText(301, "MyData_DHauthenticationCode"), QStringLiteral("AUTH-") + mark);
    EXPECT_EQ(documentText(301, "MyData_authenticationCode"), QStringLiteral("AUTH-") + mark);
    EXPECT_EQ(headerText(301, "MyData_DHqrCodeUrl"), QStringLiteral("https://provider.example/i/") + mark);
    EXPECT_EQ(documentText(301, "MyData_qrCodeUrl"), QStringLiteral("https://provider.example/i/") + mark);
    EXPECT_EQ(documentText(301, "MyData_IsErp"), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DCclassificationMark = ?"), {mark}),
              count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DHID = ?"), {headerId(301)}));
    // The whole reply, as it came and unescaped.
    const Json kept = Json::parse(headerText(301, "MyData_invXmlResponse").toStdString());
    EXPECT_EQ(kept["response"]["responses"][0]["invoiceMark"], held.mark);
    // Sent with the provider's login, to the address without its trailing "/".
    ASSERT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(provider->sends().first().path, QStringLiteral("/sendInvoice"));
    EXPECT_EQ(provider->refusedLogins(), 0);
    EXPECT_TRUE(prompt->texts().isEmpty());
}

// The archive holds what was sent and answered, and never the login; a
// second exchange in the same second keeps the first one's files.
TEST_P(ParoxosClientTest, TheArchiveHoldsTheBodiesOnlyNeverACredential)
{
    addDomesticInvoice(301);
    stage(301);
    provider->next(FakeProvider1::Answer::MyDataErrors);
    send({301});
    send({301});
    const QStringList files = archiveFiles();
    ASSERT_EQ(files, (QStringList{QStringLiteral("InvoicesDoc_ΤΙΠ-301_123000.json"),
                                  QStringLiteral("InvoicesDoc_ΤΙΠ-301_123000_1.json"),
                                  QStringLiteral("Paroxos_Response_ΤΙΠ-301_123000.json"),
                                  QStringLiteral("Paroxos_Response_ΤΙΠ-301_123000_1.json")}));
    ASSERT_EQ(provider->sends().size(), 2);
    EXPECT_EQ(archived(files[0]), Bom + provider->sends()[0].body);
    EXPECT_EQ(archived(files[1]), Bom + provider->sends()[1].body);
    EXPECT_TRUE(Json::parse(archived(files[2]).mid(3).toStdString())["response"].contains("errors"));
    EXPECT_EQ(Json::parse(archived(files[3]).mid(3).toStdString()),
              Json::parse(headerText(301, "MyData_invXmlResponse").toStdString()));
    const QByteArray basic = (ProviderLogin + QLatin1Char(':') + ProviderPassword).toUtf8().toBase64();
    for (const QString& name : files) {
        const QByteArray content = archived(name);
        EXPECT_TRUE(content.startsWith(Bom)) << name.toStdString();
        EXPECT_FALSE(content.contains(ProviderPassword.toUtf8())) << name.toStdString();
        EXPECT_FALSE(content.contains(ProviderLogin.toUtf8())) << name.toStdString();
        EXPECT_FALSE(content.contains(basic)) << name.toStdString();
        EXPECT_FALSE(content.contains("Authorization")) << name.toStdString();
    }
}

// The export of the current document writes its JSON and sends nothing.
TEST_P(ParoxosClientTest, TheExportWritesTheCurrentDocumentWithoutSendingIt)
{
    addDomesticInvoice(301);
    stage(301);
    auto m = module({301});
    EXPECT_EQ(test::errorOf([&] { m->aSubmitData(); }), TQebJSONDM::NotSelected);
    m->Open();
    m->aSubmitData();
    EXPECT_EQ(archiveFiles(), QStringList{QStringLiteral("InvoicesDoc_ΤΙΠ-301.json")});
    EXPECT_EQ(archived(QStringLiteral("InvoicesDoc_ΤΙΠ-301.json")),
              Bom + TOrvelikInvoiceBuilder(db()).BuildInvoiceJson(m->rows().front()));
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_EQ(state(301), 1);
}

// 401 ends the run: the document is marked as sent without connection and the
// next one is not sent.
TEST_P(ParoxosClientTest, AWrongLoginEndsTheRun)
{
    addDomesticInvoice(301);
    addDomesticInvoice(302);
    stage(301);
    stage(302);
    provider->next(FakeProvider1::Answer::Unauthorized);
    send({301, 302});

    EXPECT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(prompt->texts(), QStringList{TQebJSONDM::Status401 + QStringLiteral("Unauthorized")});
    EXPECT_EQ(header(301).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), 1);
    EXPECT_EQ(header(302).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), 0);
    EXPECT_EQ(state(302), 1);
}

// A post whose answer never came is not confirmed: the document goes again
// marked as sent without connection, the provider says it holds it (603),
// its outcome is asked for by UID and stored. It is transmitted once.
TEST_P(ParoxosClientTest, AnUnansweredSendIsAskedForOnTheNextRunNotSentTwice)
{
    addDomesticInvoice(301);
    stage(301);
    provider->next(FakeProvider1::Answer::AcceptUnanswered);
    send({301});
    EXPECT_EQ(state(301), 1);
    EXPECT_EQ(header(301).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), 1);
    EXPECT_TRUE(headerText(301, "MyData_DHresponseErrors").startsWith(ProviderNotConfirmed));
    ASSERT_EQ(provider->held().size(), 1);

    prompt->clear();
    send({301});
    ASSERT_EQ(provider->sends().size(), 2);
    EXPECT_EQ(Json::parse(provider->sends().last().body.toStdString())["invoice"][0]["transmissionFailure"], 1);
    ASSERT_EQ(provider->statusRequests().size(), 1);
    // The follow-up names the document by UID alone, on one line without blanks.
    EXPECT_EQ(provider->statusRequests().first().body, QByteArray("{\"uid\":\"UIDΤΙΠ301\"}"));
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(headerText(301, "MyData_DHMark"), QString::number(provider->held().first().mark));
    EXPECT_TRUE(headerText(301, "MyData_DHresponseErrors").isEmpty());
    EXPECT_EQ(provider->held().size(), 1);
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();
}

// A provider that cannot be reached at all (nothing listens on its port:
// nothing was sent) says there is no connection: a send keeps its
// transmission-failure mark without "not confirmed", a status request or a
// cancellation marks nothing. A send whose request went out and was never
// answered keeps its own text and "not confirmed".
TEST_P(ParoxosClientTest, AProviderThatCannotBeReachedSaysThereIsNoConnection)
{
    addDomesticInvoice(301); // sent
    addDomesticInvoice(302); // cancelled
    addDomesticInvoice(303); // asked for
    addDomesticInvoice(304); // sent, never answered
    for (int id : {301, 302, 303, 304})
        stage(id);
    send({302});
    markForCancellation(302);
    const QString reached = provider->url();
    const QString unreached = QStringLiteral("https://127.0.0.1:%1").arg(test::UnusedLocalPort());
    const QString noConnection = ProviderUnreachable::NoInternet;

    struct Case {
        const char* name;
        int invId;
        std::function<void(TQebJSONDM&)> run;
        bool providerReached;
        int failure;        // the transmission-failure mark on both rows afterwards
        bool notConfirmed;  // the staged errors say the send was not confirmed
        int stateAfter;
    };
    const Case cases[] = {
        {"send", 301, [](TQebJSONDM& m) { m.aSendTo_Paroxos(); }, false, 1, false, 1},
        {"cancellation", 302, [](TQebJSONDM& m) { m.aCancelTo_Paroxos(); }, false, 0, false, 3},
        {"status request", 303, [](TQebJSONDM& m) { m.Open(); m.aGetRespFrom_Paroxos(); }, false, 0, false, 1},
        {"send never answered", 304, [](TQebJSONDM& m) { m.aSendTo_Paroxos(); }, true, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProviderUrl(c.providerReached ? reached : unreached);
        if (c.providerReached)
            provider->next(FakeProvider1::Answer::NeverAnswers);
        const qsizetype requestsBefore = provider->sends().size() + provider->cancellations().size()
                                         + provider->statusRequests().size();
        prompt->clear();
        c.run(*module({c.invId}));

        ASSERT_EQ(prompt->texts().size(), 1);
        EXPECT_EQ(prompt->texts().first() == noConnection, !c.providerReached) << prompt->texts().first().toStdString();
        EXPECT_EQ(provider->sends().size() + provider->cancellations().size() + provider->statusRequests().size()
                      - requestsBefore,
                  c.providerReached ? 1 : 0);
        EXPECT_EQ(header(c.invId).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), c.failure);
        EXPECT_EQ(document(c.invId).value(QStringLiteral("mydata_transmissionfailure")).toInt(), c.failure);
        EXPECT_EQ(headerText(c.invId, "MyData_DHresponseErrors").startsWith(ProviderNotConfirmed), c.notConfirmed);
        EXPECT_EQ(state(c.invId), c.stateAfter);
    }
}

// The status request of a document the provider kept without reaching
// myDATA names it by its request id, without braces and in lower case.
TEST_P(ParoxosClientTest, TheStatusRequestAsksByTheStoredRequestId)
{
    addDomesticInvoice(301);
    stage(301);
    provider->next(FakeProvider1::Answer::ProviderFailure);
    send({301});
    const QString requestId = documentText(301, "Paroxos_userRequestID");
    ASSERT_EQ(requestId.size(), 38);

    auto m = module({301});
    m->Open();
    m->aGetRespFrom_Paroxos();
    ASSERT_EQ(provider->statusRequests().size(), 1);
    EXPECT_EQ(provider->statusRequests().first().body,
              QByteArray("{\"userRequestId\":\"") + requestId.mid(1, 36).toLower().toUtf8() + "\"}");
    EXPECT_EQ(state(301), 0);
    // The outcome fetched keeps the request id of the send.
    EXPECT_EQ(documentText(301, "Paroxos_userRequestID"), requestId);
    EXPECT_TRUE(archivedWith(QStringLiteral("Paroxos_GetResponse_ΤΙΠ-301")).size() == 1);
}

// The cancellation body is archived and posted as the same text.
TEST_P(ParoxosClientTest, ACancellationPostsItsArchivedBodyAndKeepsTheCancellationMark)
{
    addDomesticInvoice(301);
    stage(301);
    send({301});
    markForCancellation(301);
    ASSERT_EQ(state(301), 3);

    module({301})->aCancelTo_Paroxos();
    ASSERT_EQ(provider->cancellations().size(), 1);
    const QStringList files = archivedWith(QStringLiteral("Paroxos_Cancelation_"));
    ASSERT_EQ(files.size(), 1);
    const QByteArray golden = test::ReadProviderTestFile(QStringLiteral("golden/cancellation_body.json"));
    EXPECT_EQ(provider->cancellations().first().body, golden);
    EXPECT_EQ(archived(files.first()), Bom + golden);
    const QString cancelMark = QString::number(provider->held().first().cancellationMark);
    EXPECT_EQ(headerText(301, "MyData_DHCanceledMark"), cancelMark);
    EXPECT_EQ(documentText(301, "MyData_cancelledByMark"), cancelMark);
    EXPECT_FALSE(headerText(301, "ParoxosCancel_userRequestID").isEmpty());
    EXPECT_EQ(documentText(301, "ParoxosCancel_userRequestID"), headerText(301, "ParoxosCancel_userRequestID"));
    EXPECT_EQ(state(301), 4);
}

// Runs over a listing with nothing for them say so once; an empty listing says nothing.
TEST_P(ParoxosClientTest, ARunWithNothingToDoFiresItsEventOnlyForAListingWithRows)
{
    addDomesticInvoice(301);
    stage(301);
    int fired = 0;
    auto none = module({999});
    none->setOnNoRecordToSumbit([&](TProviderModule&) { ++fired; });
    none->aSendTo_Paroxos();
    none->aCancelTo_Paroxos();
    EXPECT_EQ(fired, 0);

    auto m = module({301});
    m->setOnNoRecordToSumbit([&](TProviderModule&) { ++fired; });
    m->aCancelTo_Paroxos(); // nothing to cancel
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(provider->cancellations().isEmpty());
}

// The listing may be older than the document: one sent meanwhile (by another
// run or workstation) is not sent again.
TEST_P(ParoxosClientTest, ADocumentSentSinceTheListingWasReadIsNotSentAgain)
{
    addDomesticInvoice(301);
    stage(301);
    auto m = module({301});
    m->Open();
    send({301});
    ASSERT_EQ(provider->sends().size(), 1);
    m->aSendTo_Paroxos();
    EXPECT_EQ(provider->sends().size(), 1);
}

// Two runs at the same time (two windows, or two workstations): the first
// posts 301 and waits for the provider's answer; the second leaves 301 to it
// and sends 302. Each document is posted once, none is marked as sent
// without connection, and the second run says what it left to the other.
TEST_P(ParoxosClientTest, TwoRunsAtOnceSendEachDocumentOnce)
{
    for (int invId : {301, 302}) {
        addDomesticInvoice(invId);
        stage(invId);
    }
    auto held = std::make_shared<test::FakeGate>();
    provider->holdNextReply(QStringLiteral("/sendInvoice"), held);
    std::thread first([&] {
        send({301, 302});
        db().closeThreadConnection();
    });
    ASSERT_TRUE(held->waitForHeld());
    send({301, 302});
    EXPECT_EQ(prompt->texts(), QStringList{TProviderModule::SentElsewhere.arg(1)});
    held->open();
    first.join();

    ASSERT_EQ(provider->held().size(), 2);
    for (const FakeProvider1::Held& h : provider->held())
        EXPECT_EQ(h.posts, 1) << h.aa.toStdString();
    EXPECT_EQ(provider->sends().size(), 2);
    EXPECT_TRUE(provider->statusRequests().isEmpty());
    for (int invId : {301, 302}) {
        SCOPED_TRACE(invId);
        EXPECT_EQ(state(invId), 0);
        EXPECT_EQ(header(invId).value(QStringLiteral("mydata_dhtransmissionfailure")).toInt(), 0);
        EXPECT_TRUE(headerText(invId, "MyData_DHresponseErrors").isEmpty());
        EXPECT_TRUE(header(invId).value(QStringLiteral("mydata_dhclaimedby")).isNull());
    }
}

// The other run lets go of its claim right after this run found the document
// taken and before it read who holds it (the other's answer stored at that
// moment): this run takes it on a second try and sends it, and does not say
// that another run was sending it. The moment is made by a trigger that, at
// the end of the statement that found the claim taken, lets go of it as the
// other run would: a statement-level trigger, which SQLite does not have, so
// this runs on PostgreSQL.
TEST_P(ParoxosClientTest, AClaimLetGoRightAfterItWasFoundTakenIsTakenOnASecondTry)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no statement-level triggers";
    addDomesticInvoice(301);
    stage(301);
    ProcessHolder otherWorkstation = ProcessHolder::ofThisComputer(ProcessIdentity{999999999, 1});
    otherWorkstation.computer = QStringLiteral("0123456789abcdef");
    TDocumentClaims other(db(), test::ClientGuardMs, otherWorkstation.toText());
    ASSERT_EQ(other.take(header(301).value(QStringLiteral("mydata_dhid")).toInt()), TDocumentClaims::Outcome::Taken);
    db().execRaw(QStringLiteral("CREATE TABLE claim_let_go (once INTEGER)"));
    db().execRaw(QStringLiteral("INSERT INTO claim_let_go VALUES (1)"));
    db().execRaw(QStringLiteral(
        "CREATE FUNCTION let_go_once() RETURNS trigger AS $$ BEGIN "
        "IF pg_trigger_depth() = 1 AND EXISTS (SELECT 1 FROM claim_let_go) THEN DELETE FROM claim_let_go; "
        "UPDATE MyData_DocHeader SET MyData_DHClaimedBy = NULL, MyData_DHClaimedUntil = NULL "
        "WHERE MyData_DHClaimedBy = '%1'; END IF; RETURN NULL; END $$ LANGUAGE plpgsql")
                     .arg(other.holder()));
    db().execRaw(QStringLiteral("CREATE TRIGGER let_go AFTER UPDATE ON MyData_DocHeader FOR EACH STATEMENT "
                                "EXECUTE FUNCTION let_go_once()"));

    send({301});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM claim_let_go")).toInt(), 0) << "the claim was let go";
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(state(301), 0);
}

// A document that cannot be built is not posted: it stays to be sent once
// mended, and the run goes on with the next one.
TEST_P(ParoxosClientTest, ADocumentThatCannotBeBuiltIsNotPosted)
{
    addDomesticInvoice(301);
    set(301, "AAITCode", QStringLiteral("AAIT-1"));
    addDomesticInvoice(302);
    stage(301);
    stage(302);
    send({301, 302});
    EXPECT_EQ(prompt->texts(), QStringList{TOrvelikInvoiceBuilder::NoPeppolCode + "ΤΕΜ"});
    ASSERT_EQ(provider->sends().size(), 1);
    EXPECT_EQ(Json::parse(provider->sends().first().body.toStdString())["invoice"][0]["invoiceHeader"]["aa"], "302");
    EXPECT_EQ(state(301), 1);
    EXPECT_EQ(state(302), 0);
    EXPECT_TRUE(archivedWith(QStringLiteral("InvoicesDoc_ΤΙΠ-301")).isEmpty());
}

// The login travels over TLS, or plain HTTP to this computer; plain HTTP to
// another computer is refused before anything is sent (unless cSr.dat
// [PlainHttp] Provider1=1 allows it, the HTTP client's own rule).
TEST_P(ParoxosClientTest, TheLoginIsRefusedOverPlainHttpToAnotherComputer)
{
    addDomesticInvoice(301);
    stage(301);
    setProviderUrl(QStringLiteral("http://provider.invalid:8080"));
    send({301});
    ASSERT_EQ(prompt->texts().size(), 1);
    EXPECT_TRUE(prompt->texts().first().contains(QStringLiteral("δεν είναι ασφαλής"))) << prompt->texts().first().toStdString();
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_EQ(state(301), 1);
    // Over plain HTTP to this computer the same document goes.
    FakeProvider1 local(ProviderLogin, ProviderPassword, test::FakePeer::plainHttp());
    ASSERT_TRUE(local.url().startsWith(QStringLiteral("http://127.0.0.1:")));
    setProviderUrl(local.url());
    send({301});
    EXPECT_EQ(local.sends().size(), 1);
    EXPECT_EQ(state(301), 0);
}

// A success whose answer nests arrays of no meaning 500,000 deep (1 MB,
// under the provider's 4 MiB cap) is not read: no reply of the provider nests
// so deep, and read, it took some tens of bytes a level and every walk of it
// (the reply written back to be stored) a call a level, until the stack ran
// out. The document stays unconfirmed and the next send stores its outcome.
TEST_P(ParoxosClientTest, ADeeplyNestedAnswerIsNotReadAndTheDocumentStaysToBeSent)
{
    addDomesticInvoice(301);
    stage(301);
    provider->setNestingInAnswers(QStringLiteral("/sendInvoice"), 500000);
    const long before = test::PeakMemoryKb();
    send({301});
    EXPECT_LT(test::PeakMemoryKb() - before, 32 * 1024) << "kilobytes more at the peak";
    EXPECT_EQ(prompt->texts(), QStringList{ProviderReplyReader::NotAnObject});
    EXPECT_TRUE(documentText(301, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(state(301), 1);

    provider->setNestingInAnswers(QStringLiteral("/sendInvoice"), 0);
    send({301});
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(documentText(301, "MyData_invoiceMark"), QString::number(provider->held().first().mark));
}

QV_INSTANTIATE_ENGINES(ParoxosClientTest);

} // namespace
