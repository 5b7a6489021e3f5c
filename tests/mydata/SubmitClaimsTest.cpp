#include "mydata/DocumentClaims.h"
#include "shell/core/ComputerIdentity.h"
#include "shell/core/Processes.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/UnreapedChild.h"

#include <QProcess>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace qv;
using test::FakeMyData;

// Two send runs at the same time over the same documents, each on a
// connection of its own (two windows, or two workstations): one run's post
// is held at the fake myDATA while the other runs.
class SubmitClaimsTest : public test::SubmitTest {
protected:
    // A send run on a thread of its own over the listed documents.
    struct Run {
        std::thread thread;
        std::atomic<bool> ended{false};
        int sent = -1;
        int failed = -1;
    };
    // aheadMs: how far the run's workstation's clock is ahead of the others'.
    void start(Run& run, const QList<int>& invIds = {}, qint64 aheadMs = 0)
    {
        run.thread = std::thread([this, &run, invIds, aheadMs] {
            test::FakeClock::setThisThreadAheadMs(aheadMs);
            auto dm = module(invIds);
            dm->setPAutoSubmit(true);
            dm->aSendTo_myDATA();
            run.sent = dm->SubmittedDocs();
            run.failed = dm->FailedDocs();
            db().closeThreadConnection();
            run.ended = true;
        });
    }

    // What myDATA gave each staged document and what its header keeps: one
    // MARK, no error text beside it, no claim left.
    void expectSentOnceWithoutErrors(const QList<int>& invIds)
    {
        for (int invId : invIds) {
            SCOPED_TRACE(invId);
            const QVariantMap h = header(invId);
            EXPECT_FALSE(h.value("mydata_dhmark").toString().isEmpty());
            EXPECT_TRUE(h.value("mydata_dhresponseerrors").isNull()) << h.value("mydata_dhresponseerrors").toString().toStdString();
            EXPECT_TRUE(h.value("mydata_dhclaimedby").isNull());
            EXPECT_EQ(state(invId), 0);
        }
        EXPECT_EQ(mydata->accepted().size(), invIds.size());
        EXPECT_EQ(mydata->invalidDocuments(), 0);
    }

    static QString sentText(int n) { return QStringLiteral("Διαβιβάστηκαν %1 συνόψεις παραστατικών στο MyData.").arg(n); }

    // The database server's clock passes the end of every claim held now (a
    // test cannot wait the ten minutes and more a claim lasts).
    void serverClockPassesTheClaims()
    {
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHClaimedUntil = %1 WHERE MyData_DHClaimedBy IS NOT NULL")
                      .arg(db().dialect().utcTimestampIn(QStringLiteral("-1"))));
    }
    // The document's claim ends within seconds of now by the server's clock.
    bool claimEndsWithin(int invId, qint64 seconds)
    {
        return db().scalar(QStringLiteral("SELECT CASE WHEN MyData_DHClaimedUntil <= %1 THEN 1 ELSE 0 END "
                                          "FROM MyData_DocHeader WHERE MyData_DHInvID = ?")
                               .arg(db().dialect().utcTimestampIn(QStringLiteral("?"))),
                           {seconds, invId})
                   .toInt()
               == 1;
    }
    // How many times myDATA was asked to keep the document.
    int posts(int invId)
    {
        const QString number = QStringLiteral("<aa>%1</aa>").arg(invId);
        int n = 0;
        for (const FakeMyData::Received& r : mydata->received())
            n += QString::fromUtf8(r.body).contains(number) ? 1 : 0;
        return n;
    }
};

// The first run posts 101 and waits for its answer; the second leaves 101 to
// it and sends the rest, which the first then finds sent. Each document is
// posted once, neither run reports a failure, and no document is marked as
// sent without connection.
TEST_P(SubmitClaimsTest, TwoRunsAtOnceSendEachDocumentOnce)
{
    const QList<int> documents{101, 102, 103, 104, 105, 106};
    for (int invId : documents)
        stageInvoice(invId);
    auto held = std::make_shared<test::FakeGate>();
    mydata->holdNextReply(held);

    Run first;
    start(first);
    ASSERT_TRUE(held->waitForHeld());
    auto second = module();
    second->setPAutoSubmit(true);
    second->aSendTo_myDATA();
    EXPECT_EQ(second->SubmittedDocs(), 5);
    EXPECT_EQ(second->FailedDocs(), 0);
    EXPECT_EQ(prompt->texts(), QStringList{sentText(5) + QStringLiteral("\r\n") + TMyDataSubmitDM::SentElsewhere.arg(1)});

    held->open();
    first.thread.join();
    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(prompt->texts().last(), sentText(1));

    expectSentOnceWithoutErrors(documents);
    for (const FakeMyData::Accepted& a : mydata->accepted())
        EXPECT_EQ(a.posts, 1) << a.mark;
    EXPECT_EQ(mydata->received().size(), documents.size());
    for (int invId : documents)
        EXPECT_EQ(header(invId).value("mydata_dhtransmissionfailure").toInt(), 0) << invId;
}

