/*
 * Tests how sequence keys and series numbers are drawn, against each database engine the suite is
 * instantiated for. Single keys come from NextVal and blocks of keys from NextValBlocks, both kept
 * in SQNS; document numbers come from NextSeriesNum and NextSeriesNumFor, kept in the SeriesNum
 * column of SERIES. The concurrent tests pass a draw function to drawConcurrently, which returns
 * the sorted results for comparison with oneTo. The refusal tests plant a document that already
 * carries the next number, then check the error, the unchanged counter and the row in DB_Errors.
 */
#include "tests/shell/SchemaFixture.h"

#include "shell/core/Errors.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"
#include "tests/support/RecordingUserPrompt.h"

#include <QMutex>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace qv;

class NumberingTest : public test::SchemaTest {
protected:
    int seriesNum(int seriesId)
    {
        // Reads the series' own column, not that of the counter it may share, so a series that
        // draws from another one stays at 0 here.
        return db().scalar(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {seriesId}).toInt();
    }

    // Runs work on several threads at once, each on a Database of its own (as
    // several workstations would), and gathers what they drew.
    std::vector<int> drawConcurrently(int threads, int perThread, const std::function<int(Database&, int, int)>& draw)
    {
        // The workers share these by reference, which holds because each thread is waited for
        // before the function returns.
        std::vector<int> values;
        QMutex mutex;
        QStringList errors;
        std::vector<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread index is captured by value, since the loop changes it before the thread
            // runs.
            workers.push_back(QThread::create([&, t]() {
                // A Qt SQL connection may be used only in the thread that made it, so opening,
                // drawing and closing all happen inside the worker.
                auto own = testDb().openAnother();
                for (int i = 0; i < perThread; ++i) {
                    try {
                        // The draw runs outside the lock so that draws can overlap in the
                        // database; the mutex guards just the shared lists.
                        const int v = draw(*own, t, i);
                        QMutexLocker lock(&mutex);
                        values.push_back(v);
                    } catch (const std::exception& e) {
                        // An exception must not leave the thread function, as that would end the
                        // whole test program. The failed draw adds no value and the loop goes on.
                        QMutexLocker lock(&mutex);
                        errors << errorText(e);
                    }
                }
                own->closeThreadConnection();
            }));
        }
        // Threads are started only after all are created, which brings their draws closer
        // together.
        for (QThread* w : workers)
            w->start();
        for (QThread* w : workers) {
            // Deleting a QThread that still runs is fatal, and after the wait the lists can be
            // read without the lock.
            w->wait();
            delete w;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("\n")).toStdString();
        // Threads finish in any order. Once sorted, the values equal oneTo(n) exactly when none is
        // missing or repeated.
        std::sort(values.begin(), values.end());
        return values;
    }

    static std::vector<int> oneTo(int n)
    {
        std::vector<int> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = i + 1;
        return v;
    }
};

TEST_P(NumberingTest, NextValStartsAtOneAndCountsOn)
{
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvID")), 1);
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvID")), 2);
    EXPECT_EQ(NextVal(db(), QStringLiteral("invid")), 3); // names compare as the database compares text
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvLineID")), 1);
    {
        // Inside a caller's transaction that is undone, the draw is undone too.
        Transaction outer(db());
        EXPECT_EQ(NextVal(db(), QStringLiteral("InvID")), 4);
    }
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvID")), 4);
}

TEST_P(NumberingTest, NextValFromManyConnectionsIsDistinctAndGapFree)
{
    // Every thread starts on a sequence that does not exist yet.
    const auto values = drawConcurrently(4, 25, [](Database& d, int, int) { return NextVal(d, QStringLiteral("TakingsID")); });
    // Four threads with 25 draws each must give 1 to 100.
    EXPECT_EQ(values, oneTo(100));
    // The row holds the last key given, not the next one to give.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = 'TakingsID'")).toInt(), 100);
}

