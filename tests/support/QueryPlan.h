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
// SQLite's plan of the statement (EXPLAIN QUERY PLAN), a line per step, for
// failure messages.
QString QueryPlan(Database& db, const QString& sql, const QVariantList& values);

} // namespace qv::test
