// Documents per second: a sales document of five lines saved and issued
// through the document module in one transaction (keys from the connection's
// block, the number, the header with its external id, the lines in one
// statement, the ledger rows),
// beside the same rows written by plain prepared inserts in one transaction
// per document. Runs on SQLite and, when QV_TEST_PG names a server, on
// PostgreSQL. Each writer has a company of its own, filled alike with
// QV_BENCH_FILL documents (10,000): so each appends its keys at the end of
// the tables' key order, as a program writing a company does (in one shared
// company the module's keys fell just before the plain writer's block, and
// SQLite then split pages in the middle of the tables and their indexes).
#include "benchmarks/BenchDocuments.h"
#include "benchmarks/BenchFigures.h"
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/Transaction.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>

using namespace qv;

namespace {

constexpr int kModelSeries = 7202;  // numbered by the module
constexpr int kPlainSeries = 7203;  // numbered by the plain writer, so the two never meet
constexpr int kRetailCustomer = 2;  // paid in cash: a debit and a credit row

// One company database on one engine for the whole run.
struct BenchDatabase {
    QString name;
    std::unique_ptr<Database> db;
    std::unique_ptr<TDmMain> main;
    std::unique_ptr<TDbDocumentLookups> lookups; // the program's editors share one
    QString serverDatabase; // PostgreSQL: dropped at the end
    int nextPlainId = 10000000;
    std::unique_ptr<BenchDatabase> plain; // the plain writer's company, filled alike