// Keys of several sequences are drawn as blocks in one statement; a block
// follows what single draws took, names compare as the database compares
// text, and a block drawn in a caller's transaction that is undone is undone.
TEST_P(NumberingTest, BlocksOfKeysAreDrawnInOneStatement)
{
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvID")), 1);
    db().countStatements(true);
    // The result holds the first key of each block, in the order asked. InvLineID is new, so its
    // five keys are 1 to 5; InvID already gave 1, so its block starts at 2; a block of no keys
    // gives 0.
    EXPECT_EQ(NextValBlocks(db(), {{QStringLiteral("InvLineID"), 5}, {QStringLiteral("invid"), 1},
                                   {QStringLiteral("Nothing"), 0}}),
              (QList<int>{1, 2, 0}));
    EXPECT_EQ(db().statementCounts().executed, 1u);
    db().countStatements(false);
    // Keys 1 to 5 are taken, so this block covers 6 to 8 and the single draw after it gets 9.
    EXPECT_EQ(NextValBlocks(db(), {{QStringLiteral("InvLineID"), 3}}), QList<int>{6});
    EXPECT_EQ(NextVal(db(), QStringLiteral("InvLineID")), 9);
    {
        // This transaction is never committed, so the block starting at 3 is given again after the
        // scope ends.
        Transaction outer(db());
        EXPECT_EQ(NextValBlocks(db(), {{QStringLiteral("InvID"), 2}}), QList<int>{3});
    }
    EXPECT_EQ(NextValBlocks(db(), {{QStringLiteral("InvID"), 2}}), QList<int>{3});
    EXPECT_EQ(NextValBlocks(db(), {{QStringLiteral("InvID"), 0}}), QList<int>{0});
    // Asking for no keys must not create a row for an unknown sequence.
    EXPECT_EQ(count("SQNS", QStringLiteral("SEQID = 'Nothing'")), 0);
}

TEST_P(NumberingTest, BlocksFromManyConnectionsAreDistinctAndGapFree)
{
    // Each draw takes a document key and three line keys together, in the
    // other order of names than asked; both sequences start unknown.
    const auto drawn = drawConcurrently(4, 10, [](Database& d, int, int) {
        Transaction tx(d);
        const QList<int> first = NextValBlocks(d, {{QStringLiteral("BlockLine"), 3}, {QStringLiteral("BlockDoc"), 1}});
        // Without the commit the block would be undone and a later draw would get the same keys.
        tx.commit();
        // A draw can return just one int, so both first keys are packed into it: line key 4 with
        // document key 2 becomes 4002. This works while document keys stay below 1000; here they
        // reach 40.
        return first[0] * 1000 + first[1];
    });
    std::vector<int> lines, docs;
    // Unpacks each draw and spells out its block: 4002 gives line keys 4, 5 and 6 and document key
    // 2.
    for (int v : drawn) {
        for (int k = 0; k < 3; ++k)
            lines.push_back(v / 1000 + k);
        docs.push_back(v % 1000);
    }
    std::sort(lines.begin(), lines.end());
    std::sort(docs.begin(), docs.end());
    EXPECT_EQ(lines, oneTo(120));
    EXPECT_EQ(docs, oneTo(40));
}

TEST_P(NumberingTest, SeriesSharingACounterDrawFromIt)
{
    struct Case {
        int series;
        int counter;
    } cases[] = {{7203, 7203}, {7302, 7301}, {7308, 7301}, {7301, 7301}, {9405, 9401}, {9423, 9401}, {9401, 9401}};
    int invId = 1;
    // Last number expected per counter. A missing entry starts at 0, so 7302, 7308 and 7301 in
    // turn expect 1, 2 and 3 from counter 7301.
    QMap<int, int> expected;
    for (const Case& c : cases) {
        addInvoice(invId, c.series, QDate(2024, 5, 1));
        EXPECT_EQ(NextSeriesNum(db(), invId), ++expected[c.counter]) << c.series;
        ++invId;
    }
    EXPECT_EQ(seriesNum(7301), 3);
    EXPECT_EQ(seriesNum(7302), 0);
    EXPECT_EQ(seriesNum(9401), 3);
    EXPECT_EQ(NextSeriesNum(db(), 999), 0); // no such document
}

