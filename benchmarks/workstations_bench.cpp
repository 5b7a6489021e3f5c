// Several workstations issuing at once on PostgreSQL (QV_TEST_PG): documents
// of five lines saved and issued per second by one process on one series,
// by eight processes each on its own series, and by eight processes on one
// shared series (each document in an editor of its own, one transaction and
// one commit). Every process is started and warmed up first (its connection,
// the shared lookups, its key blocks), then all are told to go at once; the
// rate is the documents of all of them over the time from the go to the last
// one's end. QV_BENCH_REPEATS rounds (3), the three cases taking turns, the
// median with its range, and the ratio of each round against the single
// process. Every number is checked afterwards: none twice, none skipped.
//     build/benchmarks/workstations_bench
#include "benchmarks/BenchFigures.h"
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/StoredValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int kFirstSeries = 7202; // the invoices and their copies 8202 .. 8208
constexpr int kRetailCustomer = 2;

void issueOne(TDbDocumentLookups& lookups, Database& db, int seriesId)
{
    lookups.StartEditor();
    TDmNewInv dm(lookups, db);
    dm.initializeVars();
    dm.NewInvoice(-1, tInvCmd::cmnewInvo);
    dm.doc().setSeriesID(seriesId);
    dm.doc().getCustDetails(QStringLiteral("000000000"), kRetailCustomer);
    for (int line = 1; line <= 5; ++line) {
        dm.doc().appendLine();
        dm.doc().setLineMtrlCode(QStringLiteral("000004"));
        dm.doc().setLineQty(line);
        dm.doc().postLine();
    }
    if (!dm.SaveAndIssue())
        throw Error(QStringLiteral("a document was not issued"));
}

// A workstation: warms up, says "ready", waits for "go" on its input, issues
// its documents and says "done".
int runWorker(const QString& database, int seriesId, int documents)
{
    try {
        Database db(ConnectionSettings::fromPostgresConnInfo(qEnvironmentVariable("QV_TEST_PG")).withDatabase(database));
        Database::setMain(&db);
        TDmMain main(db, 0, 0, database);
        main.vClntSrv = 0;
        main.vClntVlSer = QStringLiteral("BENCH");
        TDbDocumentLookups lookups(db, main);
        issueOne(lookups, db, seriesId);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < documents; ++i)
            issueOne(lookups, db, seriesId);
        std::printf("done\n");
        std::fflush(stdout);
        Database::setMain(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", errorText(e).toUtf8().constData());
        return 1;
    }
    return 0;
}

struct Case {
    const char* name;
    int processes;
    bool ownSeries;
};

// Documents per second of the case, all processes together.
double runCase(const QString& program, const QString& database, const Case& c, int documents)
{
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int p = 0; p < c.processes; ++p) {
        auto w = std::make_unique<QProcess>();
        w->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int series = c.ownSeries && p > 0 ? kFirstSeries + 1000 + p : kFirstSeries;
        w->start(program, {QStringLiteral("--worker"), database, QString::number(series), QString::number(documents)});
        if (!w->waitForStarted(60000))
            throw std::runtime_error("a workstation did not start");
        workers.push_back(std::move(w));
    }
    for (auto& w : workers)
        if (!w->waitForReadyRead(600000) || !w->readLine().startsWith("ready"))
            throw std::runtime_error("a workstation did not get ready");
    QElapsedTimer t;
    t.start();
    for (auto& w : workers) {
        w->write("go\n");
        w->waitForBytesWritten();
    }
    for (auto& w : workers) {
        if (!w->waitForFinished(1800000) || w->exitCode() != 0)
            throw std::runtime_error("a workstation failed");
    }
    return double(c.processes) * documents / (double(t.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir home;
    AppHome::setOverride(home.path());
    if (args.size() == 5 && args[1] == QLatin1String("--worker"))
        return runWorker(args[2], args[3].toInt(), args[4].toInt());

    const QString server = qEnvironmentVariable("QV_TEST_PG");
    if (server.isEmpty()) {
        std::printf("QV_TEST_PG is not set: nothing to measure.\n");
        return 0;
    }
    const int documents = envInt("QV_BENCH_DOCS", 150);
    const int rounds = envInt("QV_BENCH_REPEATS", 3);
    ConnectionSettings adminSettings = ConnectionSettings::fromPostgresConnInfo(server);
    if (adminSettings.database.isEmpty())
        adminSettings.database = QStringLiteral("postgres");
    Database admin(adminSettings);
    const QString name = QStringLiteral("qvbenchws_%1").arg(QCoreApplication::applicationPid());
    admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    int status = 0;
    try {
        {
            Database db(adminSettings.withDatabase(name));
            DatabaseSchema::create(db, 0);
            TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine()));
            db.exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'BENCH' WHERE IsClnt = 0"));
            // Seven more invoice series, each with a counter of its own.
            QStringList columns;
            for (const DbRow& r : AllRows(db.exec(QStringLiteral(
                     "SELECT column_name FROM information_schema.columns WHERE table_name = 'series' "
                     "AND column_name NOT IN ('seriesid', 'seriescode') ORDER BY ordinal_position"))))
                columns << r.text("column_name");
            for (int p = 1; p < 8; ++p)
                db.exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, %1) SELECT ?, ?, %1 FROM SERIES "
                                       "WHERE SeriesID = ?")
                            .arg(columns.join(QStringLiteral(", "))),
                        {kFirstSeries + 1000 + p, QStringLiteral("ΤΙΠ%1").arg(p), kFirstSeries});
            db.execRaw(QStringLiteral("ANALYZE"));
            db.closeThreadConnection();
        }
        const Case cases[] = {{"1 process, 1 series", 1, true},
                              {"8 processes, 8 series", 8, true},
                              {"8 processes, 1 shared series", 8, false}};
        std::vector<std::vector<double>> rates(3);
        for (int round = 0; round < rounds; ++round)
            for (int c = 0; c < 3; ++c)
                rates[size_t(c)].push_back(runCase(app.applicationFilePath(), name, cases[c], documents));
        std::printf("\nDocuments of 5 lines saved and issued per second on PostgreSQL, %d each, median of %d rounds "
                    "[range]; ratio against the single process of the same round:\n",
                    documents, rounds);
        for (int c = 0; c < 3; ++c) {
            std::vector<double> ratios;
            for (int r = 0; r < rounds; ++r)
                ratios.push_back(rates[size_t(c)][size_t(r)] / rates[0][size_t(r)]);
            const Spread s = spreadOf(rates[size_t(c)]);
            const Spread q = spreadOf(ratios);
            std::printf("  %-30s %8.1f docs/s [%.1f .. %.1f]   %5.2fx [%.2f .. %.2f]\n", cases[c].name, s.median, s.low,
                        s.high, q.median, q.low, q.high);
        }
        // No number twice, none skipped, in every series.
        Database db(adminSettings.withDatabase(name));
        for (const DbRow& r : AllRows(db.exec(QStringLiteral(
                 "SELECT SeriesID, COUNT(*) AS Docs, COUNT(DISTINCT InvNum) AS Numbers, MAX(InvNum) AS Last "
                 "FROM INVOICES GROUP BY SeriesID ORDER BY SeriesID")))) {
            const bool sound = r.integer("Docs") == r.integer("Numbers") && r.integer("Docs") == r.integer("Last");
            std::printf("  series %d: %d documents, numbers 1 .. %d %s\n", r.integer("SeriesID"), r.integer("Docs"),
                        r.integer("Last"), sound ? "without gap or duplicate" : "WITH GAPS OR DUPLICATES");
            if (!sound)
                status = 1;
        }
        db.closeThreadConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return status;
}
