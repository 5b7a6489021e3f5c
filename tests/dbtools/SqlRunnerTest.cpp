/*
 * Checks how TSqlScriptRunner cuts a script at its GO lines, runs the pieces in order and reports
 * either the last count or the first failure, and how it moves between the company and the
 * server's maintenance database. SetUp hands each test a runner already connected to the company.
 * The runner is given only the connection settings, and the tests read the effects back through
 * the fixture's db().
 */
#include "dbtools/SqlScriptRunner.h"
#include "shell/core/Errors.h"
#include "tests/dbtools/DbToolsFixture.h"

#include <gtest/gtest.h>

using namespace qv;

class SqlRunnerTest : public test::DbToolsTest {
protected:
    void SetUp() override
    {
        DbToolsTest::SetUp();
        // After a skip the runner stays null, which TearDown's reset() accepts.
        if (IsSkipped())
            return;
        runner = std::make_unique<TSqlScriptRunner>(db().settings());
        runner->useCompany();
    }
    void TearDown() override
    {
        // The runner goes first, while the company database it was connected to is still in the
        // parent's care.
        runner.reset();
        DbToolsTest::TearDown();
    }
    // Appends the text as it stands after WHERE, so the caller passes a complete SQL condition
    // with its own quotes.
    int count(const QString& where)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE ") + where).toInt();
    }
    std::unique_ptr<TSqlScriptRunner> runner;
};

TEST_P(SqlRunnerTest, StatementsSeparatedByGoLinesRunInTurnAndTheLastCountIsShown)
{
    // The separators differ on purpose: one ends in CR LF, one is in lower case between spaces,
    // and the last has nothing after it and must not count as a fourth piece.
    const auto outcome = runner->run(QStringLiteral(
        "INSERT INTO CUSTOMERS (CustID, CustName, LowVat) VALUES (801, 'Α', 0)\r\n"
        "GO\r\n"
        "INSERT INTO CUSTOMERS (CustID, CustName, LowVat) VALUES (802, 'Β', 0)\n"
        "  go  \n"
        "UPDATE CUSTOMERS SET Remarks = 'ok' WHERE CustID IN (801, 802)\n"
        "GO\n"));
    EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.piecesRun, 3);
    // This is the count of the last piece alone; adding up all three would give 1 + 1 + 2 = 4.
    EXPECT_EQ(outcome.rowsAffected, 2);
    EXPECT_EQ(TSqlScriptRunner::RowsText(outcome.rowsAffected), QStringLiteral("2 rows updated."));
    EXPECT_EQ(count(QStringLiteral("Remarks = 'ok'")), 2);
}

TEST_P(SqlRunnerTest, TheFirstFailingPieceStopsTheRunWithItsStatementAndWhatRanStays)
{
    const auto outcome = runner->run(QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, LowVat) VALUES (801, 'Α', 0)\n"
                                                    "GO\n"
                                                    "UPDATE NO_SUCH_TABLE SET x = 1\n"
                                                    "GO\n"
                                                    "INSERT INTO CUSTOMERS (CustID, CustName, LowVat) VALUES (802, 'Β', 0)\n"));
    EXPECT_FALSE(outcome.ok());
    // Counts completed pieces, so the failing second one is left out and the third is never
    // reached.
    EXPECT_EQ(outcome.piecesRun, 1);
    EXPECT_EQ(outcome.failedStatement, QStringLiteral("UPDATE NO_SUCH_TABLE SET x = 1"));
    // Case is ignored because PostgreSQL folds unquoted names to lower case, while SQLite reports
    // them as written.
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive)) << outcome.error.toStdString();
    // The pieces do not share one transaction: the first insert survives the later failure.
    EXPECT_EQ(count(QStringLiteral("CustID = 801")), 1);
    EXPECT_EQ(count(QStringLiteral("CustID = 802")), 0);
}

TEST_P(SqlRunnerTest, GoInsideANameDoesNotCutAndEveryStatementOfAPieceRuns)
{
    // GOODS_GONE and GOAL contain the letters GO, but only a line holding nothing else cuts the
    // script. The first piece therefore has three statements, and all of them must run.
    const auto outcome = runner->run(QStringLiteral(
        "CREATE TABLE GOODS_GONE (GOAL INTEGER);\n"
        "INSERT INTO GOODS_GONE (GOAL) VALUES (1);\n"
        "INSERT INTO GOODS_GONE (GOAL) VALUES (2);\n"
        "GO\n"
        "UPDATE GOODS_GONE SET GOAL = GOAL + 10"));
    EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.piecesRun, 2);
    EXPECT_EQ(outcome.rowsAffected, 2);
    // Both inserted rows were raised by the second piece: (1 + 10) + (2 + 10) = 23. If only one
    // insert had run, the sum would be 11 or 12.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(GOAL) FROM GOODS_GONE")).toInt(), 23);
}

TEST_P(SqlRunnerTest, UseMasterReachesTheServersMaintenanceDatabaseAndBack)
{
    // Without a maintenance database to go to, the switch must throw and leave the runner
    // reporting that it is not on master.
    if (!runner->canUseMaster()) {
        EXPECT_THROW(runner->useMaster(), Error);
        EXPECT_FALSE(runner->onMaster());
        return;
    }
    runner->useMaster();
    EXPECT_TRUE(runner->onMaster());
    auto outcome = runner->run(QStringLiteral("CREATE TEMPORARY TABLE probe AS SELECT current_database() AS name"));
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    // The failure is the proof of the move: CUSTOMERS exists in the company database and not in
    // this one. The same query succeeds after the return below.
    EXPECT_EQ(runner->run(QStringLiteral("SELECT 1 FROM CUSTOMERS")).ok(), false);
    runner->useCompany();
    EXPECT_FALSE(runner->onMaster());
    EXPECT_TRUE(runner->run(QStringLiteral("SELECT 1 FROM CUSTOMERS")).ok());
}

TEST_P(SqlRunnerTest, AnUnreachableDatabaseGivesTheConnectionMessage)
{
    ConnectionSettings nowhere = db().settings();
    // SQLite creates a missing file when it opens one, so a wrong file name alone would connect. A
    // folder that cannot exist makes the opening fail.
    if (engine() == Engine::SQLite)
        nowhere.sqliteFile = QStringLiteral("/proc/no-such-place/x.sqlite");
    else
        nowhere.database = QStringLiteral("no_such_database_here");
    TSqlScriptRunner unreachable(nowhere);
    try {
        unreachable.useCompany();
        FAIL() << "connected";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), TSqlScriptRunner::ConnectionProblem);
    }
    EXPECT_FALSE(unreachable.connected());
}

QV_INSTANTIATE_ENGINES(SqlRunnerTest);
