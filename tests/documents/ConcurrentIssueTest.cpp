#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

// Several workstations issuing documents of one series at the same moment,
// each a process of its own with its own connection: every document gets a
// number, no two the same, none skipped, and every ledger row is there.
TEST(ConcurrentIssue, ProcessesIssuingOneSeriesGetDistinctGapFreeNumbers)
{
    if (!test::TestDatabase::available(Engine::PostgreSQL))
        GTEST_SKIP() << "QV_TEST_PG is not set";
    test::TestHome home;
    test::TestDatabase database(Engine::PostgreSQL);
    Database& db = database.db();
    test::CreateCompanySchema(db);
    db.exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'TESTWS' WHERE IsClnt = 0"));

    constexpr int kProcesses = 4;
    constexpr int kEach = 8;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANTELA_HOME"), home.path());
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QV_ISSUE_WORKER), {database.settings().database, QString::number(kEach)});
        ASSERT_TRUE(p->waitForStarted(60000));
        workers.push_back(std::move(p));
    }
    QList<int> reported;
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                reported << line.split(' ').value(1).toInt();
    }

    constexpr int kTotal = kProcesses * kEach;
    std::sort(reported.begin(), reported.end());
    QList<int> expected;
    for (int n = 1; n <= kTotal; ++n)
        expected << n;
    EXPECT_EQ(reported, expected);

    QList<int> stored;
    QSqlQuery q = db.exec(QStringLiteral("SELECT InvNum FROM INVOICES WHERE SeriesID = 7202 ORDER BY InvNum"));
    while (q.next())
        stored << q.value(0).toInt();
    q.finish();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = 7202")).toInt(), kTotal);
    // Each document of 5 lines (quantities 1 to 5 at 10.00 and 24 %) is
    // 150.00 + 36.00, paid in cash: a debit and an equal credit.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE TkngsDebit = 186 AND TkngsCredit = 0")).toInt(),
              kTotal);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE TkngsDebit = 0 AND TkngsCredit = 186")).toInt(),
              kTotal);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT TakingsNum) FROM TAKINGS")).toInt(), kTotal);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM INVLINES")).toInt(), kTotal * 5);
}
