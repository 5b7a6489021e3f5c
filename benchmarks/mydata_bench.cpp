// Documents per second through the myDATA transmission: QV_BENCH_DOCS
// documents (1,000) entered, staged, built as InvoicesDoc and sent to the
// fake myDATA on 127.0.0.1 (HTTPS), with the time of the send run split into
// building the XML (with its archive copy), the exchange with myDATA, and
// storing the replies; the run's processor time (its thread's, and the
// process's with the fake myDATA's), and its statements and commits per
// document as the database counts them (as documents_bench prints the
// save's). Runs on SQLite and, with QV_TEST_PG, on PostgreSQL:
//     build/benchmarks/mydata_bench
// QV_BENCH_STATEMENTS=1 also lists the statements the send run ran, each
// text with how many times a document ran it.
#include "benchmarks/BenchFigures.h"
#include "mydata/InvoiceBuilder.h"
#include "mydata/MyDataInsert.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/SubmitFixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const int kDocuments = bench::envInt("QV_BENCH_DOCS", 1000);

double seconds(qint64 ns) { return double(ns) / 1e9; }

double perDocument(quint64 n) { return double(n) / kDocuments; }

// Each text the run ran, by how often a document ran it, most often first.
void printStatements(const QStringList& texts)
{
    QHash<QString, int> times;
    for (const QString& text : texts)
        ++times[text];
    std::vector<std::pair<QString, int>> sorted;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    std::ranges::sort(sorted, [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [text, n] : sorted)
        std::printf("    %7.3f  %s\n", perDocument(n), qPrintable(text.simplified().left(150)));
}

} // namespace

class MyDataBench : public test::SubmitTest {};

TEST_P(MyDataBench, StageBuildAndSendAThousandDocuments)
{
    QElapsedTimer timer;
    timer.start();
    {
        Transaction tx(db());
        for (int i = 0; i < kDocuments; ++i) {
            const int invId = 5000 + i;
            addDocument(invId, 7202, invId, QDate(2024, 3, 10), 1, 2001);
            addLine(invId * 10, invId, 4, 1 + i % 3, 10.00 + i % 7, (1 + i % 3) * (10.00 + i % 7), 3);
            addLine(invId * 10 + 1, invId, 4, 2, 4.50, 9.00, 3);
            set(invId, "MyData_IsErp", -1);
        }
        tx.commit();
    }
    const qint64 enterNs = timer.nsecsElapsed();
    timer.restart();
    for (int i = 0; i < kDocuments; ++i)
        InsertInvToMyData(db(), 5000 + i, true);
    const qint64 stageNs = timer.nsecsElapsed();

    auto dm = module({}, StagingInvoiceBuilder());
    dm->setPAutoSubmit(true);
    db().countStatements(true);
    const double threadBefore = bench::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    timer.restart();
    dm->aSendTo_myDATA();
    const qint64 sendNs = timer.nsecsElapsed();
    const double threadSeconds = bench::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double processSeconds = bench::processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const Database::StatementCounts counts = db().statementCounts();
    const QStringList texts = qEnvironmentVariableIsSet("QV_BENCH_STATEMENTS") ? db().countedStatements() : QStringList();
    db().countStatements(false);

    ASSERT_EQ(dm->SubmittedDocs(), kDocuments);
    ASSERT_EQ(mydata->invalidDocuments(), 0);
    const auto& t = dm->lastRunTimings();
    const qint64 otherNs = sendNs - t.buildNs - t.httpNs - t.storeNs;
    std::printf("\n%s, %d documents of two lines\n", GetParam() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite",
                kDocuments);
    std::printf("  entering the documents (one transaction)  %7.2f s\n", seconds(enterNs));
    std::printf("  staging (InsertInvToMyData)               %7.2f s  %7.1f docs/s\n", seconds(stageNs),
                kDocuments / seconds(stageNs));
    std::printf("  send run                                  %7.2f s  %7.1f docs/s\n", seconds(sendNs),
                kDocuments / seconds(sendNs));
    std::printf("    building the XML and its archive copy   %7.2f s  %5.1f %%\n", seconds(t.buildNs),
                100.0 * t.buildNs / sendNs);
    std::printf("    HTTP exchange with myDATA               %7.2f s  %5.1f %%\n", seconds(t.httpNs),
                100.0 * t.httpNs / sendNs);
    std::printf("    storing the replies                     %7.2f s  %5.1f %%\n", seconds(t.storeNs),
                100.0 * t.storeNs / sendNs);
    std::printf("    listing, state checks, log              %7.2f s  %5.1f %%\n", seconds(otherNs),
                100.0 * otherNs / sendNs);
    std::printf("    processor time, the run's thread        %7.2f s  (the process's, the fake myDATA's too: %.2f s)\n",
                threadSeconds, processSeconds);
    std::printf("    statements per document                 %7.2f  (prepared afresh %.3f)\n",
                perDocument(counts.executed), perDocument(counts.prepared));
    std::printf("    commits per document                    %7.2f\n", perDocument(counts.commits));
    std::printf("  staging and sending together              %7.1f docs/s\n\n",
                kDocuments / seconds(stageNs + sendNs));
    if (!texts.isEmpty())
        printStatements(texts);
}

QV_INSTANTIATE_ENGINES(MyDataBench);
