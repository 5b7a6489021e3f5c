// Several workstations issuing at once on PostgreSQL (QV_TEST_PG): documents
// of five lines saved and issued per second by one process on one series,
// by eight processes each on its own series, and by eight processes on one
// shared series (each document in an editor of its own, one transaction and
// one commit); beside them the raw baseline, the same rows written by plain
// prepared inserts by one process and by eight, which shows what the machine
// itself gives eight writers against one. Every run starts from the same database, a copy of a template
// made once holding QV_BENCH_FILL documents (10,000) and their statistics; every process is started and warmed up first (its connection,
// the shared lookups, its kept statements and key blocks), then all are told
// to go at once; the rate is the documents of all of them over the time from
// the go to the last one's last document. A first round of fewer documents is
// not counted; then QV_BENCH_REPEATS rounds (3) of QV_BENCH_DOCS documents a
// process (2,000), the cases taking turns and each round starting with another
// one: the median with its range, the ratio of each round against the single
// process of the same kind, the pace of the first and of the last tenth of the documents, the
// processor time per document of the workstations and of their server
// processes (read from /proc when the server runs on this machine), the
// processors they kept busy, and the load average. Every number is checked
// after each run: none twice, none skipped. QV_BENCH_ONLY=n (1..5) runs case n
// alone and prints "go" and "stop" around each round's documents.
// Rounds are long because a machine whose processors sat idle needs a second
// or so before eight busy processes get its full speed (a virtual machine's
// processors above all; pgbench shows the same climb): in rounds of a few
// hundred documents the eight spend most of the round in that climb, which the
// first tenth's pace against the last tenth's shows.
// The raw writers' keys start at 20,000,000 + 1,000,000 a process.
//     build/benchmarks/workstations_bench
#include "benchmarks/BenchDocuments.h"
#include "benchmarks/BenchFigures.h"
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/StoredValues.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int kFirstSeries = 7202; // the invoices and their copies 8202 .. 8208
constexpr int kRetailCustomer = 2;
// Documents a workstation issues before it says it is ready: its connection,
// the shared lookups, its kept statements and key blocks.
constexpr int kWarmUpDocuments = 20;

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

