// The check of a company's schema against the catalogue the program carries,
// on a new company (nothing to mend): its statements and time, beside the raw
// baseline of the same catalogue query read through Qt's driver with nothing
// made of its rows, and beside the one read every start makes already
// (DBVersion). The carried catalogue is read from the resource once a run
// (its cost given apart). QV_BENCH_REPEATS rounds (21), taking turns; medians
// with their range. PostgreSQL when QV_TEST_PG is set.
//     build/benchmarks/schema_check_bench
#include "benchmarks/BenchFigures.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "shell/schema/SchemaCatalogue.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <optional>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::bench;

namespace {

class SchemaCheckBench : public test::EngineTest {
protected:
    // The server workstation's home, and a company it started once.
    void startedCompany()
    {
        home.write(QStringLiteral("RgRw.dat"), QStringLiteral("[MainModule]\nTClnt=0\nCurrentVersion=2.0.0.100\n"));
        test::CreateCompanySchema(db());
        ASSERT_TRUE(TDmMain(db(), 0, 0, QStringLiteral("demo")).DataModuleCreate());
    }

    test::TestHome home;
    test::RecordingUserPrompt prompt;
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

TEST_P(SchemaCheckBench, ANewCompany)
{
    const int rounds = envInt("QV_BENCH_REPEATS", 21);
    test::CreateCompanySchema(db());
    QElapsedTimer t;
    t.start();
    SchemaCatalogue::carried(engine());
    const double load = msSince(t);

    db().countStatements(true);
    ASSERT_TRUE(CompanySchemaDifferences(db()).isEmpty());
    const Database::StatementCounts counts = db().statementCounts();
    db().countStatements(false);

    std::vector<double> ours, raw, version;
    for (int round = 0; round < rounds; ++round) {
        t.restart();
        const QList<CatalogueDifference> differences = CompanySchemaDifferences(db());
        ours.push_back(msSince(t));
        ASSERT_TRUE(differences.isEmpty());

        t.restart();
        QSqlQuery q = db().exec(db().dialect().catalogueQuery());
        int values = 0;
        while (q.next())
            for (int i = 0; i < 9; ++i)
                values += q.value(i).isNull() ? 0 : 1;
        raw.push_back(msSince(t));
        ASSERT_GT(values, 0);

        t.restart();
        db().scalar(QStringLiteral("SELECT VersionId FROM DBVersion"));
        version.push_back(msSince(t));
    }
    const Spread o = spreadOf(ours), r = spreadOf(raw), v = spreadOf(version);
    std::printf("\nThe schema checked on a new company (%s), median of %d rounds [range]:\n",
                engine() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite", rounds);
    std::printf("  read, compared with the carried catalogue: %llu statement(s)  %7.2f ms [%.2f .. %.2f]\n",
                static_cast<unsigned long long>(counts.executed), o.median, o.low, o.high);
    std::printf("  raw: the same query's rows read, nothing made of them    %7.2f ms [%.2f .. %.2f]\n", r.median,
                r.low, r.high);
    std::printf("  the start's read of DBVersion                            %7.2f ms [%.2f .. %.2f]\n", v.median,
                v.low, v.high);
    std::printf("  the carried catalogue read from the resource, once a run %7.2f ms\n\n", load);
}

// The server workstation's whole start on a company with nothing to run or
// mend (the shared data module's creation: the workstation's row, the
// upgrade with its check, the administrator code, the settings record): its
// statements and commits, and its time.
TEST_P(SchemaCheckBench, AWholeStart)
{
    const int rounds = envInt("QV_BENCH_REPEATS", 21);
    startedCompany();
    db().countStatements(true);
    ASSERT_TRUE(TDmMain(db(), 0, 0, QStringLiteral("demo")).DataModuleCreate());
    const Database::StatementCounts counts = db().statementCounts();
    const QStringList texts = db().countedStatements();
    db().countStatements(false);
    std::vector<double> starts;
    QElapsedTimer t;
    t.start();
    for (int round = 0; round < rounds; ++round) {
        t.restart();
        ASSERT_TRUE(TDmMain(db(), 0, 0, QStringLiteral("demo")).DataModuleCreate());
        starts.push_back(msSince(t));
    }
    ASSERT_TRUE(prompt.shown().isEmpty());
    // For scale: what every start costs before it, a connection of its own
    // opened and its first statement.
    std::vector<double> connections;
    for (int round = 0; round < rounds; ++round) {
        t.restart();
        const std::unique_ptr<Database> other = testDb().openAnother();
        other->scalar(QStringLiteral("SELECT VersionId FROM DBVersion"));
        connections.push_back(msSince(t));
        other->closeThreadConnection();
    }
    const Spread c = spreadOf(connections);
    const Spread s = spreadOf(starts);
    std::printf("\nA whole start on a company with nothing to run (%s), median of %d rounds [range]:\n",
                engine() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite", rounds);
    std::printf("  %llu statement(s), %llu commit(s)  %7.2f ms [%.2f .. %.2f]\n",
                static_cast<unsigned long long>(counts.executed), static_cast<unsigned long long>(counts.commits),
                s.median, s.low, s.high);
    for (const QString& text : texts)
        std::printf("    %s\n", qPrintable(text.left(110)));
    std::printf("  for scale, a connection opened and its first statement  %7.2f ms [%.2f .. %.2f]\n", c.median, c.low,
                c.high);
    std::printf("\n");
}

// The server workstation's start on a company someone changed since it was
// last found whole (an administrator's view added before each round): the
// fingerprint differs, so the start compares the whole catalogue, finds
// nothing to mend and keeps the new fingerprint. Its statements, commits and
// time, on a server that words the program's views as the carried catalogue
// does, and on one that words each otherwise (another major version of
// PostgreSQL, played by a carried catalogue worded otherwise): there each of
// the program's texts is worded by the server (ExpectedCatalogue).
TEST_P(SchemaCheckBench, AComparingStart)
{
    const int rounds = envInt("QV_BENCH_REPEATS", 21);
    startedCompany();
    int made = 0;
    const auto changedByHand = [&] {
        db().execRaw(QStringLiteral("CREATE VIEW SHOP_ROUND_%1 AS SELECT InvID FROM INVOICES").arg(++made));
    };
    SchemaCatalogue otherwise = SchemaCatalogue::carried(engine());
    for (CatalogueView& view : otherwise.views)
        view.definition.replace(QStringLiteral("SELECT "), QStringLiteral("SELECT ALL "));
    std::printf("\nA start that compares the schema and finds it whole (%s), median of %d rounds [range]:\n",
                engine() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite", rounds);
    for (const bool asCarried : {true, false}) {
        std::optional<ScopedCarriedCatalogue> played;
        if (!asCarried)
            played.emplace(otherwise);
        changedByHand();
        db().countStatements(true);
        ASSERT_TRUE(TDmMain(db(), 0, 0, QStringLiteral("demo")).DataModuleCreate());
        const Database::StatementCounts counts = db().statementCounts();
        db().countStatements(false);
        std::vector<double> starts;
        QElapsedTimer t;
        for (int round = 0; round < rounds; ++round) {
            changedByHand();
            t.restart();
            ASSERT_TRUE(TDmMain(db(), 0, 0, QStringLiteral("demo")).DataModuleCreate());
            starts.push_back(msSince(t));
        }
        ASSERT_EQ(prompt.texts(), QStringList());
        const Spread s = spreadOf(starts);
        std::printf("  %-44s %llu statement(s), %llu commit(s)  %7.2f ms [%.2f .. %.2f]\n",
                    asCarried ? "the views worded as the carried catalogue:" : "the views worded otherwise:",
                    static_cast<unsigned long long>(counts.executed), static_cast<unsigned long long>(counts.commits),
                    s.median, s.low, s.high);
    }
    std::printf("\n");
}

QV_INSTANTIATE_ENGINES(SchemaCheckBench);
