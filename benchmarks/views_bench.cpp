// How long one document's totals take to read when the company holds many
// documents. Fills a company database with QV_BENCH_DOCS documents (20,000 by
// default: 2 to 5 lines, some line and document discounts, charge lines and
// document charges, over the twelve months of 2024), then times on SQLite and,
// with QV_TEST_PG, on PostgreSQL:
//   - the single-document reads of the hot paths (V_INVOICES and V_InvoiceVat
//     by InvID, staging one document, building its InvoicesDoc, saving and
//     issuing a new document through the document module);
//   - whole-table reads (V_INVOICES of a month and of all documents, the VAT
//     analysis of a month), so lists do not pay for the single reads.
//     build/benchmarks/views_bench
// Also, for looking into the views:
//   QV_BENCH_PLAN=1          prints SQLite's plan of every hot query;
//   QV_BENCH_DUMP=<folder>   writes every total view and the staging of a
//                            hundred documents, row by row with the type of
//                            each value, to <folder>/<engine>.txt, so two
//                            definitions of the views can be compared;
//   QV_BENCH_SQL=<select>    times one more query (with no parameters);
//   QV_BENCH_SETUP=<sql>     runs statements (cut at lines holding GO) after
//                            filling: an index or a view to try.
#include "benchmarks/BenchDocuments.h"
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/InvoicesDocv1012.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Rounding.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/StagingFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace qv;

namespace {

// The ids of the filled documents are counted up from here: sampleInvoices takes only ids from
// this one on, and the dump computes its ids from it.
constexpr int kFirstInvId = 1000;
// Also the number of ids sampled, since the timed lambdas index them by round.
constexpr int kRepeats = 25; // single-document operations, each on another document
constexpr int kListRepeats = 3;

// An unset, unreadable, zero or negative QV_BENCH_DOCS falls back to 20,000, so the count is at
// least 1 and can serve as a divisor when the dump picks its documents.
int documentCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QV_BENCH_DOCS", &ok);
    return ok && n > 0 ? n : 20000;
}

struct Figure {
    double medianMs = 0;
    double meanMs = 0;
};

// Runs the work once per argument and gives the median and mean in ms.
Figure timed(int repeats, const std::function<void(int)>& work)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < repeats; ++i) {
        // Restarted for each call, so the bookkeeping between two calls stays out of the figures.
        t.start();
        work(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    Figure f;
    for (double v : ms)
        f.meanMs += v;
    // Needs at least one repeat: with none, this divides by zero and the median below reads past
    // the end of an empty vector.
    f.meanMs /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    // The middle of the sorted times: index 12 of 25, index 1 of 3. An even count gives the upper
    // of the two middle values, so 4 times give the third smallest.
    f.medianMs = ms[ms.size() / 2];
    return f;
}

// Reads every value of every row, as a list window does; the row count.
int readAll(QSqlQuery& q)
{
    int rows = 0;
    while (q.next()) {
        const int columns = q.record().count();
        // The values are thrown away; fetching them is the work being timed, which stepping over
        // the rows alone would leave out.
        for (int c = 0; c < columns; ++c)
            (void)q.value(c);
        ++rows;
    }
    return rows;
}

// Writes a value with its type name, so that a column turning from an integer into a double shows
// in a comparison of two dumps even where the number is the same.
QString valueText(const QVariant& v)
{
    // Tested before the type, because a null can still carry its column's type and would then
    // print like an empty or zero value.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Double:
        // 17 significant digits tell any two different doubles apart (0.1 prints as
        // 0.10000000000000001), so even a rounding difference in the last bit shows. Floats need
        // 9.
        return QStringLiteral("double:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QStringLiteral("float:") + QString::number(v.toDouble(), 'g', 9);
    default:
        return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
    }
}

} // namespace