// Processor time of another process of this machine (the connection's server
// process), in seconds; -1 when the server runs elsewhere or cannot be read.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' '); // from the state, the third field, on
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// A workstation: warms up, says "ready", waits for "go" on its input, issues
// its documents and says "done" with the processor time it and its server
// process spent on them. A plain one (the raw baseline) writes the same rows
// by plain prepared inserts instead.
int runWorker(const QString& database, int seriesId, int documents, bool plain, int process)
{
    try {
        Database db(ConnectionSettings::fromPostgresConnInfo(qEnvironmentVariable("QV_TEST_PG")).withDatabase(database));
        Database::setMain(&db);
        TDmMain main(db, 0, 0, database);
        main.vClntSrv = 0;
        main.vClntVlSer = QStringLiteral("BENCH");
        TDbDocumentLookups lookups(db, main);
        int nextPlainId = 20000000 + 1000000 * process;
        std::optional<PlainDocumentWriter> writer; // the raw baseline's statements, prepared only for it
        if (plain)
            writer.emplace(db, seriesId, nextPlainId);
        const auto nextDocument = [&] {
            if (writer)
                writer->writeOne();
            else
                issueOne(lookups, db, seriesId);
        };
        for (int i = 0; i < kWarmUpDocuments; ++i)
            nextDocument();
        const qint64 backend = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        const double cpu0 = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double server0 = processCpuSeconds(backend);
        // The seconds of the first and of the last tenth of the documents.
        const int tenth = std::max(1, documents / 10);
        QElapsedTimer own;
        own.start();
        double firstTenth = 0, lastTenthStart = 0;
        for (int i = 0; i < documents; ++i) {
            if (i == documents - tenth)
                lastTenthStart = double(own.nsecsElapsed()) / 1e9;
            nextDocument();
            if (i + 1 == tenth)
                firstTenth = double(own.nsecsElapsed()) / 1e9;
        }
        const double lastTenth = double(own.nsecsElapsed()) / 1e9 - lastTenthStart;
        const double cpu = processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double server1 = processCpuSeconds(backend);
        std::printf("done %.6f %.6f %.6f %.6f %d\n", cpu, server0 < 0 || server1 < 0 ? -1.0 : server1 - server0,
                    firstTenth, lastTenth, tenth);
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
    bool plain;   // the raw baseline's plain inserts
    int baseline; // the case the ratio is taken against
};

// What one run of a case measured.
struct Outcome {
    double rate = 0;          // documents per second, all processes together
    double firstTenthRate = 0; // the same over each one's first tenth of its documents
    double lastTenthRate = 0;  // and over its last tenth
    double clientCpuMs = 0;   // processor time per document, the workstations'
    double serverCpuMs = -1;  // and their server processes' (-1: not readable)
    double load = 0;          // the machine's load average at the end
};

// Runs the case in a database of its own made from the template, so that every
// run starts from the same state; checks its numbers and drops it again.
Outcome runCase(const QString& program, Database& admin, const ConnectionSettings& adminSettings,
                const QString& templateName, const Case& c, int documents, int filled, bool& sound,
                bool announce = false)
{
    const QString database = templateName + QStringLiteral("_run");
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    admin.execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database, templateName));
    // The copy leaves its pages dirty and its log behind it: written out
    // now, they do not fall into the round, and every round starts alike.
    try {
        admin.execRaw(QStringLiteral("CHECKPOINT"));
    } catch (const std::exception&) {
        // without the right to, the server checkpoints when it will
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int p = 0; p < c.processes; ++p) {
        auto w = std::make_unique<QProcess>();
        w->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int series = c.ownSeries && p > 0 ? kFirstSeries + 1000 + p : kFirstSeries;
        w->start(program, {QStringLiteral("--worker"), database, QString::number(series), QString::number(documents),
                           QLatin1String(c.plain ? "plain" : "module"), QString::number(p)});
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
    if (announce) { // a profiler started on "go" and stopped on "stop" sees the documents alone
        std::printf("go\n");
        std::fflush(stdout);
    }
    // The time ends with the last workstation's last document, not with the
    // processes' own ends.
    double clientCpu = 0, serverCpu = 0, firstTenthRate = 0, lastTenthRate = 0;
    bool serverKnown = true;
    for (auto& w : workers) {
        while (!w->canReadLine())
            if (!w->waitForReadyRead(1800000))
                throw std::runtime_error("a workstation failed");
        const QList<QByteArray> done = w->readLine().trimmed().split(' ');
        if (done.size() != 6 || done[0] != "done")
            throw std::runtime_error("a workstation failed");
        clientCpu += done[1].toDouble();
        serverKnown = serverKnown && done[2].toDouble() >= 0;
        serverCpu += done[2].toDouble();
        const double tenth = done[5].toDouble();
        firstTenthRate += tenth / std::max(1e-9, done[3].toDouble());
        lastTenthRate += tenth / std::max(1e-9, done[4].toDouble());
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (announce) {
        std::printf("stop\n");
        std::fflush(stdout);
    }
    Outcome o;
    o.load = loadAverage();
    for (auto& w : workers)
        if (!w->waitForFinished(600000) || w->exitCode() != 0)
            throw std::runtime_error("a workstation failed");
    const double all = double(c.processes) * documents;
    o.rate = all / seconds;
    o.firstTenthRate = firstTenthRate;
    o.lastTenthRate = lastTenthRate;
    o.clientCpuMs = clientCpu * 1000 / all;
    o.serverCpuMs = serverKnown ? serverCpu * 1000 / all : -1;

    // No number twice, none skipped, in every series.
    {
        Database db(adminSettings.withDatabase(database));
        for (const DbRow& r : AllRows(db.exec(
                 QStringLiteral("SELECT SeriesID, COUNT(*) AS Docs, COUNT(DISTINCT InvNum) AS Numbers, "
                                "MIN(InvNum) AS First, MAX(InvNum) AS Last FROM INVOICES WHERE InvID > ? "
                                "GROUP BY SeriesID ORDER BY SeriesID"),
                 {filled}))) {
            const int docs = r.integer("Docs");
            if (docs != r.integer("Numbers") || docs != r.integer("Last") - r.integer("First") + 1) {
                std::printf("  %s: series %d has %d documents, numbers %d .. %d: GAPS OR DUPLICATES\n", c.name,
                            r.integer("SeriesID"), docs, r.integer("First"), r.integer("Last"));
                sound = false;
            }
        }
        db.closeThreadConnection();
    }
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    return o;
}

// The processors the workstations and their server processes kept busy: their
// time per document times documents per second.
double busyCores(const Outcome& o) { return o.rate * (o.clientCpuMs + std::max(0.0, o.serverCpuMs)) / 1000; }

} // namespace