    void prepare()
    {
        DatabaseSchema::create(*db, 0);
        TSchemaUpgrade(*db).applyCommands(ShippedDbUpdates(db->engine()));
        db->exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'BENCH' WHERE IsClnt = 0"));
        // A company with documents behind it and its statistics, which the
        // server plans the prepared statements with (over empty tables its
        // plans are a toss-up: the number's check then read the whole year).
        bench::AddBenchCharges(*db);
        bench::FillBenchDocuments(*db, bench::envInt("QV_BENCH_FILL", 10000), 1);
        db->execRaw(QStringLiteral("ANALYZE"));
        main = std::make_unique<TDmMain>(*db, 0, 0, name);
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("BENCH");
        lookups = std::make_unique<TDbDocumentLookups>(*db, *main);
    }
};

// One document of five lines saved and issued, in an editor of its own: the
// materials and customers are read again for each, the company's settings are
// the program's.
void issueOne(BenchDatabase& b)
{
    {
        b.lookups->StartEditor();
        TDmNewInv dm(*b.lookups, *b.db);
        dm.initializeVars();
        dm.NewInvoice(-1, tInvCmd::cmnewInvo);
        dm.doc().setSeriesID(kModelSeries);
        dm.doc().getCustDetails(QStringLiteral("000000000"), kRetailCustomer);
        for (int line = 1; line <= 5; ++line) {
            dm.doc().appendLine();
            dm.doc().setLineMtrlCode(QStringLiteral("000004"));
            dm.doc().setLineQty(line);
            dm.doc().postLine();
        }
        if (!dm.SaveAndIssue())
            throw std::runtime_error("a document was not issued");
    }
}

void saveAndIssue(BenchDatabase& b, benchmark::State& state)
{
    Database::setMain(b.db.get());
    for (auto _ : state)
        issueOne(b);
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The plain writer of the company's twin, numbering its own series.
bench::PlainDocumentWriter plainWriter(BenchDatabase& b)
{
    return bench::PlainDocumentWriter(*b.plain->db, kPlainSeries, b.plain->nextPlainId);
}

void plainInserts(BenchDatabase& b, benchmark::State& state)
{
    bench::PlainDocumentWriter writer = plainWriter(b);
    for (auto _ : state)
        writer.writeOne();
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Statements, of them prepared afresh, and commits of one document (the
// second of two, so that what is read once per editor is not counted).
Database::StatementCounts countedModule(BenchDatabase& b)
{
    Database::setMain(b.db.get());
    issueOne(b);
    b.db->countStatements(true);
    issueOne(b);
    const Database::StatementCounts c = b.db->statementCounts();
    b.db->countStatements(false);
    return c;
}

Database::StatementCounts countedPlain(BenchDatabase& b)
{
    bench::PlainDocumentWriter writer = plainWriter(b);
    Database& db = *b.plain->db;
    db.countStatements(true);
    writer.writeOne();
    Database::StatementCounts c = db.statementCounts();
    db.countStatements(false);
    c.executed += writer.statements();
    return c;
}

// Shows the runs as usual and keeps every repetition's documents per second.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const auto it = r.counters.find("docs/s");
            if (it != r.counters.end())
                rates[r.run_name.function_name].push_back(it->second.value);
        }
    }
    std::map<std::string, std::vector<double>> rates;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    SettleLocalTimeZone(); // as the program starts
    QCoreApplication app(argc, argv);
    // Repetitions of the module and of the plain writer take turns, so that
    // a busy neighbour on the machine weighs on both sides of a ratio.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    int argCount = int(args.size());
    benchmark::Initialize(&argCount, args.data());
    QTemporaryDir home;
    AppHome::setOverride(home.path());

    std::vector<std::unique_ptr<BenchDatabase>> databases;
    for (const char* file : {"bench.sqlite", "plain.sqlite"}) {
        auto sqlite = std::make_unique<BenchDatabase>();
        sqlite->name = QStringLiteral("sqlite");
        sqlite->db = std::make_unique<Database>(ConnectionSettings::sqlite(QDir(home.path()).filePath(QLatin1String(file))));
        sqlite->prepare();
        if (databases.empty())
            databases.push_back(std::move(sqlite));
        else
            databases.back()->plain = std::move(sqlite);
    }

    const QString server = qEnvironmentVariable("QV_TEST_PG");
    std::unique_ptr<Database> admin;
    if (server.isEmpty()) {
        std::printf("QV_TEST_PG is not set: PostgreSQL is skipped.\n");
    } else {
        ConnectionSettings adminSettings = ConnectionSettings::fromPostgresConnInfo(server);
        if (adminSettings.database.isEmpty())
            adminSettings.database = QStringLiteral("postgres");
        admin = std::make_unique<Database>(adminSettings);
        for (const char* suffix : {"", "_plain"}) {
            auto pg = std::make_unique<BenchDatabase>();
            pg->name = QStringLiteral("postgresql");
            pg->serverDatabase = QStringLiteral("qvbench_%1%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix));
            admin->execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pg->serverDatabase));
            admin->execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pg->serverDatabase));
            pg->db = std::make_unique<Database>(adminSettings.withDatabase(pg->serverDatabase));
            pg->prepare();
            if (*suffix == 0)
                databases.push_back(std::move(pg));
            else
                databases.back()->plain = std::move(pg);
        }
    }

    const auto closeDatabases = [&] {
        Database::setMain(nullptr);
        const auto close = [&](BenchDatabase& b) {
            const QString serverDatabase = b.serverDatabase;
            b.lookups.reset();
            b.main.reset();
            b.db.reset();
            if (!serverDatabase.isEmpty())
                admin->execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabase));
        };
        for (auto& b : databases) {
            close(*b->plain);
            close(*b);
        }
    };
    // QV_BENCH_COUNT=n: n documents by the module and n by the plain writer,
    // taking turns, untimed, and nothing else: the same work on every run,
    // for instruction counts (valgrind --tool=callgrind, collecting in
    // issueOne and PlainDocumentWriter::writeOne).
    if (const int count = qEnvironmentVariableIntValue("QV_BENCH_COUNT"); count > 0) {
        for (auto& b : databases) {
            Database::setMain(b->db.get());
            bench::PlainDocumentWriter writer = plainWriter(*b);
            for (int i = 0; i < count; ++i) {
                issueOne(*b);
                writer.writeOne();
            }
        }
        closeDatabases();
        return 0;
    }

    const int repetitions = std::max(1, qEnvironmentVariableIntValue("QV_BENCH_REPEATS") ?: 5);
    for (auto& b : databases) {
        BenchDatabase* raw = b.get();
        benchmark::RegisterBenchmark(("SaveAndIssue/" + raw->name.toStdString()).c_str(),
                                     [raw](benchmark::State& s) { saveAndIssue(*raw, s); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0)
            ->Repetitions(repetitions);
        benchmark::RegisterBenchmark(("PlainInserts/" + raw->name.toStdString()).c_str(),
                                     [raw](benchmark::State& s) { plainInserts(*raw, s); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0)
            ->Repetitions(repetitions);
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);


    std::printf("\nDocuments of 5 lines per second, median of %d repetitions [range]:\n", repetitions);
    for (auto& b : databases) {
        const std::string engine = b->name.toStdString();
        const std::vector<double>& model = reporter.rates["SaveAndIssue/" + engine];
        const std::vector<double>& plain = reporter.rates["PlainInserts/" + engine];
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(model.size(), plain.size()); ++i)
            ratios.push_back(model[i] > 0 ? plain[i] / model[i] : 0.0);
        auto [rlo, rhi] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %-10s save and issue %9.1f   plain inserts %9.1f   module/plain time %6.2fx [%.2f .. %.2f]\n",
                    engine.c_str(), median(model), median(plain), median(ratios),
                    ratios.empty() ? 0.0 : *rlo, ratios.empty() ? 0.0 : *rhi);
    }
    std::printf("\nStatements per document (executed / prepared afresh / commits):\n");
    for (auto& b : databases) {
        const Database::StatementCounts m = countedModule(*b);
        const Database::StatementCounts p = countedPlain(*b);
        std::printf("  %-10s save and issue %4llu / %4llu / %2llu   plain inserts %4llu / %4llu / %2llu\n",
                    b->name.toStdString().c_str(), (unsigned long long)m.executed, (unsigned long long)m.prepared,
                    (unsigned long long)m.commits, (unsigned long long)p.executed, (unsigned long long)p.prepared,
                    (unsigned long long)p.commits);
    }

    closeDatabases();
    benchmark::Shutdown();
    return 0;
}