// The first run's claim ran out while its answer was on its way: the second
// took the document over and posted it again, and myDATA refused that as the
// duplicate of the first post, which the first run has confirmed meanwhile.
// The refusal says the document is sent: counted as sent, no error text.
TEST_P(SubmitClaimsTest, ADuplicateAnswerForADocumentTheOtherRunConfirmedIsReadAsSent)
{
    stageInvoice(101);
    auto firstAnswer = std::make_shared<test::FakeGate>();
    auto secondAnswer = std::make_shared<test::FakeGate>();
    mydata->holdNextReply(firstAnswer);
    mydata->holdNextReply(secondAnswer);

    Run first, second;
    start(first);
    ASSERT_TRUE(firstAnswer->waitForHeld());
    serverClockPassesTheClaims();
    start(second);
    ASSERT_TRUE(secondAnswer->waitForHeld(1));
    firstAnswer->open();
    first.thread.join();
    secondAnswer->open();
    second.thread.join();

    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(second.sent, 1);
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(prompt->texts(), (QStringList{sentText(1), sentText(1)}));
    ASSERT_EQ(mydata->accepted().size(), 1);
    EXPECT_EQ(mydata->accepted()[0].posts, 2);
    EXPECT_EQ(header(101).value("mydata_dhmark").toString(), QString::number(mydata->accepted()[0].mark));
    expectSentOnceWithoutErrors({101});
}

// Another connection holds the database (SQLite) or the documents' rows
// (PostgreSQL) in a long transaction when the run starts: the run waits for
// it, then sends everything, with no error for any document.
TEST_P(SubmitClaimsTest, ARunMeetingTheDatabaseLockedByAnotherWaitsForIt)
{
    const QList<int> documents{101, 102, 103};
    for (int invId : documents)
        stageInvoice(invId);
    std::unique_ptr<Database> other = testDb().openAnother();
    std::unique_ptr<Database> watcher = testDb().openAnother();
    Run run;
    {
        Transaction tx(*other);
        other->exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHUpdDate = MyData_DHUpdDate"));
        start(run);
        if (engine() == Engine::PostgreSQL) {
            EXPECT_TRUE(test::WaitUntilASessionWaitsForALock(*watcher, run.ended));
        } else {
            // SQLite's own wait runs out first; the run then waits on.
            EXPECT_TRUE(clock->waitForPauses(1));
            EXPECT_FALSE(run.ended);
        }
        tx.commit();
    }
    run.thread.join();
    EXPECT_EQ(run.sent, 3);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(prompt->texts(), QStringList{sentText(3)});
    expectSentOnceWithoutErrors(documents);
}

// Two workstations whose clocks differ by hours send the same documents at
// once: a claim lapses by the database server's clock alone. A workstation
// whose clock is ahead does not take the other's claims for lapsed, one
// whose clock is behind does not have its own taken from it, and one whose
// clock is a day ahead holds its documents no longer than the claim lasts.
TEST_P(SubmitClaimsTest, TwoWorkstationsWhoseClocksDifferByHoursSendEachDocumentOnce)
{
    constexpr qint64 Hour = 60 * 60 * 1000;
    const struct {
        const char* name;
        qint64 firstAhead, secondAhead;
    } cases[] = {
        {"the second five hours ahead", 0, 5 * Hour},
        {"the first five hours behind", -5 * Hour, 0},
        {"the first a day ahead", 24 * Hour, 0},
    };
    const qint64 lastsSeconds = (test::ClientGuardMs + TDocumentClaims::MarginMs) / 1000 + 60;
    int invId = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> documents;
        for (int i = 0; i < 3; ++i) {
            stageInvoice(++invId);
            documents << invId;
        }
        auto held = std::make_shared<test::FakeGate>();
        mydata->holdNextReply(held);
        Run first, second;
        start(first, documents, c.firstAhead);
        ASSERT_TRUE(held->waitForHeld());
        EXPECT_TRUE(claimEndsWithin(documents[0], lastsSeconds)) << "by the server's clock";
        start(second, documents, c.secondAhead);
        second.thread.join();
        EXPECT_EQ(second.sent, 2);
        held->open();
        first.thread.join();
        EXPECT_EQ(first.sent, 1);
        for (int d : documents)
            EXPECT_EQ(posts(d), 1) << d;
        expectSentOnceWithoutErrors(documents);
        mydata = std::make_unique<FakeMyData>(UserId, SubscriptionKey);
        mydata->serve();
    }
}

