/*
 * Runs the sync engine against a fake myDATA service and a real test database, and checks the
 * requests sent, the pauses taken and the rows stored. Each run fetches page after page, stores
 * each page together with the position reached in mdx_SyncState, and a later run continues from
 * that row. Every source (0 requested, 1 transmitted, 2 expense documents) has a state row of its
 * own. Pauses go through a fake clock, so their lengths can be compared exactly. The last fixture
 * runs the engine on a second thread to show that a cancel ends a wait.
 */
#include "purchases/SyncEngine.h"
#include "tests/purchases/DownloadTestSupport.h"

#include "shell/core/StopSignal.h"
#include "shell/net/ServiceEndpoints.h"
#include "shell/db/StoredValues.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/RefusedWrite.h"

#include <QElapsedTimer>
#include <QLocale>
#include <gtest/gtest.h>
#include <thread>

namespace qv::purchases {
namespace {

// The service, the clock and the log lines live as long as the test, so request numbers, pauses
// and lines add up over all its runs. Tests that run twice therefore skip the earlier entries or
// count on from them.
class Download : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (IsSkipped())
            return;
        QuietDownloadLogger();
        mydata.serve();
        UseTestDownloadService(config, testDb().settings());
    }

    // Builds a new API and engine each time, so what a second run knows of the first can come only
    // from the database. The setUp callback is called last, just before Sync, and may replace
    // anything set here.
    TSyncResult run(TSyncMode mode = smRequestDocs, std::function<void(TSyncEngine&)> setUp = {})
    {
        TMyDataAPI api(config);
        TSyncEngine engine(config, api);
        engine.SkipSchemaSetup = true;
        engine.OnLog = [this](TLogLevel level, const QString& message) { lines << LogLevelName(level) + QLatin1Char(' ') + message; };
        if (setUp)
            setUp(engine);
        return engine.Sync(mode);
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }
    // The request number counts from 0 over all runs of the test, and that request must have been
    // made.
    QString query(int request) { return mydata.pageRequestList().at(request).target; }
    int linesContaining(const QString& text) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

    qv::test::TestHome home;
    // The start date matters: it is the dateTo that a date-filtered download is expected to send.
    qv::test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    TConfig config;
    QStringList lines;
};

TEST_P(Download, DownloadsEveryPageAndStoresEachDocumentOnce)
{
    // 20,000 documents in pages of 1,000 make 20 requests with 19 pauses between them. The marks
    // run from FirstMark to FirstMark + 19999.
    mydata.setDocuments(FirstMark, 20000);
    mydata.setPageSize(1000);
    // The larger mark in this pair, FirstMark + 50000, must not raise MaxMark or the stored
    // LastMark; otherwise the next run would ask from beyond the last document.
    mydata.setCancellations({{FirstMark, FirstMark + 50000}});
    const TSyncResult result = run();
    ASSERT_TRUE(result.Success) << result.ErrorMessage.toStdString();
    EXPECT_EQ(result.TotalPages, 20);
    EXPECT_EQ(result.TotalInvoices, 20000);
    EXPECT_EQ(result.TotalCancelled, 1);
    EXPECT_EQ(result.MaxMark, FirstMark + 19999);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT Mark) FROM mdx_Invoice WHERE Source = 0")), 20000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceDetail")), 20000);
    EXPECT_EQ(mydata.pageRequests(), 20);
    EXPECT_EQ(clock.pauses().size(), 19u) << "a pause between pages";
    // A finished run clears NextRowKey, so the next one starts from LastMark and not in the middle
    // of an old page sequence.
    const DbRow state = FirstRow(db().exec(QStringLiteral("SELECT LastMark, Status, NextRowKey FROM mdx_SyncState WHERE Source = 0")));
    EXPECT_EQ(state.longInteger("LastMark"), FirstMark + 19999);
    EXPECT_EQ(state.text("Status"), "complete");
    EXPECT_EQ(state.text("NextRowKey"), QString());
    // Request 1 is the second page; its key is the last mark of the first page, FirstMark + 999.
    EXPECT_TRUE(query(1).contains(QStringLiteral("nextRowKey=%1").arg(FirstMark + 999))) << query(1).toStdString();

    // The next run asks after the last mark and finds nothing new.
    const TSyncResult again = run();
    EXPECT_TRUE(again.Success);
    EXPECT_EQ(again.TotalInvoices, 0);
    EXPECT_TRUE(query(20).contains(QStringLiteral("mark=%1").arg(FirstMark + 19999)));
}

