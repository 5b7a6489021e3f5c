// How fast downloaded myDATA pages are read and stored. Generates 20,000
// documents (one line, an expense classification and a payment each, as the
// fake download service writes them) in pages of 100 and of 1,000, and times
// on SQLite and, with QV_TEST_PG, on PostgreSQL:
//   - reading the pages (the XML reader),
//   - storing them (one transaction per page, statements prepared per page),
//   - the same rows written by raw prepared inserts (one transaction per page),
// and prints documents per second with the ratio of storing to the raw
// inserts, and the memory a page of 1,000 takes (peak resident size).
//     build/benchmarks/purchases_bench
#include "purchases/DownloadLogger.h"
#include "purchases/InvoiceStore.h"
#include "purchases/MyDataXmlParser.h"
#include "shell/core/Clock.h"
#include "shell/db/PreparedStatement.h"
#include "shell/db/Transaction.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <cstdio>

using namespace qv;
using namespace qv::purchases;

namespace {

constexpr int kDocuments = 20000;
// Documents take consecutive marks from here, the last being kFirstMark + 19,999. The page limits
// in pages and rawInserts are computed from that, so a gap in the marks would leave pages of
// uneven size.
constexpr qint64 kFirstMark = 400001000000001LL;

// Reads the process's peak resident size in kB from Linux's /proc, or 0 where the file or its
// VmHWM line is not there. The peak never falls when memory is freed, so the difference of two
// readings shows only growth beyond the earlier high.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

std::vector<QByteArray> pages(test::FakeMyDataDownload& fake, int pageSize)
{
    fake.setDocuments(kFirstMark, kDocuments);
    fake.setPageSize(pageSize);
    std::vector<QByteArray> out;
    // Each request passes the last mark already read, so the first passes kFirstMark - 1. With
    // pages of 1,000 the loop makes 20 requests, with pages of 100 it makes 200.
    for (qint64 after = kFirstMark - 1; after < kFirstMark + kDocuments - 1; after += pageSize)
        out.push_back(fake.page(after, false));
    return out;
}

std::unique_ptr<TDatabaseManager> freshStore(test::TestDatabase& db)
{
    auto manager = std::make_unique<TDatabaseManager>(db.settings());
    manager->Connect();
    TSchemaManager::CreateSchema(*manager);
    return manager;
}

// Every row of the download tables, by the mark of its document, to be
// written again with plain prepared inserts.
struct TableRows {
    QString insert;
    std::vector<std::pair<qint64, QVariantList>> rows;
};

// Reads back what the DAO stored, so the raw inserts write the same values. The insert statement
// is built from the column names of the first row, without Id, which the target database then
// assigns itself.
std::vector<TableRows> storedRows(Database& db)
{
    std::vector<TableRows> out;
    for (const auto& [table, markColumn] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("mdx_Invoice"), QStringLiteral("Mark")},
             {QStringLiteral("mdx_InvoiceDetail"), QStringLiteral("InvoiceMark")},
             {QStringLiteral("mdx_DetailClassification"), QStringLiteral("InvoiceMark")},
             {QStringLiteral("mdx_InvoicePayment"), QStringLiteral("InvoiceMark")}}) {
        // rawInserts walks each table forward once and stops at the first mark past the page, so
        // the rows must come in order of mark.
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2, Id").arg(table, markColumn));
        TableRows t;
        QStringList names, marks;
        std::vector<int> at;
        int markAt = -1;
        while (q.next()) {
            const QSqlRecord r = q.record();
            if (at.empty()) {
                for (int i = 0; i < r.count(); ++i) {
                    if (r.fieldName(i).compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0)
                        continue;
                    names << r.fieldName(i);
                    marks << QStringLiteral("?");
                    at.push_back(i);
                }
                // A position in the whole record, Id included, because it is used on the query and
                // not on the shortened list of values.
                markAt = r.indexOf(markColumn);
                t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            QVariantList values;
            for (int i : at)
                values << q.value(i);
            t.rows.emplace_back(q.value(markAt).toLongLong(), std::move(values));
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Returns the seconds taken by the inserts and commits alone: the schema is created before the
// timer starts, and the rows are already in memory.
double rawInserts(test::TestDatabase& target, const std::vector<TableRows>& tables, int pageSize)
{
    auto manager = freshStore(target);
    Database& db = manager->db();
    // One position per table, kept from page to page, since a document may have a different number
    // of rows in each table.
    std::vector<size_t> next(tables.size(), 0);
    QElapsedTimer t;
    t.start();
    // pageEnd is exclusive. With pages of 1,000 the first transaction takes marks kFirstMark to
    // kFirstMark + 999, and the last ends at kFirstMark + kDocuments.
    for (qint64 pageEnd = kFirstMark + pageSize; pageEnd <= kFirstMark + kDocuments; pageEnd += pageSize) {
        Transaction tx(db);
        for (size_t k = 0; k < tables.size(); ++k) {
            PreparedStatement insert(db, tables[k].insert);
            while (next[k] < tables[k].rows.size() && tables[k].rows[next[k]].first < pageEnd)
                insert.run(tables[k].rows[next[k]++].second);
        }
        tx.commit();
    }
    return t.nsecsElapsed() / 1e9;
}

void run(Engine engine, test::FakeMyDataDownload& fake)
{
    for (int pageSize : {1000, 100}) {
        const std::vector<QByteArray> xml = pages(fake, pageSize);
        test::TestDatabase stored(engine);
        auto manager = freshStore(stored);
        TInvoiceDAO dao(*manager);
        TMyDataXMLParser parser;
        // Taken once the pages, the store and the parser exist, so what they needed is already in
        // the starting peak.
        const long before = peakKb();
        double readSeconds = 0, storeSeconds = 0;
        long firstPagePeak = 0;
        for (const QByteArray& page : xml) {
            QElapsedTimer t;
            t.start();
            const TRequestedDoc doc = parser.ParseRequestedDoc(page);
            readSeconds += t.nsecsElapsed() / 1e9;
            // Restarted between the two steps, so that parsing and storing are added up
            // separately.
            t.restart();
            dao.InsertRequestedDoc(doc, 0);
            storeSeconds += t.nsecsElapsed() / 1e9;
            if (firstPagePeak == 0)
                firstPagePeak = peakKb() - before;
        }
        test::TestDatabase raw(engine);
        // storedRows runs before rawInserts is entered, so reading the rows back is not timed.
        // They go to a second, empty database of the same engine.
        const double rawSeconds = rawInserts(raw, storedRows(manager->db()), pageSize);
        const double both = readSeconds + storeSeconds;
        // The ratio compares times, not rates: storing in 4 s against raw inserts in 2 s prints
        // 5000 and 10000 docs/s, and 2.00x.
        std::printf("%-10s pages of %4d: read %7.0f docs/s, store %7.0f docs/s, read+store %7.0f docs/s, "
                    "raw inserts %7.0f docs/s, store/raw %.2fx",
                    engine == Engine::SQLite ? "SQLite" : "PostgreSQL", pageSize, kDocuments / readSeconds,
                    kDocuments / storeSeconds, kDocuments / both, kDocuments / rawSeconds, storeSeconds / rawSeconds);
        if (pageSize == 1000)
            std::printf(", page XML %.1f MB, peak memory of the first page +%ld kB", xml.front().size() / 1e6, firstPagePeak);
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    SettleLocalTimeZone(); // as the program starts
    QCoreApplication app(argc, argv);
    test::TestHome home;
    // Log output would otherwise mix with the printed figures.
    Logger().LogToConsole = false;
    Logger().LogPath.clear();
    test::FakeMyDataDownload fake(QStringLiteral("user"), QStringLiteral("key"));
    std::printf("%d documents, one line, one expense classification and one payment each\n", kDocuments);
    run(Engine::SQLite, fake);
    if (test::TestDatabase::available(Engine::PostgreSQL))
        run(Engine::PostgreSQL, fake);
    else
        std::printf("PostgreSQL: set QV_TEST_PG to measure it\n");
    return 0;
}
