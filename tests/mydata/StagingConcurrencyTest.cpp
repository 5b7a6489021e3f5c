/*
 * Races two database connections to stage one document and checks that a single staging is left,
 * with nothing in the day's general log. The first test holds an uncommitted header on one
 * connection, lets a thread stage the same document on another, and watches from a third until it
 * blocks. The second starts two stagings at once for each of six documents and counts the rows of
 * the header, line and classification tables. In both, every thread closes its own connection and
 * is joined before the rows are counted.
 */
#include "mydata/MyDataInsert.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/StagingFixture.h"

#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace qv;
using test::StagingTest;

class StagingConcurrencyTest : public StagingTest {
protected:
    // The line number is the document's times ten (101 gives 1010), so the documents' lines don't
    // collide. One line means one row expected in each detail table.
    void addInvoice(int invId)
    {
        addDocument(invId, 7202, invId, QDate(2024, 3, 10), 1, 2001);
        addLine(invId * 10, invId, 4, 1, 10.00, 10.00, 3);
    }
    bool nothingReported() { return !QFile::exists(DailyLogPath(LogCategory::General, QDate(2024, 3, 10))); }
};

// The other workstation has written its header and not yet committed when this
// one stages the same document: this one waits for it, then writes nothing.
TEST_P(StagingConcurrencyTest, AStagingUnderWayElsewhereWins)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite serves one workstation; its writers queue for the whole database";
    addInvoice(101);
    std::unique_ptr<Database> other = testDb().openAnother();
    std::unique_ptr<Database> watcher = testDb().openAnother();
    {
        Transaction tx(*other);
        // The number 777 marks this header as the other connection's, and it has no lines: any row
        // later found in MyData_DocLines would come from the worker.
        other->exec(QStringLiteral("INSERT INTO MyData_DocHeader (MyData_DHInvID, MyData_DHSeriesSr, MyData_DHinvAA, "
                                   "MyData_DHissueDate) VALUES (101, 'ΤΙΠ', 777, ?)"),
                    {QDate(2024, 3, 10)});
        std::atomic<bool> staged{false};
        std::thread worker([&] {
            InsertInvToMyData(db(), 101, false);
            // Qt ties a connection to the thread that opened it, so the worker has to close it
            // itself.
            db().closeThreadConnection();
            staged = true;
        });
        // A failure here must not leave the test: destroying a thread that is still joinable ends
        // the whole program.
        EXPECT_TRUE(qv::test::WaitUntilASessionWaitsForALock(*watcher, staged))
            << "the staging did not wait for the other workstation's header";
        // The commit comes before the join, since the worker waits for this very transaction.
        tx.commit();
        worker.join();
    }
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = 101")), 1);
    EXPECT_EQ(header(101).value("mydata_dhinvaa").toInt(), 777);
    EXPECT_EQ(count(QStringLiteral("MyData_DocLines")), 0);
    EXPECT_TRUE(nothingReported());
}

TEST_P(StagingConcurrencyTest, TwoWorkstationsAtOnceLeaveOneCompleteStaging)
{
    std::unique_ptr<Database> other = testDb().openAnother();
    for (int invId = 101; invId <= 106; ++invId) {
        addInvoice(invId);
        std::thread first([&] {
            InsertInvToMyData(db(), invId, false);
            db().closeThreadConnection();
        });
        std::thread second([&] {
            InsertInvToMyData(*other, invId, false);
            other->closeThreadConnection();
        });
        // Both threads hold invId by reference, so they must end before the loop changes it.
        first.join();
        second.join();
        EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {invId}), 1) << invId;
        const int dhid = headerId(invId);
        EXPECT_EQ(count(QStringLiteral("MyData_DocLines"), QStringLiteral("MyData_DHID = ?"), {dhid}), 1) << invId;
        EXPECT_EQ(count(QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DHID = ?"), {dhid}), 1) << invId;
    }
    // The total also catches lines left under a header other than the one headerId found.
    EXPECT_EQ(count(QStringLiteral("MyData_DocLines")), 6);
    EXPECT_TRUE(nothingReported());
}

QV_INSTANTIATE_ENGINES(StagingConcurrencyTest);
