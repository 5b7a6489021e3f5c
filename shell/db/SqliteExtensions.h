#pragma once

#include <QSqlDatabase>

namespace qv {

// Registers on an open SQLite connection what the company database expects of
// its server: the GREEK_CI_AS collation, a Greek-aware LIKE, upper and lower
// for every alphabet, qv_fold and qv_round (RoundValue's rule), and the
// schema's own functions (SchemaFunctions.h). Raises
// qv::DbError when the connection is not SQLite.
void RegisterSqliteExtensions(QSqlDatabase& db);

// Lets go of the statements the schema's functions keep on the connection;
// called before it closes, which SQLite refuses while any statement is left.
// Does nothing on a connection that is not an open SQLite one.
void ReleaseSqliteExtensions(QSqlDatabase& db);

// Runs every statement of a text in turn (Qt's driver would run the first one
// only) and answers how many rows the last one changed. Raises qv::DbError
// with SQLite's text at the first statement that fails.
int RunSqliteBatch(QSqlDatabase& db, const QString& sql);

// Raises qv::DbError naming what was being registered on a connection (a
// function, a collation) when SQLite's answer rc is not SQLITE_OK.
void CheckSqliteRegistration(int rc, const char* what);

} // namespace qv