int main(int argc, char** argv)
{
    SettleLocalTimeZone(); // as the program starts
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir home;
    AppHome::setOverride(home.path());
    if (args.size() == 7 && args[1] == QLatin1String("--worker"))
        return runWorker(args[2], args[3].toInt(), args[4].toInt(), args[5] == QLatin1String("plain"), args[6].toInt());

    const QString server = qEnvironmentVariable("QV_TEST_PG");
    if (server.isEmpty()) {
        std::printf("QV_TEST_PG is not set: nothing to measure.\n");
        return 0;
    }
    const int documents = envInt("QV_BENCH_DOCS", 2000);
    const int rounds = envInt("QV_BENCH_REPEATS", 3);
    const int filled = envInt("QV_BENCH_FILL", 10000);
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
            // A company with documents behind it, whose statistics the server
            // plans with (over empty tables its plans are a toss-up).
            AddBenchCharges(db);
            FillBenchDocuments(db, filled, 1);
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
        const Case cases[] = {{"1 process, 1 series", 1, true, false, 0},
                              {"8 processes, 8 series", 8, true, false, 0},
                              {"8 processes, 1 shared series", 8, false, false, 0},
                              {"raw: 1 process, plain inserts", 1, true, true, 3},
                              {"raw: 8 processes, plain inserts", 8, true, true, 3}};
        constexpr int kCases = 5;
        bool sound = true;
        // QV_BENCH_ONLY=n (1..5) runs that case alone, its rounds one after
        // the other, each printing "go" and "stop" around its documents for a
        // profiler or a sampler of the server to start and stop on.
        if (const int only = envInt("QV_BENCH_ONLY", 0); only >= 1 && only <= kCases) {
            const Case& c = cases[only - 1];
            runCase(app.applicationFilePath(), admin, adminSettings, name, c, std::max(20, documents / 5), filled, sound);
            for (int round = 0; round < rounds; ++round) {
                const Outcome o =
                    runCase(app.applicationFilePath(), admin, adminSettings, name, c, documents, filled, sound, true);
                std::printf("  %-30s %8.1f docs/s   first tenth %.1f, last tenth %.1f   cpu/doc client %.2f ms, "
                            "server %.2f ms   cores busy %.1f   load %.1f\n",
                            c.name, o.rate, o.firstTenthRate, o.lastTenthRate, o.clientCpuMs, o.serverCpuMs,
                            busyCores(o), o.load);
                std::fflush(stdout);
            }
            std::printf("  every series of every run %s\n",
                        sound ? "numbered without gap or duplicate" : "HAD GAPS OR DUPLICATES (above)");
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            return sound ? 0 : 1;
        }
        // A first round of fewer documents warms the server and the files up
        // and is not counted.
        for (const Case& c : cases)
            runCase(app.applicationFilePath(), admin, adminSettings, name, c, std::max(20, documents / 5), filled, sound);
        std::vector<std::vector<Outcome>> outcomes(kCases);
        // The cases take turns, each round starting with another one, so
        // that a busy neighbour weighs on every case alike.
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < kCases; ++k) {
                const int c = (round + k) % kCases;
                outcomes[size_t(c)].push_back(
                    runCase(app.applicationFilePath(), admin, adminSettings, name, cases[c], documents, filled, sound));
            }
        std::printf("\nDocuments of 5 lines saved and issued per second on PostgreSQL, %d a process, median of %d rounds "
                    "[range]; ratio against the single process of the same kind and round; the pace over each process's "
                    "first and last tenth of its documents; processor time per document of the workstations and of "
                    "their server processes and the processors they kept busy (medians); the load average at the end "
                    "of the runs [range]:\n",
                    documents, rounds);
        for (int c = 0; c < kCases; ++c) {
            std::vector<double> rates, ratios, first, last, client, server, cores, load;
            for (int r = 0; r < rounds; ++r) {
                const Outcome& o = outcomes[size_t(c)][size_t(r)];
                rates.push_back(o.rate);
                first.push_back(o.firstTenthRate);
                last.push_back(o.lastTenthRate);
                ratios.push_back(o.rate / outcomes[size_t(cases[c].baseline)][size_t(r)].rate);
                client.push_back(o.clientCpuMs);
                server.push_back(o.serverCpuMs);
                cores.push_back(busyCores(o));
                load.push_back(o.load);
            }
            const Spread s = spreadOf(rates);
            const Spread q = spreadOf(ratios);
            const Spread l = spreadOf(load);
            std::printf("  %-30s %8.1f docs/s [%.1f .. %.1f]   %5.2fx [%.2f .. %.2f]   first tenth %.1f, last tenth "
                        "%.1f   cpu/doc client %.2f ms, server %.2f ms   cores busy %.1f   load %.1f [%.1f .. %.1f]\n",
                        cases[c].name, s.median, s.low, s.high, q.median, q.low, q.high, spreadOf(first).median,
                        spreadOf(last).median, spreadOf(client).median,
                        spreadOf(server).median, spreadOf(cores).median, l.median, l.low, l.high);
        }
        std::printf("  every series of every run %s\n",
                    sound ? "numbered without gap or duplicate" : "HAD GAPS OR DUPLICATES (above)");
        if (!sound)
            status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return status;
}