// Runs once per engine, given by GetParam. SetUp prepares the company and the main data module;
// the test then calls the helpers, of which fill has to come before sampleInvoices.
class ViewsBench : public test::StagingTest {
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        // A skip in the base class only returns from the base's SetUp, so it has to be asked for
        // here before the database is used.
        if (IsSkipped())
            return;
        testDb().makeMain();
        main = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("bench"));
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("BENCH");
        // Stores the same serial that the data module holds, taken from its field so that the two
        // agree.
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = ? WHERE IsClnt = 0"), {main->vClntVlSer});
        bench::AddBenchCharges(db());
    }

    void TearDown() override
    {
        // The data module was built on db(), so it goes before the base class takes its fixture
        // down; left to the destructor it would outlive that. After a skipped SetUp the pointer is
        // empty and this does nothing.
        main.reset();
        StagingTest::TearDown();
    }

    const char* engineName() const { return GetParam() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

    void fill(int documents) { bench::FillBenchDocuments(db(), documents, kFirstInvId); }

    // Invoices of the filled documents that have lines, spread over the ids.
    std::vector<int> sampleInvoices(int documents, int count)
    {
        std::vector<int> ids;
        // Documents without lines are left out, as they would make the single reads look cheaper
        // than they are.
        QSqlQuery q = db().exec(QStringLiteral("SELECT InvID FROM INVOICES i WHERE SeriesID = 7202 AND InvID >= ? "
                                               "AND EXISTS (SELECT 1 FROM INVLINES l WHERE l.InvID = i.InvID) ORDER BY InvID"),
                                {kFirstInvId});
        std::vector<int> all;
        while (q.next())
            all.push_back(q.value(0).toInt());
        // Steps through the ids by a prime, starting a third of the way in: with 1,000 ids the
        // positions are 333, 252, 171 and so on. No id repeats while count is at most the number
        // of ids and that number is no multiple of 7919. With no ids the result is empty.
        for (int i = 0; i < count && !all.empty(); ++i)
            ids.push_back(all[(size_t(i) * 7919 + all.size() / 3) % all.size()]);
        (void)documents;
        return ids;
    }

    // The delete comes first so that a document can be staged again, as happens when the dump
    // picks one that the timing already staged. The time shown for staging covers all three calls.
    void stage(int invId)
    {
        DeleteUnsentMyDataDoc(db(), invId);
        SyncInvVatExemption(db(), invId);
        InsertInvToMyData(db(), invId, false);
    }

    // One new invoice of five lines saved and issued through the document module.
    void saveAndIssue(TDbDocumentLookups& lookups)
    {
        // A new module for each document, so its construction is part of the time; only the
        // lookups are shared between documents.
        TDmNewInv dm(lookups, db());
        dm.initializeVars();
        dm.NewInvoice(-1, tInvCmd::cmnewInvo);
        dm.doc().setSeriesID(7202);
        dm.doc().getCustDetails(QStringLiteral("000000000"), 2);
        for (int l = 1; l <= 5; ++l) {
            dm.doc().appendLine();
            dm.doc().setLineMtrlCode(QStringLiteral("000004"));
            dm.doc().setLineQty(l);
            dm.doc().postLine();
        }
        // Thrown rather than counted, since the time of a save that failed would say nothing about
        // issuing.
        if (!dm.SaveAndIssue())
            throw std::runtime_error("the document was not issued");
    }

    void printPlan(const QString& sql, const QVariantList& values)
    {
        std::printf("  %s\n", sql.toUtf8().constData());
        // SQLite only explains the statement here and does not run it, but its placeholders still
        // take their values. The result's columns are id, parent, an unused one and the text,
        // hence 0, 1 and 3 below.
        QSqlQuery q = db().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
        while (q.next())
            std::printf("    %3d %3d  %s\n", q.value(0).toInt(), q.value(1).toInt(), q.value(3).toString().toUtf8().constData());
    }

    // Writes the views and staging tables whole; the staged ids only supply the count in the
    // closing message. The documents staged by the timings are therefore in the file too, and two
    // dumps compare only when made with the same QV_BENCH_DOCS.
    void dump(const QString& folder, const std::vector<int>& staged)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QString::fromLatin1(engineName()) + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the dump");
        QTextStream out(&file);
        // Each name comes with the columns to sort by, so that a mere change of row order does not
        // show as a difference. The first letter matters as well: names starting with M lose their
        // date columns below.
        const std::pair<const char*, const char*> views[] = {
            {"V_INVOICES", "InvID"},
            {"V_InvoiceVat", "InvID, VatCat"},
            {"V_MTRLINES", "InvLineID"},
            {"V_InvoiceVat_VatAnal_myDATA", "InvID, RowKind, InvLineID"},
            {"V_INVOICES_VATANAL_myDATA", "InvID, RowKind, InvLineID"},
            {"V_INVOICES_VATANAL", "InvID, RowKind, InvLineID"},
            {"V_INVOICES_VATANAL_myDATA_grp1", "InvID, InvLineID, MyData_VatId, MtrlAcnID, MtrlSpecialType, VatPerc"},
            {"MyData_DocHeader", "MyData_DHID"},
            {"MyData_DocLines", "MyData_DHID, MyData_DLID"},
            {"MyData_DocClass", "MyData_DHID, MyData_DLID, MyData_DCID"},
            {"MyData_DocExpLines", "MyData_DHID, MyData_DELID"},
        };
        for (const auto& [view, order] : views) {
            out << "== " << view << '\n';
            // The columns as the engine declares them: names, order, types.
            const QString columns = GetParam() == Engine::PostgreSQL
                ? QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                                 "WHERE attrelid = lower(?)::regclass AND attnum > 0 ORDER BY attnum")
                : QStringLiteral("SELECT name, type FROM pragma_table_info(?)");
            // PostgreSQL folds unquoted names to lower case, hence the lower() in its query, and
            // attnum > 0 leaves out its system columns.
            QSqlQuery cq = db().exec(columns, {QString::fromLatin1(view)});
            QStringList declared;
            while (cq.next())
                declared << cq.value(0).toString() + QLatin1Char(' ') + cq.value(1).toString();
            out << "columns: " << declared.join(QStringLiteral(", ")) << '\n';
            // Names cannot be bound as parameters, so they are put into the text; they come only
            // from the fixed list above.
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(view), QLatin1String(order)));
            while (q.next()) {
                const QSqlRecord r = q.record();
                QStringList cells;
                for (int c = 0; c < r.count(); ++c) {
                    // Lower case, so that the files of the two engines name their columns alike.
                    const QString name = r.fieldName(c).toLower();
                    // Only the staging tables lose these columns, whose values would differ from
                    // run to run; the V_ views keep theirs, such as InvDate.
                    if (name.contains(QLatin1String("date")) && view[0] == 'M')
                        continue; // staging stamps
                    cells << name + QLatin1Char('=') + valueText(q.value(c));
                }
                out << cells.join(QLatin1Char('|')) << '\n';
            }
        }
        std::printf("  dump of the views and of %zu staged documents: %s\n", staged.size(),
                    file.fileName().toUtf8().constData());
    }

    std::unique_ptr<TDmMain> main;
};

