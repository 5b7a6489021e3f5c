#include "providers/EpsilonConnection.h"
#include "providers/QebJSONDMEpsilon.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/PeakMemory.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider2;
using Answer = FakeProvider2::Answer;

namespace {

// Documents sent to a fake provider 2 through a session logged in to it.
class EpsilonClientTest : public test::ProviderDocumentsTest {
protected:
    void SetUp() override
    {
        ProviderDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        provider = std::make_unique<FakeProvider2>();
        session = std::make_unique<TEpsilonJWT>(
            EpsilonLoginSettings{provider->url(), QStringLiteral("key"), QStringLiteral("user@example.gr"),
                                 QStringLiteral("pass"), 5000});
        addDomesticInvoice(301);
        set(301, "ExternalSystemId", QStringLiteral("EXT-301"));
        addInvoiceWithFreight(303);
        set(303, "ExternalSystemId", QStringLiteral("EXT-303"));
        stage(301);
        stage(303);
    }
    void TearDown() override
    {
        session.reset();
        provider.reset();
        ProviderDocumentsTest::TearDown();
    }

    // A module over the day's listing, or over one document of it.
    std::unique_ptr<TQebJSONDMEpsilon> module(int onlyInvId = 0)
    {
        auto m = std::make_unique<TQebJSONDMEpsilon>(db(), session.get());
        TProviderSelection s = selection();
        if (onlyInvId > 0)
            s.conditions.add(QStringLiteral("(InvID = ?)"), {onlyInvId});
        m->setSelection(s);
        m->setPolling({4000, 6, 12, 60000});
        m->setHttpTimeoutMs(test::ClientGuardMs);
        // The status requests go to the configured port of the send address.
        m->setPParoxosSrvPort(QUrl(provider->url()).port());
        m->Open();
        return m;
    }
    void addSentDocument(int invId)
    {
        addDomesticInvoice(invId);
        set(invId, "ExternalSystemId", QStringLiteral("EXT-%1").arg(invId));
        stage(invId);
    }
    static QString bare(const QString& processId) { return processId.mid(1, 36).toLower(); }

    std::unique_ptr<FakeProvider2> provider;
    std::unique_ptr<TEpsilonJWT> session;
};

TEST_P(EpsilonClientTest, EachOutcomeOfTheProviderIsStoredOnTheDocument)
{
    struct Case {
        const char* name;
        Answer answer;
        int pendingPolls; // -1: answered by the send
        int statusRequests;
        bool transmitted;
        QString errorsStart;    // the staged errors begin with this
        int headerFailure;      // MyData_DHtransmissionFailure of the staging header
        bool attemptStaysOpen;  // the next run asks for the outcome instead of sending
    };
    const Case cases[] = {
        {"signed at once", Answer::Signed, -1, 0, true, {}, 0, false},
        {"signed after two pending polls", Answer::Signed, 2, 3, true, {}, 0, false},
        {"refused at once", Answer::Refused, -1, 0, false, QStringLiteral("errorCode: 00010001\r\n"), 0, false},
        {"refused after a poll", Answer::Refused, 1, 2, false, QStringLiteral("errorCode: 00010001\r\n"), 0, false},
        {"the provider could not reach myDATA", Answer::ProviderFault, 1, 2, false,
         QStringLiteral("errorCode: 00010032\r\n"), 2, false},
        {"polling limit reached", Answer::NeverSigned, 0, 6, false, TQebJSONDMEpsilon::NotConfirmed.left(40), 0, true},
    };
    int invId = 310;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        addSentDocument(invId);
        const qsizetype before = provider->statusRequests().size();
        const qsizetype pausesBefore = clock->pauses().size();
        provider->next(c.answer, c.pendingPolls);
        prompt->clear();
        module(invId)->aSendTo_Paroxos();

        EXPECT_EQ(provider->statusRequests().size() - before, c.statusRequests);
        // Every pause is the injected clock's: no test sleeps for real.
        EXPECT_EQ(clock->pauses().size() - pausesBefore, c.statusRequests);
        const QVariantMap doc = document(invId);
        const QVariantMap h = header(invId);
        const QString processId = bare(provider->processIds().last());
        if (c.transmitted) {
            EXPECT_EQ(state(invId), 0);
            EXPECT_EQ(h.value("mydata_dhuid").toString(), QStringLiteral("UID-%1").arg(doc.value("mydata_invoicemark").toString()));
            EXPECT_EQ(doc.value("mydata_invoicemark").toString(), h.value("mydata_dhmark").toString());
            EXPECT_TRUE(h.value("mydata_dhauthenticationcode").toString().startsWith(QStringLiteral("AUTH-")));
            EXPECT_TRUE(doc.value("mydata_qrcodeurl").toString().startsWith(QStringLiteral("https://qr.example/")));
            EXPECT_EQ(doc.value("epsilonprocessid").toString(), processId);
            EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_NE(state(invId), 0);
            EXPECT_TRUE(h.value("mydata_dhresponseerrors").toString().startsWith(c.errorsStart))
                << h.value("mydata_dhresponseerrors").toString().toStdString();
            // The document itself is untouched: no MARK, no UID, no failure mark.
            EXPECT_TRUE(doc.value("mydata_invoicemark").isNull());
            EXPECT_TRUE(doc.value("mydata_invoiceuid").isNull());
            EXPECT_EQ(doc.value("mydata_transmissionfailure").toInt(), 0);
            EXPECT_EQ(h.value("mydata_dhtransmissionfailure").toInt(), c.headerFailure);
            EXPECT_EQ(!h.value("mydata_dhsendattemptdate").isNull(), c.attemptStaysOpen);
        }
        // The process id given was kept on the document before the first status request.
        if (c.pendingPolls >= 0) {
            EXPECT_EQ(doc.value("epsilonprocessid").toString(), processId);
            EXPECT_EQ(QString::fromStdString(provider->statusRequests().last().json().at("processId")), processId);
        }
        // A refusal names its own process on the staging header.
        if (c.answer == Answer::Refused) {
            EXPECT_EQ(h.value("dhepsilonprocessid").toString(), processId);
        }
    }
}

