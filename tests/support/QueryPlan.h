#pragma once

#include "shell/db/Database.h"

#include <QStringList>

namespace qv::test {

// SQLite only. The tables among `tables` that the statement reads from start
// to end, itself or through one of their indexes. Taken from the program
// SQLite compiles (EXPLAIN): a cursor opened on the table or an index of it
// that is positioned with Rewind or Last walks the whole b-tree; a search
// uses Seek...
QStringList ScannedTables(Database& db, const QString& sql, const QVariantList& values, const QStringList& tables);
// PostgreSQL only. The tables among `tables` that the statement's plan reads
// whole while the planner's methods `pricedOut` (enable_<method>) are priced
// out: with a sequential scan, or an index scan without a search condition.
// With sequential scans, hash and merge joins priced out (as a big table
// prices them), such a read has no index that could serve it; with only
// sequential scans priced out, a hash or merge join that reads a whole index
// is the plan the planner may prefer at a million documents.
QStringList UnindexedTables(Database& db, const QString& sql, const QVariantList& values, const QStringList& tables,
                            const QStringList& pricedOut = {QStringLiteral("seqscan"), QStringLiteral("hashjoin"),
                                                            QStringLiteral("mergejoin")});
// PostgreSQL only. The plan the server keeps for the statement once the
// driver has prepared and run it a few times: its generic plan, made without
// the values (given here only to run EXPLAIN), a line per step.
QStringList GenericPlan(Database& db, const QString& sql, const QVariantList& values);
// The engine's plan of the statement, a line per step, for failure messages
// and benchmarks: SQLite's EXPLAIN QUERY PLAN, PostgreSQL's EXPLAIN; with
// PlanOf::Run PostgreSQL runs the statement and gives each step's rows and
// time (EXPLAIN ANALYZE; SQLite has no such thing and gives the plan alone).
enum class PlanOf { Estimate, Run };
QString QueryPlan(Database& db, const QString& sql, const QVariantList& values, PlanOf of = PlanOf::Estimate);

} // namespace qv::test
