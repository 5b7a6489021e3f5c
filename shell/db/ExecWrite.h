#pragma once

#include <QString>
#include <QVariant>

namespace qv {

class Database;

// Runs a statement that answers no rows (INSERT, UPDATE, DELETE) with its
// values bound as Database::exec binds them, and answers the rows it
// changed. On PostgreSQL it goes through a PgStatement (libpq's own prepared
// statement on this thread's connection, inside its open transaction, the
// values sent as parameters), where exec's driver writes every value into an
// EXECUTE text that both sides format and parse again; on SQLite through a
// SqliteStatement (bound and stepped through SQLite's handle, without Qt's
// binding of every value). For the hot writes (a document's save and issue).
// Raises qv::DbError.
qint64 ExecWrite(Database& db, const QString& sql, const QVariantList& values);

} // namespace qv