// The order of the steps matters: the statistics are gathered after the filling and the setup
// statements, the InvoicesDoc is built from documents staged just before, and the dump comes last
// so that its staging does not weigh on the timings.
TEST_P(ViewsBench, SingleDocumentReadsAmongManyDocuments)
{
    const int documents = documentCount();
    QElapsedTimer t;
    t.start();
    fill(documents);
    // Taken before the setup statements run, so the time of a trial index is not counted as entry.
    const double fillS = double(t.nsecsElapsed()) / 1e9;
    const QString setup = qEnvironmentVariable("QV_BENCH_SETUP");
    // A GO separates only with a line break on both sides: "A\nGO\nB" gives two statements, while
    // a GO ending the text stays part of the last one. An unset variable gives none.
    for (const QString& statement : setup.split(QStringLiteral("\nGO\n"), Qt::SkipEmptyParts))
        db().execRaw(statement);
    if (GetParam() == Engine::PostgreSQL)
        db().execRaw(QStringLiteral("ANALYZE"));
    const std::vector<int> ids = sampleInvoices(documents, kRepeats);
    // sampleInvoices returns either the full count or nothing, so this stops the test before the
    // lambdas and ids.front() index an empty vector.
    ASSERT_EQ(int(ids.size()), kRepeats);

    std::printf("\n%s, %d documents (entered in %.1f s)\n", engineName(), documents, fillS);
    auto show = [](const char* what, const Figure& f) {
        std::printf("  %-52s median %9.2f ms   mean %9.2f ms\n", what, f.medianMs, f.meanMs);
    };

    // Kept in variables because the plans printed further down must be those of the very
    // statements timed here.
    const QString totalSql = QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?");
    const QString invoiceSql = QStringLiteral("SELECT * FROM V_INVOICES WHERE InvID = ?");
    const QString vatSql = QStringLiteral("SELECT * FROM V_InvoiceVat WHERE InvID = ?");
    const QString analysisSql = QStringLiteral("SELECT * FROM V_INVOICES_VATANAL WHERE InvID = ? ORDER BY RowKind, InvLineID");

    show("V_INVOICES TotAmount by InvID", timed(kRepeats, [&](int i) {
             QSqlQuery q = db().exec(totalSql, {ids[size_t(i)]});
             readAll(q);
         }));
    show("V_INVOICES * by InvID", timed(kRepeats, [&](int i) {
             QSqlQuery q = db().exec(invoiceSql, {ids[size_t(i)]});
             readAll(q);
         }));
    show("V_InvoiceVat * by InvID", timed(kRepeats, [&](int i) {
             QSqlQuery q = db().exec(vatSql, {ids[size_t(i)]});
             readAll(q);
         }));
    show("V_INVOICES_VATANAL * by InvID", timed(kRepeats, [&](int i) {
             QSqlQuery q = db().exec(analysisSql, {ids[size_t(i)]});
             readAll(q);
         }));
    show("staging one document (InsertInvToMyData)", timed(kRepeats, [&](int i) { stage(ids[size_t(i)]); }));
    // Checked outside the timed work, and before the building below, which needs the staged
    // documents.
    for (int id : ids)
        ASSERT_GT(headerId(id), 0) << "document " << id << " was not staged: "
                                   << prompt->texts().join(QLatin1Char('\n')).toStdString();
    mydata::TInvoicesDocBuilder builder(db());
    show("building one InvoicesDoc", timed(kRepeats, [&](int i) {
             mydata::TXMLDocument request;
             // A new request each round, so that each build starts from an empty root instead of
             // adding to the one before.
             mydata::TXMLInvoicesDoc root = mydata::GetInvoicesDoc(request);
             const std::optional<TMyDataListingRow> row = ReadMyDataListingRow(db(), ids[size_t(i)]);
             if (!row)
                 throw std::runtime_error("no listing row");
             builder.Build(root, *row);
         }));
    {
        TDbDocumentLookups lookups(db(), *main);
        saveAndIssue(lookups); // the first one reads the series and charges
        // The 26 documents issued here, the uncounted one included, stay in the database for the
        // list reads that follow.
        show("saving and issuing one document (TDmNewInv)", timed(kRepeats, [&](int) { saveAndIssue(lookups); }));
    }

    // The end is exclusive, so the whole of 31 March is in and 1 April is out, whether or not a
    // date carries a time.
    const QVariantList march{QDate(2024, 3, 1), QDate(2024, 4, 1)};
    // Shared by the list reads below: each run overwrites it, so the count printed is that of the
    // last run.
    int rows = 0;
    const Figure month = timed(kListRepeats, [&](int) {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM V_INVOICES WHERE InvDate >= ? AND InvDate < ? ORDER BY InvID"), march);
        rows = readAll(q);
    });
    std::printf("  %-52s median %9.2f ms   (%d rows)\n", "V_INVOICES of a month", month.medianMs, rows);
    const Figure all = timed(kListRepeats, [&](int) {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM V_INVOICES ORDER BY InvID"));
        rows = readAll(q);
    });
    std::printf("  %-52s median %9.2f ms   (%d rows)\n", "V_INVOICES, all documents", all.medianMs, rows);
    const Figure vatAll = timed(kListRepeats, [&](int) {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM V_InvoiceVat"));
        rows = readAll(q);
    });
    std::printf("  %-52s median %9.2f ms   (%d rows)\n", "V_InvoiceVat, all documents", vatAll.medianMs, rows);
    const Figure analysisMonth = timed(kListRepeats, [&](int) {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM V_INVOICES_VATANAL WHERE InvDate >= ? AND InvDate < ?"), march);
        rows = readAll(q);
    });
    std::printf("  %-52s median %9.2f ms   (%d rows)\n", "V_INVOICES_VATANAL of a month", analysisMonth.medianMs, rows);

    const QString extra = qEnvironmentVariable("QV_BENCH_SQL");
    // A query that asks for a plan itself is printed row by row and not timed. The match is exact:
    // lower case or a leading space sends it to the timing branch.
    if (extra.startsWith(QLatin1String("EXPLAIN QUERY PLAN"))) {
        QSqlQuery q = db().exec(extra);
        while (q.next())
            std::printf("    %3d %3d  %s\n", q.value(0).toInt(), q.value(1).toInt(), q.value(3).toString().toUtf8().constData());
    } else if (!extra.isEmpty()) {
        const Figure f = timed(kListRepeats, [&](int) {
            QSqlQuery q = db().exec(extra);
            rows = readAll(q);
        });
        std::printf("  %-52s median %9.2f ms   (%d rows)\n", "QV_BENCH_SQL", f.medianMs, rows);
    }

    // Any value that is not empty turns the plans on, even 0.
    if (GetParam() == Engine::SQLite && !qEnvironmentVariable("QV_BENCH_PLAN").isEmpty()) {
        std::printf("\nPlans (SQLite)\n");
        const QVariantList one{ids.front()};
        printPlan(totalSql, one);
        printPlan(vatSql, one);
        printPlan(analysisSql, one);
        // The two values of 1 only fill the placeholders; no row has to match them, as the query
        // is not run.
        printPlan(QStringLiteral("SELECT * FROM V_INVOICES_VATANAL_myDATA_grp1 WHERE InvID = ? AND MyData_VatId = ? AND "
                                 "InvLineID = ? ORDER BY TotQty DESC, VatPerc ASC"),
                  {ids.front(), 1, 1});
        printPlan(QStringLiteral("SELECT v.TotAmount FROM V_INVOICES v INNER JOIN INVOICES i ON i.InvID = v.InvID "
                                 "WHERE v.InvID = ?"),
                  one);
    }

    const QString folder = qEnvironmentVariable("QV_BENCH_DUMP");
    if (!folder.isEmpty()) {
        std::vector<int> staged;
        for (int i = 0; i < 100; ++i) {
            // With 20,000 documents this gives 1000, 1037, 1074 up to 4663; with fewer than 3,664
            // it wraps round to the start, and with very few it stages some documents more than
            // once. Unlike the sample, it takes documents of whatever series, with or without
            // lines.
            const int invId = kFirstInvId + (i * 37) % documents;
            stage(invId);
            staged.push_back(invId);
        }
        dump(folder, staged);
    }
    std::printf("\n");
}

QV_INSTANTIATE_ENGINES(ViewsBench);