// A claim is taken over at once only from a process of this computer that
// has ended: its id now another process's, ended and not yet reaped, or of
// the system's last start. One of a process that runs, and one of another
// computer that has the same host name, are left to their holders.
TEST_P(SubmitClaimsTest, AClaimIsTakenOverAtOnceOnlyFromAnEndedProcessOfThisComputer)
{
    QProcess running;
    running.start(FindProgram(QStringLiteral("sleep")), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(60000));
    const ProcessIdentity live = ProcessIdentity::of(running.processId()).value();
    test::UnreapedChild zombie(FindProgram(QStringLiteral("true")), {});
    ASSERT_TRUE(zombie.isZombie());

    ProcessHolder sameNameElsewhere = ProcessHolder::ofThisComputer(ProcessIdentity{999999999, 1});
    sameNameElsewhere.computer = QStringLiteral("0123456789abcdef");
    ProcessHolder lastStart = ProcessHolder::ofThisComputer(live);
    lastStart.boot = ThisBootId() == QStringLiteral("00000000") ? QStringLiteral("ffffffff") : QStringLiteral("00000000");
    const struct {
        int invId;
        ProcessHolder holder;
        bool takenOver;
    } cases[] = {
        {101, sameNameElsewhere, false},
        {102, ProcessHolder::ofThisComputer(live), false},
        {103, ProcessHolder::ofThisComputer(ProcessIdentity{live.pid, live.startTicks + 1}), true},
        {104, ProcessHolder::ofThisComputer(zombie.identity()), true},
        {105, lastStart, true},
    };
    std::vector<std::unique_ptr<TDocumentClaims>> holders;
    for (const auto& c : cases) {
        const int dhid = stageInvoice(c.invId);
        holders.push_back(std::make_unique<TDocumentClaims>(db(), test::ClientGuardMs, c.holder.toText()));
        ASSERT_EQ(holders.back()->take(dhid), TDocumentClaims::Outcome::Taken) << c.invId;
    }
    auto dm = module();
    dm->setPAutoSubmit(true);
    dm->aSendTo_myDATA();
    EXPECT_EQ(prompt->texts(), QStringList{sentText(3) + QStringLiteral("\r\n") + TMyDataSubmitDM::SentElsewhere.arg(2)});
    for (const auto& c : cases) {
        EXPECT_EQ(posts(c.invId), c.takenOver ? 1 : 0) << c.invId;
        EXPECT_EQ(state(c.invId), c.takenOver ? 0 : 1) << c.invId;
    }
    running.kill();
    running.waitForFinished(60000);
}

// A run that fails still says how many documents it left to another run
// that was sending them.
TEST_P(SubmitClaimsTest, AFailedRunStillSaysWhatItLeftToAnotherRun)
{
    for (int invId : {101, 102, 103})
        stageInvoice(invId);
    auto held = std::make_shared<test::FakeGate>();
    mydata->holdNextReply(held);
    mydata->next(FakeMyData::Answer::Accept);     // the first run's post of 101
    mydata->next(FakeMyData::Answer::BadRequest); // the second run's of 102
    Run first;
    start(first, {101});
    ASSERT_TRUE(held->waitForHeld());
    auto second = module({101, 102, 103});
    second->setPAutoSubmit(true);
    second->aSendTo_myDATA();
    ASSERT_FALSE(prompt->texts().isEmpty());
    const QString failure = prompt->texts().last();
    EXPECT_TRUE(failure.startsWith(TMyDataSubmitDM::Status400 + QStringLiteral("400 Bad Request"))) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral("\r\n\r\n") + TMyDataSubmitDM::SentElsewhere.arg(1))) << failure.toStdString();
    held->open();
    first.thread.join();
    EXPECT_EQ(first.sent, 1);
    EXPECT_EQ(state(103), 1) << "not reached";
    EXPECT_TRUE(header(102).value("mydata_dhclaimedby").isNull()) << "let go at the run's end";
}

QV_INSTANTIATE_ENGINES(SubmitClaimsTest);
