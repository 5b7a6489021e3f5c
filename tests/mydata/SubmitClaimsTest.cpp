#include "mydata/DocumentClaims.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/SubmitFixture.h"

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
    void start(Run& run, const QList<int>& invIds = {})
    {
        run.thread = std::thread([this, &run, invIds] {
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
    clock->advanceMs(test::ClientGuardMs + TDocumentClaims::MarginMs + 1000);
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

QV_INSTANTIATE_ENGINES(SubmitClaimsTest);