TEST_P(EpsilonClientTest, EachDocumentIsPolledByItsOwnProcessId)
{
    provider->next(Answer::Signed, 1);
    provider->next(Answer::Signed, 1);
    module()->aSendTo_Paroxos();
    const QList<test::FakeRequest> polls = provider->statusRequests();
    ASSERT_EQ(polls.size(), 4);
    const QStringList ids = provider->processIds();
    EXPECT_EQ(QString::fromStdString(polls[0].json().at("processId")), bare(ids[0]));
    EXPECT_EQ(QString::fromStdString(polls[3].json().at("processId")), bare(ids[1]));
    EXPECT_NE(document(301).value("mydata_invoicemark"), document(303).value("mydata_invoicemark"));
    // Every call after the login carries the token, the send and the cancellation the version.
    for (const test::FakeRequest& r : provider->sends())
        EXPECT_EQ(r.header("X-Version"), "3.0");
    EXPECT_TRUE(polls[0].header("X-Version").isEmpty());
}

// The provider says it holds a document in process already: its outcome is
// asked for by that document's external system id, never by the process of
// the document sent before it.
TEST_P(EpsilonClientTest, ADocumentAlreadyInProcessIsAskedForByItsOwnIdentity)
{
    provider->next(Answer::Signed, 0);
    provider->next(Answer::AlreadyInProcess, 1);
    module()->aSendTo_Paroxos();
    const QList<test::FakeRequest> polls = provider->statusRequests();
    ASSERT_EQ(polls.size(), 3);
    EXPECT_EQ(QString::fromStdString(polls[0].json().at("processId")), bare(provider->processIds()[0]));
    for (const test::FakeRequest& poll : polls.mid(1)) {
        EXPECT_FALSE(poll.json().contains("processId"));
        EXPECT_EQ(poll.json().at("externalSystemId"), "EXT-303");
    }
    EXPECT_EQ(document(301).value("mydata_invoicemark").toLongLong(), FakeProvider2::FirstMark);
    EXPECT_EQ(document(303).value("mydata_invoicemark").toLongLong(), FakeProvider2::FirstMark + 1);
    EXPECT_EQ(prompt->texts(), QStringList{FakeProvider2::InProcessMessage});
}

TEST_P(EpsilonClientTest, ADocumentLeftInProcessIsAskedForNotSentAgain)
{
    provider->next(Answer::Signed, 10);
    module(301)->aSendTo_Paroxos();
    const qsizetype sends = provider->sends().size();
    EXPECT_TRUE(document(301).value("mydata_invoicemark").isNull());
    EXPECT_EQ(state(301), 1);
    module(301)->aSendTo_Paroxos();
    EXPECT_EQ(provider->sends().size(), sends); // 301 was asked for, not posted again
    EXPECT_EQ(document(301).value("mydata_invoicemark").toLongLong(), FakeProvider2::FirstMark);
    EXPECT_TRUE(header(301).value("mydata_dhsendattemptdate").isNull());
}

