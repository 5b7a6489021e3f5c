#pragma once

#include <QSqlDatabase>

namespace qv {

// Registers on an open SQLite connection what the company database expects of
// its server: the GREEK_CI_AS collation, a Greek-aware LIKE, upper and lower
// for every alphabet, qv_fold and qv_round (RoundValue's rule), and the
// schema's own functions (SchemaFunctions.h). Raises
// qv::DbError when the connection is not SQLite.
void RegisterSqliteExtensions(QSqlDatabase& db);

} // namespace qv