TEST_P(Download, AFailureInAPageStoresNoneOfItAndTheNextRunResumes)
{
    mydata.setDocuments(FirstMark, 30);
    mydata.setPageSize(10);
    // Page 2 holds FirstMark + 10 to FirstMark + 19, so the refused insert comes after others of
    // the same page, and those must be undone with it.
    const qint64 refused = FirstMark + 14; // the middle of page 2
    qv::test::RefusedWrite refusal(db(), QStringLiteral("refuse"), QStringLiteral("INSERT"), QStringLiteral("mdx_Invoice"),
                                   QStringLiteral("NEW.Mark = %1").arg(refused));
    const TSyncResult failed = run();
    EXPECT_FALSE(failed.Success);
    EXPECT_TRUE(failed.ErrorMessage.contains(QStringLiteral("refused"))) << failed.ErrorMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")), 10) << "page 1 only";
    // The subtraction is done in SQL because count() returns an int, which a whole mark does not
    // fit. A result of 9 means the last document of page 1.
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(Mark) - %1 FROM mdx_Invoice").arg(FirstMark)), 9);
    EXPECT_EQ(linesContaining(QStringLiteral("Sync failed: ")), 1);

    refusal.lift();
    const TSyncResult resumed = run();
    ASSERT_TRUE(resumed.Success) << resumed.ErrorMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")), 30);
    // Requests 0 and 1 belong to the failed run. The resumed run's first request carries the key
    // saved with page 1, so page 1 is not fetched again.
    EXPECT_TRUE(query(2).contains(QStringLiteral("nextRowKey=%1").arg(FirstMark + 9))) << "resumed from page 2";
}

TEST_P(Download, BacksOffOnRateLimitsAndRetriesServerErrors)
{
    mydata.setDocuments(FirstMark, 5);
    // Two refusals and then the page: three requests, two waits, but only one log line about the
    // limit.
    mydata.fail(qv::test::FakeMyDataDownload::Fault::TooManyRequests, 2);
    const TSyncResult limited = run();
    ASSERT_TRUE(limited.Success) << limited.ErrorMessage.toStdString();
    EXPECT_EQ(clock.pauses(), (QList<qint64>{1000, 1000})) << "as long as Retry-After says";
    EXPECT_EQ(linesContaining(QStringLiteral("Rate limited (429)")), 1);
    EXPECT_EQ(mydata.pageRequests(), 3);

    // Three faults use up the three attempts of the default RetryCount. The waits grow from 1000
    // to 2000 ms, and none follows the last attempt; mid(2) skips the two waits of the first run.
    mydata.fail(qv::test::FakeMyDataDownload::Fault::ServerError, 3);
    const TSyncResult broken = run();
    EXPECT_FALSE(broken.Success);
    EXPECT_TRUE(broken.ErrorMessage.startsWith(QStringLiteral("Page fetch failed after 3 attempts"))) << broken.ErrorMessage.toStdString();
    EXPECT_EQ(clock.pauses().mid(2), (QList<qint64>{1000, 2000}));
    EXPECT_EQ(FirstRow(db().exec(QStringLiteral("SELECT Status FROM mdx_SyncState WHERE Source = 0"))).text("Status"), "error");
}

