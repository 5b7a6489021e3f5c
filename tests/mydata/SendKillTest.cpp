#include "shell/db/StoredValues.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/TestCa.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

using namespace qv;
using test::FakeMyData;

// The program ended by force while it sends: each round is a sender process
// that the fake myDATA kills once it has taken a document into its books and
// before the reply reaches the sender, so nothing of that reply is stored.
class SendKillTest : public test::SubmitTest {
protected:
    enum class Run { Send, Cancel };
    // Runs one sender; killAt > 0 ends it at that request of the round.
    void runSender(int killAt, Run run = Run::Send)
    {
        QProcess sender;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVANTELA_HOME"), home->path());
        sender.setProcessEnvironment(env);
        const int before = run == Run::Send ? int(mydata->received().size()) : mydata->cancellations();
        const auto kill = [&sender, before, killAt](int requests) {
            if (killAt > 0 && requests - before == killAt)
                ::kill(pid_t(sender.processId()), SIGKILL);
        };
        if (run == Run::Send)
            mydata->setOnSendInvoices(kill);
        else
            mydata->setOnCancelInvoice(kill);
        const QString database =
            engine() == Engine::SQLite ? testDb().settings().sqliteFile : testDb().settings().database;
        QStringList args{engine() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"), database};
        if (run == Run::Cancel)
            args << QStringLiteral("cancel");
        sender.start(QStringLiteral(QV_SEND_WORKER), args);
        ASSERT_TRUE(sender.waitForStarted(60000));
        ASSERT_TRUE(sender.waitForFinished(60000));
        mydata->setOnSendInvoices({});
        mydata->setOnCancelInvoice({});
        if (killAt > 0) {
            EXPECT_EQ(sender.exitStatus(), QProcess::CrashExit) << "round killed at " << killAt;
        } else {
            EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
        }
    }
};

TEST_P(SendKillTest, ASenderKilledBetweenThePostAndTheCommitLosesNoMarkAndSendsNothingTwice)
{
    const QList<int> documents{101, 102, 103, 104, 105, 106};
    for (int invId : documents)
        stageInvoice(invId);
    home->write(QStringLiteral("cSr.dat"), QStringLiteral("[Endpoints]\nMyDataTest=%1\n[Network]\nCAFile=%2\n")
                                               .arg(mydata->peer().url(), test::TestCa::trusted().certFile()));

    // Killed at the 2nd post (102 kept by myDATA, not stored); at the 1st
    // (102 again, this time while myDATA says it has it); at the 3rd (102
    // stored from that answer, 103 sent, 104 kept and not stored); then to the end.
    for (int killAt : {2, 1, 3, 0})
        runSender(killAt);

    // Each document is kept once by myDATA, and stored with the MARK it got there.
    const QList<FakeMyData::Accepted> accepted = mydata->accepted();
    ASSERT_EQ(accepted.size(), documents.size());
    for (int invId : documents) {
        SCOPED_TRACE(invId);
        EXPECT_EQ(state(invId), 0);
        const QVariantMap h = header(invId);
        const auto kept = std::find_if(accepted.begin(), accepted.end(), [&](const FakeMyData::Accepted& a) {
            return a.uid == h.value("mydata_dhuid").toString();
        });
        ASSERT_NE(kept, accepted.end());
        EXPECT_EQ(h.value("mydata_dhmark").toString(), QString::number(kept->mark));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {invId}).toString(),
                  QString::number(kept->mark));
        EXPECT_EQ(kept->posts, invId == 102 ? 3 : invId == 104 ? 2 : 1);
    }
    // Every post after the first of a document said it was not confirmed.
    int resent = 0;
    for (const FakeMyData::Received& r : mydata->received())
        resent += r.body.contains("<transmissionFailure>3</transmissionFailure>") ? 1 : 0;
    EXPECT_EQ(resent, 3);
    EXPECT_EQ(mydata->invalidDocuments(), 0);
}

// The same for cancellations: a canceller killed after myDATA made a
// cancellation and before its reply came posts it again, and the service's
// answer that the document is cancelled already gives the cancellation's
// MARK. Each document is cancelled once in myDATA's books and stored with
// the MARK of that cancellation.
TEST_P(SendKillTest, ACancellerKilledBetweenThePostAndTheCommitCancelsEachDocumentOnce)
{
    const QList<int> documents{201, 202, 203, 204, 205, 206};
    for (int invId : documents) {
        stageInvoice(invId);
        markForCancellation(invId, QStringLiteral("40000100000%1").arg(invId));
    }
    home->write(QStringLiteral("cSr.dat"), QStringLiteral("[Endpoints]\nMyDataTest=%1\n[Network]\nCAFile=%2\n")
                                               .arg(mydata->peer().url(), test::TestCa::trusted().certFile()));

    for (int killAt : {2, 1, 3, 0})
        runSender(killAt, Run::Cancel);

    const QList<FakeMyData::Cancelled> cancelled = mydata->cancelled();
    ASSERT_EQ(cancelled.size(), documents.size());
    for (int invId : documents) {
        SCOPED_TRACE(invId);
        const QString mark = QStringLiteral("40000100000%1").arg(invId);
        const auto made = std::find_if(cancelled.begin(), cancelled.end(), [&](const FakeMyData::Cancelled& c) { return c.mark == mark; });
        ASSERT_NE(made, cancelled.end());
        EXPECT_EQ(made->posts, invId == 202 ? 3 : invId == 204 ? 2 : 1);
        EXPECT_EQ(state(invId), 4);
        const QVariantMap h = header(invId);
        EXPECT_EQ(h.value("mydata_dhcanceledmark").toString(), QString::number(made->cancellationMark));
        EXPECT_TRUE(h.value("mydata_dhresponseerrors").isNull());
        EXPECT_TRUE(h.value("mydata_dhcancelattemptdate").isNull()) << "answered: nothing pending";
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT MyData_cancelledByMark FROM INVOICES WHERE InvID = ?"), {invId}).toString(),
                  QString::number(made->cancellationMark));
    }
    EXPECT_EQ(mydata->cancellations(), 9);
}

QV_INSTANTIATE_ENGINES(SendKillTest);
