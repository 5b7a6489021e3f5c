// Documents per second: a sales document of five lines saved and issued
// through the document module (keys from the sequences, the save, the
// external id, the number, the ledger rows), beside the same rows written by
// plain prepared inserts in one transaction per document. Runs on SQLite and,
// when QV_TEST_PG names a server, on PostgreSQL.
#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/app/TDmMain.h"
#include "shell/core/AppHome.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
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
    QString serverDatabase; // PostgreSQL: dropped at the end
    int nextPlainId = 10000000;

    void prepare()
    {
        DatabaseSchema::create(*db, 0);
        TSchemaUpgrade(*db).applyCommands(ShippedDbUpdates(db->engine()));
        db->exec(QStringLiteral("UPDATE APPLPARAMS SET ClntSer = 'BENCH' WHERE IsClnt = 0"));
        main = std::make_unique<TDmMain>(*db, 0, 0, name);
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("BENCH");
    }
};

void saveAndIssue(BenchDatabase& b, benchmark::State& state)
{
    Database::setMain(b.db.get());
    for (auto _ : state) {
        TDbDocumentLookups lookups(*b.db, *b.main);
        TDmNewInv dm(lookups, *b.db);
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
        dm.doPost(false);
        dm.AddZeroInvNumAndDate();
        dm.doPost(true);
        dm.doc().headerForEdit().ExternalSystemId = dm.NewExternalSystemId();
        dm.doc().postHeader();
        dm.doPost(true);
        if (!dm.printInvoice())
            state.SkipWithError("a document was not issued");
    }
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void plainInserts(BenchDatabase& b, benchmark::State& state)
{
    Database& db = *b.db;
    QSqlDatabase connection = db.connection();
    QSqlQuery header(connection), line(connection), taking(connection);
    header.prepare(QStringLiteral(
        "INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, InvStTime, CustID, PaymentID, LowVat, FromLoc, DestLoc, "
        "Shipment, MyData_movePerpose, MyData_invoiceTypeID, ExternalSystemId, FullyTransfer) "
        "VALUES (?, ?, ?, ?, ?, ?, 1000, 0, ?, ?, ?, 1, 1, ?, 0)"));
    line.prepare(QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, MtrlDesc, VatCat, "
                                "MtrType) VALUES (?, ?, 4, ?, 10, ?, 'ΕΜΠΟΡΕΥΜΑ 24%', 3, 0)"));
    taking.prepare(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                  "IsInvoice) VALUES (?, ?, ?, ?, ?, ?, 1)"));
    auto run = [](QSqlQuery& q, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    };
    const bool sqlite = db.engine() == Engine::SQLite;
    auto when = [sqlite](const QDateTime& t) {
        return sqlite ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QVariant(t);
    };
    int number = 0;
    for (auto _ : state) {
        const int id = ++b.nextPlainId;
        ++number;
        const QDateTime now = QDateTime::currentDateTime();
        Transaction tx(db);
        run(header, {id, kPlainSeries, number, when(now), when(now), kRetailCustomer,
                     QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150,12345,ΘΕΣΣΑΛΟΝΙΚΗ"), QStringLiteral("Έδρα τους"),
                     QStringLiteral("Οδικώς"), QStringLiteral("%1.bench").arg(id)});
        for (int l = 1; l <= 5; ++l)
            run(line, {id * 10 + l, id, double(l), 10.0 * l});
        const QString remark = QStringLiteral("Τιμολόγιο - Δ.Αποστολής ΤΔΑ %1").arg(number);
        run(taking, {kRetailCustomer, when(now), number, 186.0, 0.0, remark});
        run(taking, {kRetailCustomer, when(now), number, 0.0, 186.0, QStringLiteral("Από ") + remark});
        tx.commit();
    }
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Shows the runs as usual and keeps each one's documents per second.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("docs/s");
            if (it != r.counters.end())
                rates[r.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir home;
    AppHome::setOverride(home.path());

    std::vector<std::unique_ptr<BenchDatabase>> databases;
    auto sqlite = std::make_unique<BenchDatabase>();
    sqlite->name = QStringLiteral("sqlite");
    sqlite->db = std::make_unique<Database>(ConnectionSettings::sqlite(QDir(home.path()).filePath(QStringLiteral("bench.sqlite"))));
    sqlite->prepare();
    databases.push_back(std::move(sqlite));

    const QString server = qEnvironmentVariable("QV_TEST_PG");
    std::unique_ptr<Database> admin;
    if (server.isEmpty()) {
        std::printf("QV_TEST_PG is not set: PostgreSQL is skipped.\n");
    } else {
        ConnectionSettings adminSettings = ConnectionSettings::fromPostgresConnInfo(server);
        if (adminSettings.database.isEmpty())
            adminSettings.database = QStringLiteral("postgres");
        admin = std::make_unique<Database>(adminSettings);
        auto pg = std::make_unique<BenchDatabase>();
        pg->name = QStringLiteral("postgresql");
        pg->serverDatabase = QStringLiteral("qvbench_%1").arg(QCoreApplication::applicationPid());
        admin->execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pg->serverDatabase));
        admin->execRaw(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pg->serverDatabase));
        pg->db = std::make_unique<Database>(adminSettings.withDatabase(pg->serverDatabase));
        pg->prepare();
        databases.push_back(std::move(pg));
    }

    for (auto& b : databases) {
        BenchDatabase* raw = b.get();
        benchmark::RegisterBenchmark(("SaveAndIssue/" + raw->name.toStdString()).c_str(),
                                     [raw](benchmark::State& s) { saveAndIssue(*raw, s); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("PlainInserts/" + raw->name.toStdString()).c_str(),
                                     [raw](benchmark::State& s) { plainInserts(*raw, s); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nDocuments of 5 lines per second:\n");
    for (auto& b : databases) {
        const std::string engine = b->name.toStdString();
        const double model = reporter.rates["SaveAndIssue/" + engine];
        const double plain = reporter.rates["PlainInserts/" + engine];
        std::printf("  %-10s save and issue %9.1f   plain inserts %9.1f   plain/module %6.1f\n", engine.c_str(), model,
                    plain, model > 0 ? plain / model : 0.0);
    }

    Database::setMain(nullptr);
    for (auto& b : databases) {
        const QString serverDatabase = b->serverDatabase;
        b->main.reset();
        b->db.reset();
        if (!serverDatabase.isEmpty())
            admin->execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabase));
    }
    benchmark::Shutdown();
    return 0;
}
