// The check of a company's schema against the catalogue the program carries,
// on a new company (nothing to mend): its statements and time, beside the raw
// baseline of the same catalogue query read through Qt's driver with nothing
// made of its rows, and beside the one read every start makes already
// (DBVersion). The carried catalogue is read from the resource once a run
// (its cost given apart). QV_BENCH_REPEATS rounds (21), taking turns; medians
// with their range. PostgreSQL when QV_TEST_PG is set.
//     build/benchmarks/schema_check_bench
#include "benchmarks/BenchFigures.h"
#include "shell/db/Database.h"
#include "shell/db/SchemaCatalogue.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::bench;

namespace {

class SchemaCheckBench : public test::EngineTest {};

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

QV_INSTANTIATE_ENGINES(SchemaCheckBench);
