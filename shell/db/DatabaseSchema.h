#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class Database;
class Dialect;

// The creation script of a new company database: its tables, functions,
// views and first rows. The script is shipped as portable text (resources
// "schema/*.sql") with the engine differences written as placeholders that
// the Dialect fills in:
//   {IDENTITY} {TEXT:n} {MEMO} {DATETIME} {BOOL} {BLOB} {CURRENT_DATE}
//   inside statements, and as whole statements
//   {FUNCTIONS}                              the schema's own functions
//   {FUNCTION:name:arity}                    one of them, as an upgrade replaces it
//   {UNIQUE_NULLS_EQUAL:index:table:c1,c2}   a unique index with NULLs equal
//   {RESET_IDENTITY:table:column}            identity counter past seeded keys
//   {COMMENT:table:column:text}              a column's description
// A statement that comes out empty is not run on that engine.
class DatabaseSchema {
public:
    static constexpr int NormalEdition = 0;
    static constexpr int DoctorsEdition = 1;

    // The whole script of an edition: 1 the doctors' edition, any other value
    // the normal one. Raises qv::Error when a resource is missing.
    static QString scriptFor(int programType);

    // Cuts a script at the lines that hold "GO" alone (blanks and case aside);
    // empty pieces are dropped.
    static QStringList splitStatements(const QString& script);

    // One statement of the script as the engine runs it: none, one or several.
    static QStringList expand(const QString& statement, const Dialect& dialect);

    // Runs a script (split at "GO" lines, placeholders filled in) in one
    // transaction, the engine's set-up statements first. A column that an
    // "ALTER TABLE t ADD [COLUMN] c ..." statement adds is left alone when it
    // exists already, so scripts can be repeated. A statement whose first line
    // is "{WHEN_ADDED:t:c}" fills a column the script adds before it: it runs
    // only when this run added the column, so what it fills in rows written
    // before is filled once, whatever the program wrote in the column since.
    // Such a column is looked for after holding its table
    // (Dialect::holdTableForSchemaChange), so of two workstations running the
    // script at once one adds and fills it, and the other waits for it, then
    // neither adds nor fills. Raises the failing statement's error with
    // "Λάθος κατά την εκτέλεση του SQL: " and its text; nothing of the script
    // stays then.
    static void runScript(Database& db, const QString& script, const QStringList& setup = {});
    // The same inside the caller's transaction (an upgrade command's, which
    // also records it). A whole-statement placeholder the script does not know
    // ({VIEW:...}, {RETYPE:...} of the upgrade commands) goes to directive,
    // which answers whether it took it; one it does not take is an error.
    using Directive = std::function<bool(const QString& statement)>;
    static void runStatements(Database& db, const QString& script, const Directive& directive = {});

    // Creates every object of the edition's script in one transaction (the
    // engine's own set-up first). Raises the failing statement's error with
    // "Λάθος κατά την εκτέλεση του SQL: " and its text; nothing stays then.
    static void create(Database& db, int programType);
};

} // namespace qv