// Before its document is written, a number is drawn by the document's series
// and year: from the series' counter, refused when taken in that year.
TEST_P(NumberingTest, ANumberIsDrawnBeforeTheDocumentIsWritten)
{
    EXPECT_EQ(NextSeriesNumFor(db(), 7302, 2024), 1); // draws from the counter of 7301
    EXPECT_EQ(NextSeriesNumFor(db(), 7301, 2024), 2);
    EXPECT_EQ(seriesNum(7301), 2);
    EXPECT_EQ(seriesNum(7302), 0);
    EXPECT_EQ(NextSeriesNumFor(db(), 999, 2024), 0); // no such series
    // The document carries number 1 in 2024 while the counter of 7203 still stands at 0, so the
    // next number drawn for that year is already taken.
    addInvoice(1, 7203, QDate(2024, 6, 1), 1000, 1, 1);
    EXPECT_THROW(NextSeriesNumFor(db(), 7203, 2024), Error);
    // A refusal leaves the counter where it was, and logs one row; the unknown series above logged
    // none.
    EXPECT_EQ(seriesNum(7203), 0);
    EXPECT_EQ(count("DB_Errors"), 1);
    EXPECT_EQ(NextSeriesNumFor(db(), 7203, 2025), 1); // another year is free
}

TEST_P(NumberingTest, ADuplicateNumberIsRefusedAndLogged)
{
    // The fixed time lets ErrorDateTime be compared exactly, and its year, 2025, differs from
    // every document's year, so a check against today's year would find no duplicate.
    test::FakeClock clock(QDateTime(QDate(2025, 2, 3), QTime(9, 15)));
    struct Case {
        const char* what;
        int takenSeries;   // a document already carrying number 1
        QDate takenDate;
        int newSeries;     // the document being numbered
        QDate newDate;
        // The text names the series that owns the counter, not the document's own: a refused 7302
        // is reported as 7301.
        QString refusal;   // empty: number 1 is given
    } cases[] = {
        {"same series, same year", 7203, QDate(2024, 6, 1), 7203, QDate(2024, 9, 1),
         QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7203 με αριθμό 1")},
        {"another series on the same counter", 7303, QDate(2024, 6, 1), 7302, QDate(2024, 9, 1),
         QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7301 με αριθμό 1")},
        {"cancellations share 9401", 9402, QDate(2024, 6, 1), 9410, QDate(2024, 9, 1),
         QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 9401 με αριθμό 1")},
        {"the document's year counts, not today's", 7204, QDate(2023, 6, 1), 7204, QDate(2023, 12, 31),
         QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7204 με αριθμό 1")},
        {"another year is free", 7202, QDate(2023, 12, 31), 7202, QDate(2024, 1, 1), QString()},
        {"another counter is free", 7201, QDate(2024, 6, 1), 7202, QDate(2024, 6, 1), QString()},
    };
    int invId = 100;
    int errors = 0;
    for (const Case& c : cases) {
        // Each case starts with no documents and all counters at 0, so 1 is the next number.
        // DB_Errors is not cleared, which is why errors counts across the cases.
        db().exec(QStringLiteral("DELETE FROM INVOICES"));
        db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 0"));
        addInvoice(++invId, c.takenSeries, c.takenDate, 1000, 1, 1);
        addInvoice(++invId, c.newSeries, c.newDate);
        // SSeries names the series whose counter is shared; where it is null, the series counts
        // for itself.
        const int counter = db().scalar(QStringLiteral("SELECT COALESCE(SSeries, SeriesID) FROM SERIES WHERE SeriesID = ?"),
                                        {c.newSeries}).toInt();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(NextSeriesNum(db(), invId), 1) << c.what;
            continue;
        }
        try {
            NextSeriesNum(db(), invId);
            ADD_FAILURE() << c.what << ": no refusal";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.refusal) << c.what;
        }
        EXPECT_EQ(seriesNum(counter), 0) << c.what;
        ++errors;
        // Newest row first, so the row read belongs to this case and not to an earlier refusal.
        QSqlQuery row = db().exec(QStringLiteral("SELECT ErrorNumber, ErrorState, ErrorSeverity, ErrorProcedure, ErrorMessage, "
                                                 "ErrorDateTime FROM DB_Errors ORDER BY ErrorID DESC"));
        ASSERT_TRUE(row.next()) << c.what;
        EXPECT_EQ(row.value(0).toInt(), 50000);
        EXPECT_EQ(row.value(1).toInt(), 1);
        EXPECT_EQ(row.value(2).toInt(), 11);
        EXPECT_EQ(row.value(3).toString(), QStringLiteral("NextSeriesNum"));
        EXPECT_EQ(row.value(4).toString(), c.refusal);
        EXPECT_EQ(row.value(5).toDateTime(), clock.now());
    }
    // Four of the six cases are refused; the two that get a number must add no row.
    EXPECT_EQ(count("DB_Errors"), errors);
}

TEST_P(NumberingTest, TheErrorRowOutlivesTheCallersRollback)
{
    addInvoice(1, 7203, QDate(2024, 6, 1), 1000, 1, 5);
    addInvoice(2, 7203, QDate(2024, 7, 1));
    // With the counter at 4 the next number is 5, which document 1 already carries.
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 4 WHERE SeriesID = 7203"));
    {
        // The error row is not visible while the caller's transaction is open; it is there once
        // that transaction has ended, by rollback or by commit.
        Transaction outer(db());
        db().exec(QStringLiteral("UPDATE INVOICES SET Remarks = 'undone' WHERE InvID = 2"));
        EXPECT_THROW(NextSeriesNum(db(), 2), Error);
        // The caller's own work goes on after the refusal...
        EXPECT_EQ(count("DB_Errors"), 0);
        db().exec(QStringLiteral("UPDATE INVOICES SET Remarks = 'undone too' WHERE InvID = 1"));
    } // ...and is rolled back here.
    EXPECT_EQ(count("INVOICES", QStringLiteral("Remarks IS NOT NULL")), 0);
    EXPECT_EQ(seriesNum(7203), 4);
    // Looks for the refusal by the end of its text, which also proves that the number reported is
    // 5.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DB_Errors WHERE ")
                              + db().dialect().likeInsensitive(QStringLiteral("ErrorMessage")),
                          {QStringLiteral("%σειρά 7203 με αριθμό 5")})
                  .toInt(),
              1);

    // A caller that commits anyway keeps both its work and the error row.
    {
        // The refusal does not spoil the outer transaction: the update after it succeeds and
        // commits, and a second error row joins the first.
        Transaction outer(db());
        EXPECT_THROW(NextSeriesNum(db(), 2), Error);
        db().exec(QStringLiteral("UPDATE INVOICES SET Remarks = 'kept' WHERE InvID = 2"));
        outer.commit();
    }
    EXPECT_EQ(count("INVOICES", QStringLiteral("Remarks IS NOT NULL")), 1);
    EXPECT_EQ(count("DB_Errors"), 2);
    EXPECT_EQ(seriesNum(7203), 4);
}

TEST_P(NumberingTest, SeriesNumbersFromManyConnectionsAreDistinct)
{
    for (int i = 1; i <= 40; ++i)
        addInvoice(i, i % 2 ? 7302 : 7304, QDate(2024, 5, 1)); // both on the counter of 7301
    // Thread t takes documents t * 10 + 1 to t * 10 + 10, so each of the 40 documents is numbered
    // exactly once.
    const auto values =
        drawConcurrently(4, 10, [](Database& d, int t, int i) { return NextSeriesNum(d, t * 10 + i + 1); });
    EXPECT_EQ(values, oneTo(40));
    EXPECT_EQ(seriesNum(7301), 40);
}

// TEST_P bodies run only for the parameters given by an instantiation.
QV_INSTANTIATE_ENGINES(NumberingTest);