// The late outcome of a document left in process, asked for from the list: by
// its stored process id (as some clients stored it, in braces and capitals),
// or, without one, by its external system id.
TEST_P(EpsilonClientTest, ALateOutcomeIsAskedForByTheStoredProcessOrTheExternalId)
{
    struct Case {
        const char* name;
        int invId;
        bool keepsProcessId;
    };
    const Case cases[] = {{"process id in braces and capitals", 301, true}, {"no process id", 303, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider->next(Answer::Signed, 8);
        module(c.invId)->aSendTo_Paroxos();
        ASSERT_TRUE(document(c.invId).value("mydata_invoicemark").isNull());
        const QString id = provider->processIds().last();
        set(c.invId, "EpsilonProcessId", c.keepsProcessId ? QVariant(id.toUpper()) : QVariant());
        const qsizetype before = provider->statusRequests().size();

        auto m = module(c.invId);
        ASSERT_EQ(m->currentRow(), 0);
        m->GetNotReceived();
        const QList<test::FakeRequest> polls = provider->statusRequests().mid(before);
        ASSERT_EQ(polls.size(), 3); // two more "in process", then signed
        for (const test::FakeRequest& poll : polls) {
            EXPECT_EQ(poll.json().contains("processId"), c.keepsProcessId);
            if (c.keepsProcessId) {
                EXPECT_EQ(QString::fromStdString(poll.json().at("processId")), bare(id));
            }
            EXPECT_EQ(QString::fromStdString(poll.json().at("externalSystemId")), QStringLiteral("EXT-%1").arg(c.invId));
        }
        EXPECT_FALSE(document(c.invId).value("mydata_invoicemark").isNull());
        EXPECT_EQ(state(c.invId), 0);
    }
}

// A refused document, mended, goes again as a new process; the refused
// process is not asked for again.
TEST_P(EpsilonClientTest, ARefusedDocumentIsSentAgainAsANewProcess)
{
    provider->next(Answer::Refused, 1);
    module(301)->aSendTo_Paroxos();
    ASSERT_EQ(state(301), 1);
    provider->next(Answer::Signed, 0);
    module(301)->aSendTo_Paroxos();
    ASSERT_EQ(provider->sends().size(), 2);
    const QList<test::FakeRequest> polls = provider->statusRequests();
    ASSERT_EQ(polls.size(), 3);
    EXPECT_EQ(QString::fromStdString(polls[2].json().at("processId")), bare(provider->processIds()[1]));
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(document(301).value("epsilonprocessid").toString(), bare(provider->processIds()[1]));
}

TEST_P(EpsilonClientTest, NoRequestLeavesWithoutAValidSession)
{
    provider->refuseLogins();
    module()->aSendTo_Paroxos();
    EXPECT_TRUE(provider->sends().isEmpty());
    ASSERT_EQ(prompt->texts().size(), 1);
    EXPECT_TRUE(prompt->texts().last().endsWith(TQebJSONDMEpsilon::NoSession + TEpsilonJWT::LoginWrongCredentials));

    // Without a session at all, nothing either.
    prompt->clear();
    TQebJSONDMEpsilon none(db(), nullptr);
    none.setSelection(selection());
    none.Open();
    none.aSendTo_Paroxos();
    none.aCancelTo_Paroxos();
    EXPECT_TRUE(provider->sends().isEmpty());
    EXPECT_TRUE(prompt->texts().first().endsWith(TQebJSONDMEpsilon::NoSession));
}

// The session runs out while a document is in process and cannot be renewed:
// nothing more is asked, the document keeps its process id to be asked for
// later, and the run ends with the session's text.
TEST_P(EpsilonClientTest, ASessionExpiredDuringARunEndsIt)
{
    const QDateTime now = clock->now();
    // The token holds for 6 seconds; the login again is due at the same time.
    provider->setTokenExpiry(now.addSecs(6), now.addSecs(120 + 6));
    ASSERT_TRUE(session->IsSessionValid());
    provider->refuseLogins();
    provider->next(Answer::Signed, 5);
    module()->aSendTo_Paroxos();

    EXPECT_EQ(provider->sends().size(), 1);          // 303 never went
    EXPECT_EQ(provider->statusRequests().size(), 1); // the one before the token ran out
    const QString processId = bare(provider->processIds().first());
    EXPECT_EQ(document(301).value("epsilonprocessid").toString(), processId);
    EXPECT_TRUE(header(301).value("mydata_dhresponseerrors").toString().startsWith(TQebJSONDMEpsilon::NotConfirmed.arg(processId)));
    EXPECT_FALSE(header(301).value("mydata_dhsendattemptdate").isNull());
    ASSERT_EQ(prompt->texts().size(), 1);
    EXPECT_TRUE(prompt->texts().first().contains(TQebJSONDMEpsilon::NoSession + TEpsilonJWT::LoginWrongCredentials));
}

TEST_P(EpsilonClientTest, ASessionRefusedDuringARunStopsItAndMarksTheDocument)
{
    provider->next(Answer::Unauthorized);
    module()->aSendTo_Paroxos();
    EXPECT_EQ(provider->sends().size(), 1); // the run ends at the first refusal
    EXPECT_EQ(document(301).value("mydata_transmissionfailure").toInt(), 1);
    EXPECT_EQ(header(301).value("mydata_dhtransmissionfailure").toInt(), 1);
    EXPECT_TRUE(prompt->texts().last().contains(TQebJSONDMEpsilon::Status401));
}

// A send refused by another status, or never answered: the run ends there.
TEST_P(EpsilonClientTest, ASendForbiddenOrNeverAnsweredEndsTheRun)
{
    struct Case {
        const char* name;
        Answer answer;
        int failure;           // the transmission-failure mark left on the document
        QString errorsStart;   // the staged errors begin with this
        QString archivePrefix; // a reply file written
    };
    const Case cases[] = {
        {"forbidden", Answer::Forbidden, 0, {}, QStringLiteral("Epsilon_Response_error_")},
        {"never answered", Answer::NeverAnswers, 1, ProviderNotConfirmed, {}},
    };
    int invId = 320;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++invId;
        addSentDocument(invId);
        provider->next(c.answer);
        prompt->clear();
        module(invId)->aSendTo_Paroxos();
        EXPECT_EQ(prompt->texts().size(), 1);
        EXPECT_TRUE(document(invId).value("mydata_invoicemark").isNull());
        EXPECT_EQ(document(invId).value("mydata_transmissionfailure").toInt(), c.failure);
        EXPECT_TRUE(header(invId).value("mydata_dhresponseerrors").toString().startsWith(c.errorsStart));
        if (!c.archivePrefix.isEmpty()) {
            const QStringList files = archiveFiles().filter(c.archivePrefix + QStringLiteral("ΤΙΠ-%1_").arg(invId));
            ASSERT_EQ(files.size(), 1);
            EXPECT_EQ(archived(files.first()).mid(3), QByteArray("{\"Error\": forbidden}"));
        }
    }
}

