#include "shell/core/Errors.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/Transaction.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace qv;

namespace {

// A script that adds a column and fills it in the rows written before, as an
// upgrade command does: documents issued before were printed.
const QString AddPrinted = QStringLiteral("ALTER TABLE DOCS ADD COLUMN Printed {BOOL} NOT NULL DEFAULT 0\n"
                                          "GO\n"
                                          "{WHEN_ADDED:DOCS:Printed}\n"
                                          "UPDATE DOCS SET Printed = 1 WHERE Issued = 1\n"
                                          "GO\n"
                                          "UPDATE RUNS SET N = N + 1");

} // namespace

// Scripts run again, by one workstation or by two at once, as upgrade
// commands are.
class ScriptRun : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execRaw(QStringLiteral("CREATE TABLE DOCS (Id INTEGER NOT NULL PRIMARY KEY, Issued INTEGER NOT NULL)"));
        db().execRaw(QStringLiteral("CREATE TABLE RUNS (N INTEGER NOT NULL)"));
        db().execRaw(QStringLiteral("INSERT INTO RUNS (N) VALUES (0)"));
        for (const auto& [id, issued] : {std::pair{1, 1}, {2, 0}})
            db().exec(QStringLiteral("INSERT INTO DOCS (Id, Issued) VALUES (?, ?)"), {id, issued});
    }
    // Id:Printed of every row.
    QStringList printed()
    {
        QStringList rows;
        for (QSqlQuery q = db().exec(QStringLiteral("SELECT Id, Printed FROM DOCS ORDER BY Id")); q.next();)
            rows << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return rows;
    }
    int runs() { return db().scalar(QStringLiteral("SELECT N FROM RUNS")).toInt(); }
};

// The fill runs with the column's addition only: a row written since with
// the column as the program sets it (issued, its copy not out yet) keeps it
// when the script runs again; the rest of the script runs each time. A
// fill naming a column the script does not add before it is refused.
TEST_P(ScriptRun, AFillOfAnAddedColumnRunsWithItsAdditionOnly)
{
    DatabaseSchema::runScript(db(), AddPrinted);
    EXPECT_EQ(printed(), (QStringList{QStringLiteral("1:1"), QStringLiteral("2:0")}));
    db().exec(QStringLiteral("INSERT INTO DOCS (Id, Issued, Printed) VALUES (?, ?, ?)"), {3, 1, 0});

    DatabaseSchema::runScript(db(), AddPrinted);
    EXPECT_EQ(printed(), (QStringList{QStringLiteral("1:1"), QStringLiteral("2:0"), QStringLiteral("3:0")}));
    EXPECT_EQ(runs(), 2);

    const QString unknown = QStringLiteral("{WHEN_ADDED:DOCS:Issued}\nUPDATE DOCS SET Issued = 0");
    EXPECT_TRUE(test::errorOf([&] { DatabaseSchema::runScript(db(), unknown); }).contains(QStringLiteral("DOCS.Issued")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCS WHERE Issued = 1")).toInt(), 2);
}

// Two server workstations start at once on PostgreSQL: the second reaches the
// script while the first is inside it, waits for it at the table, and then
// adds nothing and fills nothing, without an error. Before, it looked for the
// column before the first had committed and failed at its ALTER ("already
// exists"), which stopped its upgrade. SQLite's write transaction lets one
// workstation in at a time: the second runs after the first, as above.
TEST_P(ScriptRun, TwoAtOnceAddAndFillOnce)
{
    if (engine() == Engine::SQLite)
        GTEST_SKIP() << "one SQLite write transaction at a time: the run again of AFillOfAnAddedColumnRunsWithItsAdditionOnly";
    const std::unique_ptr<Database> firstDb = testDb().openAnother();
    const std::unique_ptr<Database> secondDb = testDb().openAnother();
    std::promise<void> letFirstEnd;
    // Kept once the first is inside its transaction, or has ended without.
    std::promise<void> firstInside;
    std::atomic<bool> secondEnded{false};
    QString firstError, secondError;
    std::thread first([&] {
        bool inside = false;
        firstError = test::errorOf([&] {
            Transaction tx(*firstDb);
            DatabaseSchema::runStatements(*firstDb, AddPrinted);
            inside = true;
            firstInside.set_value();
            letFirstEnd.get_future().wait();
            tx.commit();
        });
        if (!inside)
            firstInside.set_value();
        firstDb->closeThreadConnection();
    });
    firstInside.get_future().wait();
    std::thread second([&] {
        secondError = test::errorOf([&] { DatabaseSchema::runScript(*secondDb, AddPrinted); });
        secondDb->closeThreadConnection();
        secondEnded = true;
    });
    EXPECT_TRUE(test::WaitUntilASessionWaitsForALock(db(), secondEnded));
    letFirstEnd.set_value();
    first.join();
    second.join();
    EXPECT_EQ(firstError.toStdString(), "(no error)");
    EXPECT_EQ(secondError.toStdString(), "(no error)");
    EXPECT_EQ(printed(), (QStringList{QStringLiteral("1:1"), QStringLiteral("2:0")}));
    EXPECT_EQ(runs(), 2);
}

QV_INSTANTIATE_ENGINES(ScriptRun);
