#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace qv {

class CompanyDatabases;
class DbError;

enum class Engine { SQLite, PostgreSQL };

// How long a SQLite connection waits by itself for another's write lock.
constexpr int SqliteBusyTimeoutMs = 5000;

QString engineName(Engine engine);            // "sqlite" / "postgresql"
Engine engineFromName(const QString& name);   // unknown or empty: SQLite

// Every difference between the two database engines lives here, so the rest
// of the program writes one SQL text with the dialect's pieces spliced in.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Engine engine);

    virtual Engine engine() const = 0;

    // Transactions: SQLite takes the write lock at once so two workstations
    // queue instead of failing half way; PostgreSQL locks rows as it goes.
    virtual QString beginTransaction() const = 0;

    // Column types.
    virtual QString identityKey() const = 0;  // an auto-numbered integer primary key
    virtual QString textType(int length) const = 0; // Greek case-insensitive text
    virtual QString memoType() const = 0;           // unbounded Greek case-insensitive text
    virtual QString binaryType() const = 0;
    virtual QString dateTimeType() const = 0;
    virtual QString booleanType() const = 0;        // stored as 0/1 on both
    // The Greek case-insensitive, accent-sensitive collation clause.
    virtual QString collation() const = 0;

    // Pieces of statements.
    virtual QString limit(int rows) const;              // " LIMIT n"
    virtual QString forUpdate() const = 0;              // row lock for a SELECT, or empty
    // The row lock of one table of a joined SELECT (its alias): the rows read
    // from the others are not locked. Empty where the transaction locks all.
    virtual QString forUpdateOf(const QString& alias) const = 0;
    // A lock that keeps the rows a SELECT reads from being deleted (or their
    // key changed) until the transaction ends, letting every other reader and
    // writer of them in: what a row that others' rows name is held with
    // while they are written. Empty where the transaction locks all.
    virtual QString forKeyShare() const = 0;
    virtual QString currentTimestamp() const = 0;
    virtual QString currentDate() const = 0;
    virtual QString concat(const QStringList& parts) const; // a || b, nulls as ''
    // Joins, for each row of the tables before it, the rows of `table` (named
    // `alias`) that `condition` finds through an index (l.InvID = h.InvID):
    // the period's few documents with their lines. The rows before it are read
    // first on both engines, whatever the sizes: SQLite's CROSS JOIN keeps that
    // order; PostgreSQL's planner, left to itself, hash-joins a month of a
    // large company with a sequential scan of the whole table, so it gets a
    // lateral subquery it cannot flatten (OFFSET 0) and reads the rows of each
    // through the index.
    virtual QString joinEach(const QString& table, const QString& alias, const QString& condition) const = 0;
    // Joins the rows of `table` (named `alias`) whose `column` holds `key`, a
    // column of the rows before it, that query `keys` lists in full (SELECT
    // InvID FROM docs: a CTE of the period's documents): SQLite as joinEach;
    // PostgreSQL reads them in one index scan of the listed keys (= ANY of
    // their array), where joinEach's subquery is scanned again for each row,
    // which costs about as much as the read itself, found or not.
    virtual QString joinByKeys(const QString& table, const QString& alias, const QString& column, const QString& key,
                               const QString& keys) const = 0;
    // A temporary table of this connection by its name, as a DROP names it
    // (only this connection's own tables change: the kept statements stay).
    virtual QString temporaryTable(const QString& name) const = 0;
    // For a table made like a query's result: an expression naming a column's
    // type by the type id the driver reports for it (one placeholder). Empty
    // where CREATE TABLE ... AS SELECT can be prepared with values to bind
    // (SQLite; PostgreSQL prepares only queries and data changes).
    virtual QString typeNameOfId() const = 0;
    // The search condition: LIKE of an expression against one placeholder,
    // Greek case and accents ignored on both sides (GreekSearchKey). For
    // searches only: equality and uniqueness keep the accents.
    virtual QString likeInsensitive(const QString& expression) const = 0;
    // Whole days from date expression a to b.
    virtual QString daysBetween(const QString& a, const QString& b) const = 0;
    // An expression plus a whole number of days (given as an integer expression).
    virtual QString addDays(const QString& dateExpression, const QString& days) const = 0;
    virtual QString year(const QString& dateExpression) const = 0;
    // The calendar day of a date or date-time expression, comparable with
    // another such day whatever the time of day.
    virtual QString dateOnly(const QString& expression) const = 0;
    // The login the statements run under, as an SQL expression (NULL when the
    // engine has no logins).
    virtual QString loginName() const = 0;

    // Schema pieces.
    // A unique index in which NULLs count as equal to one another, as the
    // company database has always treated them.
    virtual QString uniqueIndexNullsEqual(const QString& index, const QString& table,
                                          const QStringList& columns) const = 0;
    // Moves an identity column's counter past the rows inserted with explicit
    // values; empty when the engine does that by itself.
    virtual QString resetIdentity(const QString& table, const QString& column) const = 0;
    // Stores a column's description; empty when the engine keeps none.
    virtual QString columnComment(const QString& table, const QString& column, const QString& text) const = 0;

    // Statements that prepare a new database before its tables are created
    // (collations, functions the engine lacks). SQLite registers them on each
    // connection instead and answers none.
    virtual QStringList databaseSetup() const = 0;

    // Catalogue queries, answering a row when the table (or view) or the column
    // exists; names compare case-insensitively.
    virtual QString tableExistsQuery() const = 0; // one placeholder: the table name
    virtual QString columnExistsQuery() const = 0; // two placeholders: table, column
    // Inside a transaction: the statement that holds a table as a change of
    // its columns does, until the transaction ends, so that what the catalogue
    // answers next stays true meanwhile (another server workstation adding
    // the column at the same time waits for this one, or this for it). Empty
    // where the write transaction holds the whole database already (SQLite).
    virtual QString holdTableForSchemaChange(const QString& table) const = 0;

    // Where the engine keeps company databases and how it finds, makes and
    // reaches them.
    virtual const CompanyDatabases& companyDatabases() const = 0;
    virtual QString indexExistsQuery() const = 0;  // two placeholders: index, table
    // The company's whole catalogue in one query (SchemaCatalogue::read),
    // rows of (part, owner, name, a, b, c, n, k, seq):
    //   'c' a table's column: owner the table, a its type, b its default,
    //       n not null, k its place in the primary key, seq its place;
    //   'v' a view: owner its name, b its definition (or its whole text),
    //       c its columns with their types where the engine tells them;
    //   'i' an index's column (the primary key's are not): owner the table,
    //       name the index, a its condition, b its whole text where the
    //       engine keeps it (then c is not read), c the column, n 1 unique
    //       plus 2 NULLs equal, k 1 for a table's UNIQUE constraint, seq its
    //       place;
    //   'f' a function: owner its name, name its arguments, a its result,
    //       b its body, n its number of arguments;
    //   's' the server: n its major version (0: its texts are the program's).
    // Only the program's schema: nothing of the engine's own, nor of another
    // schema or an extension.
    virtual QString catalogueQuery() const = 0;

    // Whether a statement failed because another connection held the lock it
    // needed for longer than the engine was told to wait (SQLite's busy
    // time-out, PostgreSQL's lock time-out): a failure that waiting can end.
    // SQLite's "table is locked" (a clash on the same connection) is not.
    virtual bool lockedByAnother(const DbError& error) const = 0;
    // The statement that makes this connection wait at most ms (at least 1)
    // for a lock another holds before it fails as lockedByAnother answers,
    // and the one that gives the connection back the wait it was opened with
    // (SQLite: SqliteBusyTimeoutMs; PostgreSQL: none, it waits as long as it
    // takes).
    virtual QString lockWaitAtMost(int ms) const = 0;
    virtual QString lockWaitAsOpened() const = 0;
    // The same for one transaction only, sent with its BEGIN (ms 0: as the
    // connection was opened). Empty where the engine takes the wait otherwise
    // (SQLite: through its handle, Database::limitLockWait).
    virtual QString lockWaitInTransaction(int ms) const = 0;

    // The database server's time in UTC plus a whole number of seconds given
    // as an integer expression (0: now, negative: before), for a date-time
    // column. What several workstations compare (a claim's end, a background
    // job's lock) is written and read by this one clock, whatever each one's
    // own clock and time zone, or its session's (SQLite has no server: there
    // it is the computer's clock, still in UTC). How old such a time is, is
    // asked the same way: now less the age, a negative number of seconds.
    virtual QString utcTimestampIn(const QString& seconds) const = 0;
    // A date-time expression that currentTimestamp() wrote (the local time of
    // the computer on SQLite, of the session on PostgreSQL) read in UTC, as
    // utcTimestampIn writes it, by this session's zone: the writer's where
    // the sessions share theirs, as the program never sets one (upgrade 71
    // reads the times written before so).
    virtual QString utcOfLocalTimestamp(const QString& expression) const = 0;

    // What stands on a table or a view and a change of it would stop or drop
    // (the engine refuses to drop or retype what a view reads): the views
    // (plain and materialised) that read it, at any depth, the rules that
    // read them or it and the triggers on those views; and, when the
    // relation is a view taken away whole (no column), the view itself (step
    // 0, no statement: the program makes it) with its triggers and rules. One
    // row each with kind ('view', 'materialized view', 'rule', 'trigger'),
    // schema, name, relation (the table or view it is on, in that schema),
    // own (1: in the connection's schema), step (made again in ascending
    // order), statement (the one that makes it again, every name in its
    // schema), parts (a JSON array of [what, name, [statements], [instead]]:
    // comments, columns' defaults, a materialised view's indexes and
    // statistics, the owner, the grants; see ObjectPart) and blocked (the
    // owning role, when the connection's role cannot drop it); and a row of
    // kind 'other' for anything else that stands on one of the views taken
    // away (a function of its row type, say), named by the engine.
    // Placeholders: one of its columns (empty: the whole relation), then the
    // relation. SQLite keeps no such ties and lets a view stand over what it
    // no longer reads (viewsToAskQuery): only the triggers of a view taken
    // away go with it.
    virtual QString dependentObjectsQuery() const = 0;
    // The views with their statements (name, statement), where the engine
    // lets a view stand over what it no longer reads until it is read (SQLite:
    // each is asked after a change); empty where the engine refuses such a
    // change instead (PostgreSQL).
    virtual QString viewsToAskQuery() const = 0;
    // How this server words a view made from a text, so that a company's
    // views compare with the program's own texts as they would be stored
    // here: in a transaction that is rolled back after, viewWordingSetup
    // runs first, then viewWordingQuery, bound to a JSON array of {"name",
    // "body"} (body: a CREATE VIEW's text after the view's name), answers
    // (name, definition), the definition NULL where the server refuses the
    // text. PostgreSQL gives back its own wording of a stored definition,
    // which differs from one major version to another (pg_get_viewdef): each
    // text is made a view, worded and dropped. Both empty where the engine
    // keeps a view's text as it was written (SQLite): the text is its wording.
    virtual QString viewWordingSetup() const = 0;
    virtual QString viewWordingQuery() const = 0;
    // A column's type as the engine names it, asked with (table, column); the
    // name it gives a type of the creation script ("TEXT:4000" for {TEXT:4000},
    // "INTEGER"); and the statement that changes a column to it. Empty where a
    // column holds a value of any type whatever it was declared with (SQLite):
    // there is nothing to change.
    virtual QString columnTypeQuery() const = 0;
    virtual QString typeName(const QString& scriptType) const = 0;
    virtual QString retypeColumn(const QString& table, const QString& column, const QString& scriptType) const = 0;
    // The statements that give a table's column a default (an expression as
    // the catalogue reads it), in the caller's transaction. PostgreSQL alters
    // the column. SQLite cannot: there the table's statement as it keeps it
    // (asked with tableStatementQuery, the table's name bound) is written with
    // the default, the way SQLite documents for a change of defaults, and its
    // schema's version (schemaVersionQuery) moved on, so that every connection
    // reads the schema again (WithColumnDefault writes the statement).
    virtual QString tableStatementQuery() const = 0;
    virtual QString schemaVersionQuery() const = 0;
    virtual QStringList setColumnDefault(const QString& table, const QString& column, const QString& value,
                                         const QString& tableStatement, int schemaVersion) const = 0;
    // The statements that hold the upgrade of the company for this connection
    // across its transactions, and let it go: a second server workstation
    // waits at the first (as lockedByAnother tells a wait that ran out) until
    // the first has ended its upgrade. Empty where one workstation at a time
    // writes anyway (SQLite, whose write transaction holds the database).
    virtual QString holdUpgrade() const = 0;
    virtual QString letGoOfUpgrade() const = 0;
    // A text that changes whenever the schema of the connection's database
    // changes (any object made, dropped or altered), cheap to ask: SQLite's
    // schema cookie; on PostgreSQL the catalogue rows of the schema's
    // objects, counted and summed with the transactions that wrote them.
    virtual QString schemaFingerprintQuery() const = 0;
};

// A CREATE TABLE statement with one column's DEFAULT clause replaced by (or,
// where it has none, given) the value; the rest as it stands. Raises
// qv::DbError when the statement has no such column.
QString WithColumnDefault(const QString& createTable, const QString& column, const QString& value);

// Splices an identifier (table or column name) into SQL only when it is a
// plain name; raises qv::DbError otherwise.
QString CheckedIdentifier(const QString& name);

// Any name as a quoted SQL identifier ("a""b"), for names that come from the
// settings rather than from the program (a database's name).
QString QuotedIdentifier(const QString& name);

} // namespace qv