// A provider that cannot be reached at all (the send address the login gives
// has nothing listening on it: nothing was sent) says there is no
// connection: a send keeps its transmission-failure mark without "not
// confirmed", a cancellation marks nothing, and the status requests of a
// late outcome give up after the failures tolerated.
TEST_P(EpsilonClientTest, AProviderThatCannotBeReachedSaysThereIsNoConnection)
{
    addSentDocument(331); // cancelled
    addSentDocument(332); // left in process, asked for
    provider->next(Answer::Signed, -1);
    module(331)->aSendTo_Paroxos();
    provider->next(Answer::NeverSigned, 0);
    module(332)->aSendTo_Paroxos();
    markForCancellation(331);
    ASSERT_FALSE(document(332).value("epsilonprocessid").isNull());

    // From here the login gives an address nothing listens on.
    const int unusedPort = test::UnusedLocalPort();
    provider->setSendAddress(QStringLiteral("https://127.0.0.1:%1").arg(unusedPort));
    session = std::make_unique<TEpsilonJWT>(EpsilonLoginSettings{provider->url(), QStringLiteral("key"),
                                                                 QStringLiteral("user@example.gr"), QStringLiteral("pass"), 5000});
    const QString noConnection = TQebJSONDMEpsilon::NoInternet;
    struct Case {
        const char* name;
        int invId;
        std::function<void(TQebJSONDMEpsilon&)> run;
        int failure; // the transmission-failure mark on both rows afterwards
        int stateAfter;
    };
    const Case cases[] = {
        {"send", 301, [](TQebJSONDMEpsilon& m) { m.aSendTo_Paroxos(); }, 1, 1},
        {"cancellation", 331, [](TQebJSONDMEpsilon& m) { m.aCancelTo_Paroxos(); }, 0, 3},
        {"status requests", 332, [](TQebJSONDMEpsilon& m) { m.GetNotReceived(); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype requestsBefore =
            provider->sends().size() + provider->cancellations().size() + provider->statusRequests().size();
        prompt->clear();
        auto m = module(c.invId);
        m->setPParoxosSrvPort(unusedPort);
        c.run(*m);

        EXPECT_EQ(prompt->texts(), QStringList{noConnection});
        EXPECT_EQ(provider->sends().size() + provider->cancellations().size() + provider->statusRequests().size(),
                  requestsBefore);
        EXPECT_EQ(document(c.invId).value("mydata_transmissionfailure").toInt(), c.failure);
        EXPECT_EQ(header(c.invId).value("mydata_dhtransmissionfailure").toInt(), c.failure);
        if (c.failure > 0) {
            EXPECT_FALSE(header(c.invId).value("mydata_dhresponseerrors").toString().startsWith(ProviderNotConfirmed));
        }
        EXPECT_EQ(state(c.invId), c.stateAfter);
    }
}

TEST_P(EpsilonClientTest, ATransmittedDocumentIsCancelled)
{
    module()->aSendTo_Paroxos();
    markForCancellation(301);
    module()->aCancelTo_Paroxos();
    ASSERT_EQ(provider->cancellations().size(), 1);
    const qint64 mark = header(301).value("mydata_dhmark").toLongLong();
    EXPECT_EQ(provider->cancellations()[0].json().at("mark"), mark);
    EXPECT_EQ(provider->cancellations()[0].json().at("externalSystemId"), "EXT-301");
    EXPECT_EQ(header(301).value("mydata_dhcanceledmark").toLongLong(), mark + 1000);
    EXPECT_EQ(state(301), 4);
}

// The cancellation run writes the statement it lists its documents with to
// the "sql_error" daily log once it has documents, whether or not one is due;
// the send run writes nothing there, nor a run over an empty listing.
TEST_P(EpsilonClientTest, ACancellationRunWritesItsListingStatementToTheSqlLog)
{
    const QString log = QStringLiteral("log/sql_error_20240310.log");
    module()->aSendTo_Paroxos();
    EXPECT_TRUE(home->read(log).isEmpty());

    auto nothing = std::make_unique<TQebJSONDMEpsilon>(db(), session.get());
    TProviderSelection none = selection();
    none.conditions.add(QStringLiteral("(InvID = ?)"), {999});
    nothing->setSelection(none);
    nothing->aCancelTo_Paroxos();
    EXPECT_TRUE(home->read(log).isEmpty());

    markForCancellation(301);
    const std::unique_ptr<TQebJSONDMEpsilon> cancelling = module();
    cancelling->aCancelTo_Paroxos();
    EXPECT_EQ(state(301), 4);
    cancelling->aCancelTo_Paroxos(); // nothing due any more: listed all the same
    const QString line = ProviderListingText(db(), cancelling->selection());
    EXPECT_TRUE(line.startsWith(QStringLiteral("SELECT ")));
    EXPECT_EQ(home->read(log), QStringLiteral("10/03/2024 %1\t%2\r\n10/03/2024 %1\t%2\r\n")
                                   .arg(clock->now().toString(QStringLiteral("hh:mm:ss")), line));
}

// A signed document whose answer nests arrays of no meaning 500,000 deep is
// not read (see the provider 1 case): the document stays unconfirmed and the
// next send stores its outcome.
TEST_P(EpsilonClientTest, ADeeplyNestedAnswerIsNotReadAndTheDocumentStaysToBeSent)
{
    provider->setNestingInAnswers(QStringLiteral("/api/send"), 500000);
    const long before = test::PeakMemoryKb();
    module(301)->aSendTo_Paroxos();
    EXPECT_LT(test::PeakMemoryKb() - before, 32 * 1024) << "kilobytes more at the peak";
    EXPECT_EQ(prompt->texts(), QStringList{ProviderReplyReader::NotAnObject});
    EXPECT_TRUE(header(301).value("mydata_dhmark").toString().isEmpty());
    EXPECT_EQ(state(301), 1);

    provider->setNestingInAnswers(QStringLiteral("/api/send"), 0);
    module(301)->aSendTo_Paroxos();
    EXPECT_EQ(state(301), 0);
    EXPECT_FALSE(header(301).value("mydata_dhmark").toString().isEmpty());
}

QV_INSTANTIATE_ENGINES(EpsilonClientTest);

} // namespace