// After 429 the page is asked again as soon as the service's Retry-After
// allows, never later than the engine's longest wait; without a readable
// value the loop's own back-off applies. Each wait goes through the clock.
TEST_P(Download, ARateLimitedPageWaitsWhatRetryAfterSaysWithinABound)
{
    // An HTTP date so many seconds after the clock's time when the case runs.
    auto httpDate = [this](qint64 seconds) {
        // The C locale gives English day and month names on any machine. GMT is literal text in
        // the format, so the time has to be converted to UTC first.
        return [this, seconds] {
            return QLocale::c()
                .toString(clock.now().toUTC().addSecs(seconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                .toLatin1();
        };
    };
    auto text = [](const char* value) { return [value] { return QByteArray(value); }; };
    struct Case {
        const char* name;
        std::function<QByteArray()> retryAfter;
        qint64 pause;
    };
    // A zero wait is still recorded as a pause of 0. The 20-digit number is too large for a 64-bit
    // integer, yet it must give the longest wait and not the 1000 ms used for unreadable values.
    const Case cases[] = {
        {"seconds", text("5"), 5000},
        {"no wait", text("0"), 0},
        {"an HTTP date", httpDate(30), 30000},
        {"an HTTP date gone by", httpDate(-30), 0},
        {"missing", text(""), 1000},
        {"unreadable", text("soon"), 1000},
        {"a negative number", text("-5"), 1000},
        {"absurdly large", text("99999999999999999999"), TSyncEngine::MaxRetryPauseMs},
        {"an HTTP date next year", httpDate(366 * 24 * 3600), TSyncEngine::MaxRetryPauseMs},
    };
    // Only the first case has new documents to fetch. Later runs still ask for a page after the
    // last mark, so each case makes its two requests.
    mydata.setDocuments(FirstMark, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mydata.limit(c.retryAfter());
        // Pauses and requests are counted from here, since those of the earlier cases remain in
        // the lists.
        const qsizetype before = clock.pauses().size();
        const int requests = mydata.pageRequests();
        const TSyncResult result = run();
        ASSERT_TRUE(result.Success) << result.ErrorMessage.toStdString();
        EXPECT_EQ(clock.pauses().mid(before), QList<qint64>{c.pause});
        EXPECT_EQ(mydata.pageRequests() - requests, 2) << "one loop: the 429, then the page";
    }

    // Rate limited to the end: ten requests in all, nine waits, the run fails.
    mydata.limit("7", TSyncEngine::RateLimitAttempts);
    // The last refusal is not followed by a wait, so ten attempts give nine pauses of 7000 ms.
    const qsizetype before = clock.pauses().size();
    const int requests = mydata.pageRequests();
    const TSyncResult limited = run();
    EXPECT_FALSE(limited.Success);
    EXPECT_EQ(mydata.pageRequests() - requests, TSyncEngine::RateLimitAttempts);
    EXPECT_EQ(clock.pauses().mid(before), QList<qint64>(TSyncEngine::RateLimitAttempts - 1, 7000));
}

// A service that answers every second request with 429 and Retry-After 5:
// 2,500 documents in pages of 100 wait for the pages' pauses and 5 s per 429,
// one request each time, never a fixed two minutes.
TEST_P(Download, EverySecondRequestLimitedCostsOnlyTheWaitsAskedFor)
{
    // Requests 2, 4, 6 and so on are refused, so page n arrives with request 2n - 1 and page 25
    // with request 49. That makes 24 refusals, and there are also 24 pauses between the pages.
    mydata.setDocuments(FirstMark, 2500);
    mydata.setPageSize(100);
    mydata.limitEvery(2, "5");
    const TSyncResult result = run();
    ASSERT_TRUE(result.Success) << result.ErrorMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")), 2500);
    EXPECT_EQ(mydata.pageRequests(), 49) << "25 pages, each after the first once refused";
    qint64 waited = 0;
    for (qint64 pause : clock.pauses())
        waited += pause;
    EXPECT_EQ(waited, 24 * 5000 + 24 * TSyncEngine::PagePauseMs);
}

// Transport failures are asked again by the engine's loop alone: one request
// per attempt, not the client's attempts inside each of the engine's. The
// peer breaks each exchange at once (an interim status and no reply after it).
TEST_P(Download, ABrokenExchangeIsAskedAgainOncePerAttempt)
{
    // Set here because the expected three requests and two waits depend on it.
    config.RetryCount = 3;
    qv::test::FakePeer broken;
    broken.on(QStringLiteral("GET"), QStringLiteral("/RequestDocs"), qv::test::FakeReply::text(102, "no reply after this"));
    // The configuration keeps the development environment, so the test endpoint is the one to
    // redirect. It has to point at the broken peer before run() starts.
    ScopedEndpoint elsewhere(ServiceKey::MyDataTest, broken.url());
    const TSyncResult result = run();
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.ErrorMessage.startsWith(QStringLiteral("Page fetch failed after 3 attempts"))) << result.ErrorMessage.toStdString();
    EXPECT_EQ(broken.count(QStringLiteral("GET"), QStringLiteral("/RequestDocs")), 3);
    EXPECT_EQ(clock.pauses(), (QList<qint64>{1000, 2000}));
}

TEST_P(Download, OneAttemptWhateverTheRetrySetting)
{
    // Zero must still mean one attempt. Only one fault is queued, so a second request would have
    // succeeded and the run would not fail.
    config.RetryCount = 0;
    mydata.setDocuments(FirstMark, 5);
    mydata.fail(qv::test::FakeMyDataDownload::Fault::ServerError);
    const TSyncResult result = run();
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(mydata.pageRequests(), 1);
    EXPECT_TRUE(result.ErrorMessage.contains(QStringLiteral("after 1 attempts")));
}

TEST_P(Download, BrokenRepliesEndTheRunAndStoreNothing)
{
    mydata.setDocuments(FirstMark, 5);
    // The first broken reply is not readable XML; the second, below, is readable but carries an
    // error of the service, whose code and text must reach the message.
    mydata.fail(qv::test::FakeMyDataDownload::Fault::MalformedXml);
    const TSyncResult malformed = run();
    EXPECT_FALSE(malformed.Success);
    EXPECT_TRUE(malformed.ErrorMessage.startsWith(QStringLiteral("Failed to parse XML"))) << malformed.ErrorMessage.toStdString();
    mydata.fail(qv::test::FakeMyDataDownload::Fault::ErrorResponse);
    const TSyncResult refused = run();
    EXPECT_FALSE(refused.Success);
    EXPECT_TRUE(refused.ErrorMessage.contains(QStringLiteral("102: Invalid mark"))) << refused.ErrorMessage.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")), 0);
    // The mark has not moved, so a later run asks for the same documents again.
    EXPECT_EQ(FirstRow(db().exec(QStringLiteral("SELECT LastMark FROM mdx_SyncState WHERE Source = 0"))).longInteger("LastMark"), 0);
}

TEST_P(Download, SeedsAnEmptyStateAndFiltersAFreshDownloadByDate)
{
    mydata.setDocuments(FirstMark, 3);
    // With no stored position the seed takes the place of mark 0. A download that starts from a
    // mark gets no date filter.
    const TSyncResult seeded = run(smRequestDocs, [](TSyncEngine& e) { e.InitialMark = 5; });
    ASSERT_TRUE(seeded.Success);
    EXPECT_TRUE(query(0).contains(QStringLiteral("mark=5")));
    EXPECT_FALSE(query(0).contains(QStringLiteral("dateFrom")));
    EXPECT_EQ(linesContaining(QStringLiteral("Seeded initial mark from existing data: 5")), 1);

    // Transmitted documents: a fresh state, so the date filter of page 1.
    mydata.setPageSize(2);
    const TSyncResult fresh = run(smTransmittedDocs, [](TSyncEngine& e) { e.InitialDateFrom = QDate(2024, 1, 1); });
    ASSERT_TRUE(fresh.Success);
    // Request 0 was the seeded run. The dates are day first with encoded slashes, from the given
    // January 1 to the clock's May 10; mark=0 shows that the other source's progress is not used.
    EXPECT_TRUE(query(1).startsWith(QStringLiteral("/RequestTransmittedDocs?mark=0&dateFrom=01%2F01%2F2024&dateTo=10%2F05%2F2024")))
        << query(1).toStdString();
    EXPECT_FALSE(query(2).contains(QStringLiteral("dateFrom"))) << "page 1 only";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE Source = 1")), 3);
}

TEST_P(Download, ExpenseModeKeepsExpenseTypesAndStillMovesTheMark)
{
    mydata.setDocuments(FirstMark, 6);
    // FirstMark is odd, so the marks at offsets 0, 2 and 4 become type 13.1 and are kept, while
    // the other three are dropped.
    mydata.setTypeOf([](qint64 mark) { return mark % 2 ? QStringLiteral("13.1") : QStringLiteral("1.1"); });
    const TSyncResult result = run(smExpenseDocs);
    ASSERT_TRUE(result.Success);
    EXPECT_EQ(result.TotalInvoices, 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE Source = 2 AND InvoiceType = '13.1'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE InvoiceType = '1.1'")), 0);

    // A page whose documents are all filtered out still moves the mark on.
    mydata.setDocuments(FirstMark + 100, 2);
    mydata.setTypeOf([](qint64) { return QStringLiteral("1.1"); });
    // The state is set to just before the two new documents, FirstMark + 100 and + 101. If the
    // mark moved only with stored documents, it would stay at + 99 and each run would fetch them
    // again.
    db().exec(QStringLiteral("UPDATE mdx_SyncState SET LastMark = ? WHERE Source = 2"), {FirstMark + 99});
    ASSERT_TRUE(run(smExpenseDocs).Success);
    EXPECT_EQ(FirstRow(db().exec(QStringLiteral("SELECT LastMark FROM mdx_SyncState WHERE Source = 2"))).longInteger("LastMark"),
              FirstMark + 101);
}

TEST_P(Download, FillsMissingItemDescriptionsFromTheDocumentsOwnCopy)
{
    mydata.setDocuments(FirstMark, 1, 2);
    mydata.setLinesWithoutItems(true);
    mydata.peer().on(QStringLiteral("GET"), QStringLiteral("/doc/%1/mydata").arg(FirstMark),
                     qv::test::FakeReply::text(200,
                                           "<InvoicesDoc xmlns=\"http://www.aade.gr/myDATA/invoice/v1.0\"><invoice>"
                                           "<invoiceDetails><lineNumber>2</lineNumber><itemCode>C2</itemCode>"
                                           "<itemDescr>Δεύτερο</itemDescr></invoiceDetails></invoice></InvoicesDoc>",
                                           "application/xml"));
    ASSERT_TRUE(run().Success);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ItemDescr FROM mdx_InvoiceDetail WHERE LineNumber = 2")).toString(),
              QStringLiteral("Δεύτερο"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ItemCode FROM mdx_InvoiceDetail WHERE LineNumber = 1")).toString(), QString())
        << "a line the copy does not have stays as it came";
    // Fetching the copy is the last request of the run; the page request before it does carry the
    // user's credentials.
    const qv::test::FakeRequest fetched = mydata.peer().last();
    EXPECT_TRUE(fetched.header("aade-user-id").isEmpty()) << "the copy is fetched without the credentials";
}

TEST_P(Download, ACancelDuringTheLastPageStoresItWithoutSuccess)
{
    mydata.setDocuments(FirstMark, 2);
    // The progress callback cancels while the only page is being handled. The page is kept whole,
    // but the run ends without success, without an error text and without its closing "Fetched:"
    // line.
    const TSyncResult result = run(smRequestDocs, [](TSyncEngine& e) {
        e.OnProgress = [&e](int, int, int) { e.Cancel(); };
    });
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.ErrorMessage.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")), 2);
    EXPECT_EQ(linesContaining(QStringLiteral("Fetched:")), 0);
}

// TEST_P tests run only for the engines given here, so a fixture needs this line of its own.
QV_INSTANTIATE_ENGINES(Download);

// A stop reaches a back-off at once: the engine runs on a thread of its own,
// and the test's clock holds the back-off as a long real pause would, until
// the stop ends it.
class EngineStop : public qv::test::CompanyTest {};

TEST_P(EngineStop, ACancelEndsABackOffAtOnce)
{
    qv::test::TestHome home;
    qv::test::FakeClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 0))};
    // Has to come before the worker starts, or its first pause could pass before the cancel.
    clock.holdPauses();
    QuietDownloadLogger();
    qv::test::FakeMyDataDownload mydata(TestUserId, TestSubscriptionKey);
    mydata.serve();
    mydata.setDocuments(FirstMark, 5);
    // More refusals than the one expected request, so a run that missed the cancel would go on
    // waiting and asking, and the counts below would show it.
    mydata.fail(qv::test::FakeMyDataDownload::Fault::TooManyRequests, 10);
    TConfig config;
    UseTestDownloadService(config, testDb().settings());
    TMyDataAPI api(config);
    TSyncEngine engine(config, api);
    engine.SkipSchemaSetup = true;
    TSyncResult result;
    // The worker writes result, so it may be read only after join().
    std::thread worker([&] { result = engine.Sync(smRequestDocs); });
    // Waits until the engine is really inside the pause; a cancel sent earlier would not test the
    // back-off.
    const bool inTheBackOff = clock.waitForHeldPauses();
    engine.Cancel();
    worker.join();
    // Asserted only after the join: a failed ASSERT returns at once, and destroying a std::thread
    // that is still joinable ends the whole program.
    ASSERT_TRUE(inTheBackOff);
    EXPECT_EQ(clock.pauses(), QList<qint64>{1000}) << "the back-off the busy service asks for (Retry-After: 1)";
    EXPECT_EQ(clock.heldPausesRunOut(), 0) << "the stop ended the pause";
    EXPECT_FALSE(result.Success);
    // A cancel during a back-off leaves this text, unlike the cancel during the last page, which
    // leaves the message empty.
    EXPECT_EQ(result.ErrorMessage, "Cancelled");
    EXPECT_EQ(mydata.pageRequests(), 1);
}

QV_INSTANTIATE_ENGINES(EngineStop);

} // namespace
} // namespace qv::purchases
