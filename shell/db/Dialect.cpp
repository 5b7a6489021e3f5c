/*
 * Supplies the SQL wording on which SQLite and PostgreSQL differ, behind one Dialect interface.
 * Dialect::create picks the implementation from an Engine; its methods then build text from the
 * names and expressions given and leave running it to the caller. An empty string or list means
 * that the engine needs no such step. Methods whose text holds question marks expect values bound
 * in the same order on both engines. Neither implementation keeps state, but some results depend
 * on others: SQLite's setColumnDefault needs what tableStatementQuery and schemaVersionQuery read,
 * and PostgreSQL's collation and LIKE need databaseSetup to have run.
 */
#include "shell/db/Dialect.h"

#include "shell/db/GreekText.h"

#include "shell/core/Errors.h"
#include "shell/db/CompanyDatabases.h"

#include <QRegularExpression>

namespace qv {

// The names given here are among those engineFromName accepts, so a stored name reads back as the
// same engine.
QString engineName(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

// Reading is lenient: case and surrounding blanks are ignored, so " PG " gives PostgreSQL.
Engine engineFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pg"))
        return Engine::PostgreSQL;
    // An empty or unknown name is no error: it falls back to SQLite.
    return Engine::SQLite;
}

// For names that go into SQL unquoted, where no bound parameter can stand. It hands the name back
// unchanged, so the check can sit right inside an arg() call, and throws DbError before any
// statement text exists.
QString CheckedIdentifier(const QString& name)
{
    // Static, so the pattern is compiled once. The plus sign makes an empty name fail as well.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Μη αποδεκτό όνομα πίνακα ή πεδίου: %1").arg(name));
    return name;
}

// Takes names that CheckedIdentifier would refuse, such as ones with blanks or Greek letters: a
// quote inside is doubled, so a"b becomes "a""b". On PostgreSQL a quoted name keeps its case, so
// it must be spelled as the catalogue has it.
QString QuotedIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

namespace {

// Where the quoted text or the parenthesis that starts at i ends (the index
// of its last character); i itself when it starts neither.
qsizetype closingOf(const QString& text, qsizetype i)
{
    // The index must lie inside the text; callers test that first. Getting i back tells them that
    // nothing opens here, and their loops then move on by one character.
    const QChar open = text[i];
    const qsizetype last = text.size() - 1;
    if (open == QLatin1Char('\'') || open == QLatin1Char('"') || open == QLatin1Char('`')) {
        // In 'it''s' the quote at index 3 is followed by another, so both are stepped over and the
        // text ends at index 6. Text that is never closed runs to the last character.
        for (qsizetype j = i + 1; j <= last; ++j) {
            if (text[j] != open)
                continue;
            if (j < last && text[j + 1] == open)
                ++j; // a doubled quote
            else
                return j;
        }
        return last;
    }
    // A bracketed name has no doubled form, so the first closing bracket ends it.
    if (open == QLatin1Char('[')) {
        const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
        return end < 0 ? last : end;
    }
    if (open != QLatin1Char('('))
        return i;
    int depth = 0;
    // The scan starts on the opening parenthesis itself, which brings depth to 1. In "(a, (b))"
    // the inner pair takes it to 2 and back, and the parenthesis at index 7 brings it to 0.
    for (qsizetype j = i; j <= last; ++j) {
        const QChar c = text[j];
        // Quoted stretches are jumped whole, so a parenthesis inside a text or a name is not
        // counted. The recursion goes one level deep, because only quotes and brackets are passed
        // on.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('['))
            j = closingOf(text, j);
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return j;
    }
    return last;
}

} // namespace

// Rewrites the text of a CREATE TABLE statement so that one column has the given default, or none
// when value is empty. The value is SQL, not data: a text default must bring its own quotes, and
// the empty text is passed as two quotes. Everything outside that column's part is kept character
// for character, which matters to SqliteDialect::setColumnDefault, as it stores the result as the
// table's definition.
QString WithColumnDefault(const QString& createTable, const QString& column, const QString& value)
{
    // The column list is taken to open at the statement's first parenthesis.
    const qsizetype open = createTable.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : closingOf(createTable, open);
    if (open < 0 || close <= open)
        throw DbError(QStringLiteral("Ο πίνακας δεν έχει στήλες: %1").arg(createTable));
    // The parts of the list, at its top level.
    QList<std::pair<qsizetype, qsizetype>> parts; // start, end (exclusive)
    qsizetype start = open + 1;
    // Only commas at the list's own level divide it. In "a INTEGER, b NUMERIC(10,2)" the jump over
    // the parenthesis hides the comma between 10 and 2, so two parts come out, not three.
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = createTable[i];
        if (c == QLatin1Char(',')) {
            parts.append({start, i});
            start = i + 1;
        } else {
            i = closingOf(createTable, i);
        }
    }
    // No comma follows the last part, so it is added after the loop.
    parts.append({start, close});
    // One group for each way to write a name: double quotes, backquotes, brackets or bare. At most
    // one of them captures, and the loop below takes the first that is not empty.
    static const QRegularExpression name(QStringLiteral("^\\s*(?:\"([^\"]+)\"|`([^`]+)`|\\[([^\\]]+)\\]|(\\w+))"));
    static const QRegularExpression defaultWord(QStringLiteral("\\bDEFAULT\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const auto& [from, to] : parts) {
        const QString part = createTable.mid(from, to - from);
        const QRegularExpressionMatch m = name.match(part);
        QString named;
        for (int g = 1; g <= 4 && named.isEmpty(); ++g)
            named = m.captured(g);
        // A table constraint is a part too, and its first word, such as PRIMARY or FOREIGN, is
        // read as its name; it is passed over because it differs from the column sought.
        if (!m.hasMatch() || named.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // The DEFAULT clause at the part's top level, and its value's end.
        qsizetype clause = -1, clauseEnd = -1;
        // Quoted text and parentheses are jumped here as well, so the word DEFAULT inside a CHECK
        // expression, a text or a quoted column name is not taken for the clause.
        for (qsizetype i = 0; i < part.size(); ++i) {
            // The match is tied to offset i but still sees the character before it, so the word
            // boundary holds and the tail of a longer word does not count.
            const QRegularExpressionMatch d = defaultWord.match(part, i, QRegularExpression::NormalMatch,
                                                                QRegularExpression::AnchorAtOffsetMatchOption);
            if (d.hasMatch()) {
                clause = i;
                qsizetype v = d.capturedEnd();
                while (v < part.size() && part[v].isSpace())
                    ++v;
                // A sign belongs to the value but opens nothing, so it is stepped over before the
                // value's end is sought.
                if (v < part.size() && (part[v] == QLatin1Char('+') || part[v] == QLatin1Char('-')))
                    ++v;
                // From here e becomes the exclusive end of the value. A quoted or parenthesised
                // value ends at its closing character, hence the step past it; a bare one runs
                // over letters, digits, underscores and dots. In "DEFAULT -1.5 NOT NULL" the
                // clause ends right after the 5.
                qsizetype e = v < part.size() ? closingOf(part, v) : v;
                if (e == v)
                    while (e < part.size() && (part[e].isLetterOrNumber() || part[e] == QLatin1Char('_')
                                               || part[e] == QLatin1Char('.')))
                        ++e;
                else
                    ++e;
                clauseEnd = e;
                break;
            }
            i = closingOf(part, i);
        }
        QString changed = part;
        // An empty text here makes the replace below delete the clause.
        const QString given = value.isEmpty() ? QString() : QStringLiteral("DEFAULT ") + value;
        if (clause >= 0) {
            changed.replace(clause, clauseEnd - clause, given);
        } else if (!given.isEmpty()) {
            // The new clause goes before any trailing blanks, so a line break between the last
            // column and the closing parenthesis stays where it was.
            qsizetype end = changed.size();
            while (end > 0 && changed[end - 1].isSpace())
                --end;
            changed.insert(end, QLatin1Char(' ') + given);
        }
        // The offsets in parts refer to the untouched statement, which is why the change is made
        // on a copy of the part and joined in only here.
        return createTable.left(from) + changed + createTable.mid(to);
    }
    // An unknown column is an error, whereas taking away a default that the column does not have
    // simply returns the same text.
    throw DbError(QStringLiteral("Ο πίνακας δεν έχει τη στήλη %1: %2").arg(column, createTable));
}

// The leading blank lets the clause be appended straight to a statement.
QString Dialect::limit(int rows) const { return QStringLiteral(" LIMIT %1").arg(rows); }

// Joining NULL to a text gives NULL on both engines, so each part is wrapped and a missing one
// counts as empty. The outer parentheses keep the result whole inside a larger expression: a and b
// give (COALESCE(a, '') || COALESCE(b, '')).
QString Dialect::concat(const QStringList& parts) const
{
    QStringList wrapped;
    for (const QString& p : parts)
        wrapped << QStringLiteral("COALESCE(%1, '')").arg(p);
    return QLatin1Char('(') + wrapped.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

namespace {

// SQLite has one write lock for the whole database and no server, roles or row locks, so many of
// the answers here are empty.
class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    // Takes the write lock at once. A transaction that began by reading and wrote later could be
    // refused halfway, when another connection had written in between.
    QString beginTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // SQLite accepts AUTOINCREMENT only on a column typed exactly INTEGER PRIMARY KEY. It also
    // keeps the keys of deleted rows from being given out again.
    QString identityKey() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    // SQLite does not enforce the length. The collation is not one of its built-in ones, so a
    // connection must have it registered before it compares or sorts such a column.
    QString textType(int length) const override
    {
        return QStringLiteral("VARCHAR(%1) COLLATE GREEK_CI_AS").arg(length);
    }
    QString memoType() const override { return QStringLiteral("TEXT COLLATE GREEK_CI_AS"); }
    QString binaryType() const override { return QStringLiteral("BLOB"); }
    QString dateTimeType() const override { return QStringLiteral("DATETIME"); }
    // A number on both engines (SMALLINT on PostgreSQL), so the same comparisons with numbers
    // work; PostgreSQL's own boolean would refuse them.
    QString booleanType() const override { return QStringLiteral("INTEGER"); }
    QString collation() const override { return QStringLiteral("COLLATE GREEK_CI_AS"); }
    // SQLite has no clause for locking rows. The write lock from beginTransaction already keeps
    // other writers out, so the empty text is appended without effect.
    QString forUpdate() const override { return {}; }
    QString forUpdateOf(const QString&) const override { return {}; }
    QString forKeyShare() const override { return {}; }
    // SQLite's planner does not reorder a CROSS JOIN: the tables on the left stay the outer loop
    // and this one is looked up for each of their rows. SQLite accepts an ON condition with it.
    QString joinEach(const QString& table, const QString& alias, const QString& condition) const override
    {
        return QStringLiteral(" CROSS JOIN %1 %2 ON %3").arg(table, alias, condition);
    }
    // The last argument, the query for the keys, is not used: the fixed loop order already looks
    // each key up one by one.
    QString joinByKeys(const QString& table, const QString& alias, const QString& column, const QString& key,
                       const QString&) const override
    {
        return joinEach(table, alias, QStringLiteral("%1.%2 = %3").arg(alias, column, key));
    }
    QString temporaryTable(const QString& name) const override { return QStringLiteral("temp.") + name; }
    QString typeNameOfId() const override { return {}; }
    // Local time as text with a T and milliseconds, the same precision as PostgreSQL's
    // TIMESTAMP(3). The percent signs survive where such a format goes through arg(), which
    // replaces only those followed by a digit.
    QString currentTimestamp() const override { return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')"); }
    QString currentDate() const override { return QStringLiteral("date('now', 'localtime')"); }
    QString likeInsensitive(const QString& expression) const override
    {
        // LIKE is replaced on every connection by a Greek-aware one; both
        // sides lose their accents first (qv_search, registered likewise).
        return QStringLiteral("qv_search(%1) LIKE qv_search(?)").arg(expression);
    }
    // Counts from a to b, so the result is negative when b is earlier: from the 1st to the 4th of
    // a month is 3. The inner date() drops the time of day, so the two day numbers differ by a
    // whole number.
    QString daysBetween(const QString& a, const QString& b) const override
    {
        return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(a, b);
    }
    // The number of days becomes a modifier such as "3 days" or "-3 days". The parentheses round
    // it are needed because || binds tighter than + in SQLite.
    QString addDays(const QString& dateExpression, const QString& days) const override
    {
        return QStringLiteral("date(%1, (%2) || ' days')").arg(dateExpression, days);
    }
    // strftime gives text, and the cast makes the year comparable with a number.
    QString year(const QString& dateExpression) const override
    {
        return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(dateExpression);
    }
    QString dateOnly(const QString& expression) const override
    {
        return QStringLiteral("date(%1)").arg(expression);
    }
    // There is no login in SQLite; NULL keeps the text usable as an expression in a statement.
    QString loginName() const override { return QStringLiteral("NULL"); }
    // For the columns a and b the index is over COALESCE(a, x'') and COALESCE(b, x''), so a second
    // row holding 1 and NULL clashes with the first.
    QString uniqueIndexNullsEqual(const QString& index, const QString& table,
                                  const QStringList& columns) const override
    {
        // SQLite lets NULLs repeat in a unique index: index a stand-in that no
        // stored value equals (an empty blob) in their place.
        QStringList parts;
        for (const QString& c : columns)
            parts << QStringLiteral("COALESCE(%1, x'')").arg(c);
        return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(index, table, parts.join(QStringLiteral(", ")));
    }
    QString resetIdentity(const QString&, const QString&) const override
    {
        // AUTOINCREMENT already remembers the largest key inserted.
        return {};
    }
    QString columnComment(const QString&, const QString&, const QString&) const override { return {}; }
    QStringList databaseSetup() const override { return {}; }
    // Finds views as well as tables, as PostgreSQL's query also does. A row means that it exists,
    // no row that it does not.
    QString tableExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(?)");
    }
    QString columnExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)");
    }
    // A transaction that writes already shuts out other writers of the whole database, so there is
    // no table to lock.
    QString holdTableForSchemaChange(const QString&) const override { return {}; }
    const CompanyDatabases& companyDatabases() const override { return SqliteCompanies(); }
    QString indexExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?) "
                              "AND lower(tbl_name) = lower(?)");
    }
    // Each row says in part what it describes: 'c' a column, 'v' a view, 'i' one column of an
    // index. The remaining columns change meaning with it. For a column, a is the type, b the
    // default and k its place in the primary key, from 1, or 0 outside it. For an index, n is 1
    // when unique and c names the indexed column. The index made for a UNIQUE constraint has no
    // SQL of its own, hence the LEFT JOIN. PostgreSQL's query keeps the same column order.
    QString catalogueQuery() const override
    {
        // The table-valued pragmas read every table's columns and indexes in
        // the same statement. A view's columns are not asked: SQLite works
        // them out by preparing the view, which fails on a view that names
        // what is gone.
        return QStringLiteral(
            "WITH t AS (SELECT name FROM sqlite_master WHERE type = 'table' "
            "AND lower(substr(name, 1, 7)) <> 'sqlite_') "
            "SELECT 'c' AS part, t.name AS owner, c.name AS name, c.type AS a, c.dflt_value AS b, NULL AS c, "
            "c.\"notnull\" AS n, c.pk AS k, c.cid AS seq FROM t JOIN pragma_table_info(t.name) c "
            "UNION ALL SELECT 'v', name, NULL, NULL, sql, NULL, 0, 0, 0 FROM sqlite_master WHERE type = 'view' "
            "UNION ALL SELECT 'i', t.name, l.name, NULL, s.sql, x.name, l.\"unique\", l.origin = 'u', x.seqno "
            "FROM t JOIN pragma_index_list(t.name) l JOIN pragma_index_info(l.name) x "
            "LEFT JOIN sqlite_master s ON s.type = 'index' AND s.name = l.name WHERE l.origin <> 'pk'");
    }
    // SQLite's 'now' is already UTC, so only the offset is added: 90 becomes the modifier "90
    // seconds".
    QString utcTimestampIn(const QString& seconds) const override
    {
        return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', 'now', (%1) || ' seconds')").arg(seconds);
    }
    // The 'utc' modifier takes the value as local time and shifts it to UTC.
    QString utcOfLocalTimestamp(const QString& expression) const override
    {
        return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', %1, 'utc')").arg(expression);
    }
    bool lockedByAnother(const DbError& error) const override
    {
        // SQLITE_BUSY, plain or extended (a snapshot another writer moved on
        // from is taken afresh when the unit runs again). SQLITE_LOCKED is a
        // clash inside this connection, which no wait ends.
        bool numeric = false;
        // An extended code keeps the plain one in its low byte: 517 & 0xff is 5, so it counts as
        // busy, while 262 & 0xff is 6 and does not. A code that is not a number leaves numeric
        // false.
        const int code = error.nativeCode().toInt(&numeric) & 0xff;
        return numeric && code == 5;
    }
    // A time-out of 0 would switch waiting off in SQLite, so the least is one millisecond.
    QString lockWaitAtMost(int ms) const override
    {
        return QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(ms, 1));
    }
    QString lockWaitAsOpened() const override { return lockWaitAtMost(SqliteBusyTimeoutMs); }
    // The setting for a single transaction exists only on PostgreSQL; here the connection's busy
    // time-out goes on applying.
    QString lockWaitInTransaction(int) const override { return {}; }
    // The column is bound first, then the table or view. With a column given no row comes back,
    // since only the loss of the whole relation takes its triggers along. The result columns match
    // PostgreSQL's, with constants where SQLite has nothing to tell: no schema, no parts to
    // restore, nobody blocking.
    QString dependentObjectsQuery() const override
    {
        // A view stands over what it no longer reads (viewsToAskQuery asks
        // them), but the triggers of a view dropped go with it: those of the
        // view taken away whole are made again after it.
        return QStringLiteral("SELECT 'trigger' AS kind, '' AS schema, name, tbl_name AS relation, 1 AS own, 1 AS step, "
                              "sql AS statement, '[]' AS parts, NULL AS blocked FROM sqlite_master "
                              "WHERE type = 'trigger' AND COALESCE(?, '') = '' AND lower(tbl_name) = lower(?) "
                              "ORDER BY name");
    }
    // SQLite records no dependencies between views and what they read, so each view has to be
    // tried; this gives the name and statement of each one.
    QString viewsToAskQuery() const override
    {
        return QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view' ORDER BY name");
    }
    QString viewWordingSetup() const override { return {}; }
    QString viewWordingQuery() const override { return {}; }
    // SQLite has no statement that changes a column's type, so this and the two methods after it
    // have nothing to give.
    QString columnTypeQuery() const override { return {}; }
    QString typeName(const QString&) const override { return {}; }
    QString retypeColumn(const QString&, const QString&, const QString&) const override { return {}; }
    QString tableStatementQuery() const override
    {
        return QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)");
    }
    QString holdUpgrade() const override { return {}; }
    QString letGoOfUpgrade() const override { return {}; }
    // SQLite raises this number itself whenever the schema changes, so an equal number means an
    // unchanged schema.
    QString schemaFingerprintQuery() const override { return QStringLiteral("PRAGMA schema_version"); }
    QString schemaVersionQuery() const override { return QStringLiteral("PRAGMA schema_version"); }
    // SQLite cannot alter a default in place, so the stored definition is edited. The statements
    // must run in this order on one connection: the schema table accepts the UPDATE only while
    // writable_schema is on. The table's name is compared exactly here, not through lower(), so it
    // must be spelled as stored. tableStatement and schemaVersion must be the current ones, as
    // read by tableStatementQuery and schemaVersionQuery.
    QStringList setColumnDefault(const QString& table, const QString& column, const QString& value,
                                 const QString& tableStatement, int schemaVersion) const override
    {
        // Throws when the column is missing, before there is any statement to run.
        QString text = WithColumnDefault(tableStatement, column, value);
        // The definition is about to stand inside a quoted SQL text, so its own quotes are
        // doubled: DEFAULT 'x' is written as DEFAULT ''x''.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Both values go in with a single arg() call, which fills its places in one pass; a %2
        // inside the table's own text is therefore not taken for a place to fill. Raising the
        // version, say from 7 to 8, makes connections that hold the old schema read it again.
        return {QStringLiteral("PRAGMA writable_schema = ON"),
                QStringLiteral("UPDATE sqlite_master SET sql = '%1' WHERE type = 'table' AND name = '%2'")
                    .arg(text, CheckedIdentifier(table)),
                QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1),
                QStringLiteral("PRAGMA writable_schema = OFF")};
    }
};

// PostgreSQL locks by row and by table, folds unquoted names to lower case and tracks dependencies
// in its catalogue. The methods here rely on all three.
class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    // Takes no lock on any data. Rows that are read in order to be changed need forUpdate or
    // forUpdateOf on the query.
    QString beginTransaction() const override { return QStringLiteral("BEGIN"); }
    // BY DEFAULT lets a row bring its own key, which ALWAYS would refuse unless overridden. Such
    // rows do not move the sequence on, which is what resetIdentity is for.
    QString identityKey() const override
    {
        return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString textType(int length) const override
    {
        return QStringLiteral("VARCHAR(%1) COLLATE greek_ci_as").arg(length);
    }
    QString memoType() const override { return QStringLiteral("TEXT COLLATE greek_ci_as"); }
    QString binaryType() const override { return QStringLiteral("BYTEA"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP(3)"); }
    QString booleanType() const override { return QStringLiteral("SMALLINT"); }
    QString collation() const override { return QStringLiteral("COLLATE greek_ci_as"); }
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    // Locks only the rows of the table with this alias. In a query with an outer join that is
    // needed, since PostgreSQL refuses to lock the side that may be missing.
    QString forUpdateOf(const QString& alias) const override { return QStringLiteral(" FOR UPDATE OF ") + alias; }
    // Keeps the row from being deleted or given another key while others may still change its
    // other columns; this is the weakest of the row locks.
    QString forKeyShare() const override { return QStringLiteral(" FOR KEY SHARE"); }
    // LATERAL lets the inner query use columns of the tables before it, and OFFSET 0 stops the
    // planner from merging it into the outer query, so it stays a lookup for each row. The alias
    // is given inside and outside, so the condition and the rest of the statement can both use it.
    QString joinEach(const QString& table, const QString& alias, const QString& condition) const override
    {
        return QStringLiteral(" CROSS JOIN LATERAL (SELECT * FROM %1 %2 WHERE %3 OFFSET 0) %2").arg(table, alias, condition);
    }
    // The second condition repeats the first as a list: ARRAY over the keys query is worked out
    // once, and its values can then drive an index on the column. The keys query must yield every
    // key the join needs, because a row whose key is absent from it is dropped.
    QString joinByKeys(const QString& table, const QString& alias, const QString& column, const QString& key,
                       const QString& keys) const override
    {
        return QStringLiteral(" JOIN %1 %2 ON %2.%3 = %4 AND %2.%3 = ANY (ARRAY(%5))").arg(table, alias, column, key, keys);
    }
    QString temporaryTable(const QString& name) const override { return QStringLiteral("pg_temp.") + name; }
    QString typeNameOfId() const override
    {
        // Without its length a blank-padded text is named "character", which
        // a column takes as one character: "bpchar" is that type of any length.
        return QStringLiteral("COALESCE(NULLIF(format_type(CAST(? AS oid), NULL), 'character'), 'bpchar')");
    }
    // This is the time at which the transaction began, so it stays the same through a long one.
    QString currentTimestamp() const override { return QStringLiteral("LOCALTIMESTAMP(3)"); }
    QString currentDate() const override { return QStringLiteral("CURRENT_DATE"); }
    // The pattern is the one bound value, and it is folded exactly as the expression is.
    // translate() pairs its two lists by position, so the accented and bare vowels must stay in
    // the same order and number.
    QString likeInsensitive(const QString& expression) const override
    {
        // PostgreSQL refuses LIKE on a nondeterministic collation: match the
        // case-folded forms without accents byte for byte instead, as
        // GreekSearchKey() makes them on SQLite.
        static const QString key = QStringLiteral("translate(qv_fold(%1), '%2', '%3')").arg(QStringLiteral("%1"), GreekAccentedVowels, GreekBareVowels);
        return QStringLiteral("(%1 COLLATE \"C\") LIKE %2").arg(key.arg(expression), key.arg(QStringLiteral("?")));
    }
    // Subtracting two dates gives a whole number of days in PostgreSQL. As on SQLite, the count
    // runs from a to b.
    QString daysBetween(const QString& a, const QString& b) const override
    {
        return QStringLiteral("((%2)::date - (%1)::date)").arg(a, b);
    }
    QString addDays(const QString& dateExpression, const QString& days) const override
    {
        return QStringLiteral("((%1)::date + (%2)::integer)").arg(dateExpression, days);
    }
    QString year(const QString& dateExpression) const override
    {
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(dateExpression);
    }
    QString dateOnly(const QString& expression) const override
    {
        return QStringLiteral("CAST(%1 AS date)").arg(expression);
    }
    // The role that logged in, which stays the same after SET ROLE, unlike current_user.
    QString loginName() const override { return QStringLiteral("CAST(session_user AS text)"); }
    QString uniqueIndexNullsEqual(const QString& index, const QString& table,
                                  const QStringList& columns) const override
    {
        return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3) NULLS NOT DISTINCT")
            .arg(index, table, columns.join(QStringLiteral(", ")));
    }
    // With false as its last argument setval makes the next key exactly the number given: a
    // largest key of 41 leads to 42, and an empty table starts at 1. The names in quotes are
    // lowered because pg_get_serial_sequence takes the column literally, while the unquoted ones
    // are folded by the server.
    QString resetIdentity(const QString& table, const QString& column) const override
    {
        // Rows inserted with explicit keys leave the identity's sequence behind.
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                              "COALESCE((SELECT MAX(%3) FROM %4), 0) + 1, false)")
            .arg(table.toLower(), column.toLower(), column, table);
    }
    // COMMENT takes no bound parameters, so the text is written into the statement with its quotes
    // doubled.
    QString columnComment(const QString& table, const QString& column, const QString& text) const override
    {
        QString quoted = text;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'").arg(table, column, quoted);
    }
    // Has to run before the first table is created, as the text types name the collation, and
    // before the first search, as likeInsensitive calls qv_fold. Each statement may run again on a
    // database that has them already. qv_round turns the sign of its digits round: 1250 with 2
    // gives 1300, and 2.675 with -2 gives 2.68, although the stored double lies slightly below
    // 2.675.
    QStringList databaseSetup() const override
    {
        return {
            // Case-insensitive, accent-sensitive (ICU strength 2), as Greek_CI_AS.
            QStringLiteral("DO $$ BEGIN "
                           "IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'greek_ci_as') THEN "
                           "CREATE COLLATION greek_ci_as (provider = icu, locale = 'el-u-ks-level2', "
                           "deterministic = false); END IF; END $$"),
            // Case folding for LIKE, with final sigma folded as the collation does.
            QStringLiteral("CREATE OR REPLACE FUNCTION qv_fold(t text) RETURNS text "
                           "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                           "$$ SELECT translate(lower(t COLLATE \"und-x-icu\"), 'ς', 'σ') $$"),
            // Half away from zero on the 15 significant digits a user sees
            // (float8 to numeric reads exactly those digits).
            QStringLiteral("CREATE OR REPLACE FUNCTION qv_round(v double precision, digits integer) "
                           "RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                           "$$ SELECT round(v::numeric, -digits)::double precision $$"),
        };
    }
    QString tableExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                              "AND lower(table_name) = lower(?)");
    }
    QString columnExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                              "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)");
    }
    // Shuts out readers as well as writers until the transaction ends, so it must run inside one;
    // LOCK TABLE is refused outside.
    QString holdTableForSchemaChange(const QString& table) const override
    {
        return QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(CheckedIdentifier(table));
    }
    const CompanyDatabases& companyDatabases() const override { return PostgresCompanies(); }
    QString indexExistsQuery() const override
    {
        return QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() "
                              "AND lower(indexname) = lower(?) AND lower(tablename) = lower(?)");
    }
    // Same column order as SQLite's, with two more kinds of row: 'f' for a function with its
    // arguments, result and source, and 's' for the server's main version number, in n. An index's
    // n adds up two facts: 0 is plain, 1 unique, 3 unique with NULLs counted as equal; its a is
    // the condition of a partial index. Columns merely included in an index are left out, since
    // the series stops at its key columns.
    QString catalogueQuery() const override
    {
        // The schema's own objects (not an extension's), in one round trip.
        // A column's collation is named when it is not its type's own.
        static const QString ours = QStringLiteral(
            "%1 = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND NOT EXISTS (SELECT 1 FROM "
            "pg_depend e WHERE e.classid = '%2'::regclass AND e.objid = %3 AND e.deptype = 'e')");
        // The same ownership test is written once and filled in twice, for relations here and for
        // functions below.
        const QString table = ours.arg(QStringLiteral("c.relnamespace"), QStringLiteral("pg_class"), QStringLiteral("c.oid"));
        return QStringLiteral(
                   "SELECT 'c' AS part, c.relname::text AS owner, a.attname::text AS name, "
                   "format_type(a.atttypid, a.atttypmod) || CASE WHEN a.attcollation <> t.typcollation "
                   "THEN ' COLLATE ' || quote_ident(co.collname) ELSE '' END AS a, "
                   "CASE a.attidentity WHEN 'a' THEN 'GENERATED ALWAYS AS IDENTITY' "
                   "WHEN 'd' THEN 'GENERATED BY DEFAULT AS IDENTITY' ELSE pg_get_expr(d.adbin, d.adrelid) END AS b, "
                   "NULL::text AS c, a.attnotnull::int AS n, COALESCE(array_position(pk.conkey, a.attnum), 0) AS k, "
                   "a.attnum::int AS seq "
                   "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                   "JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_collation co ON co.oid = a.attcollation "
                   "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                   "LEFT JOIN pg_constraint pk ON pk.conrelid = c.oid AND pk.contype = 'p' "
                   "WHERE c.relkind IN ('r', 'p') AND %1 "
                   "UNION ALL SELECT 'v', c.relname::text, NULL, NULL, pg_get_viewdef(c.oid), "
                   "(SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' ORDER BY a.attnum) "
                   "FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), 0, 0, 0 "
                   "FROM pg_class c WHERE c.relkind = 'v' AND %1 "
                   "UNION ALL SELECT 'i', c.relname::text, x.relname::text, pg_get_expr(i.indpred, i.indrelid), NULL, "
                   "pg_get_indexdef(i.indexrelid, k.n, true), i.indisunique::int + 2 * i.indnullsnotdistinct::int, "
                   "(u.oid IS NOT NULL)::int, k.n "
                   "FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid JOIN pg_class c ON c.oid = i.indrelid "
                   "CROSS JOIN LATERAL generate_series(1, i.indnkeyatts) AS k(n) "
                   "LEFT JOIN pg_constraint u ON u.conindid = i.indexrelid AND u.conrelid = i.indrelid AND u.contype = 'u' "
                   "WHERE c.relkind IN ('r', 'p') AND %1 AND NOT EXISTS (SELECT 1 FROM pg_constraint p "
                   "WHERE p.conindid = i.indexrelid AND p.conrelid = i.indrelid AND p.contype = 'p') "
                   "UNION ALL SELECT 'f', p.proname::text, pg_get_function_identity_arguments(p.oid), "
                   "pg_get_function_result(p.oid), p.prosrc, NULL, p.pronargs::int, 0, 0 "
                   "FROM pg_proc p WHERE p.prokind = 'f' AND %2 "
                   "UNION ALL SELECT 's', NULL, NULL, NULL, NULL, NULL, "
                   "current_setting('server_version_num')::int / 10000, 0, 0")
            .arg(table, ours.arg(QStringLiteral("p.pronamespace"), QStringLiteral("pg_proc"), QStringLiteral("p.oid")));
    }
    // The cast also gives a bound parameter its type. CURRENT_TIMESTAMP stands still within a
    // transaction, so the offset counts from the transaction's start.
    QString utcTimestampIn(const QString& seconds) const override
    {
        // CURRENT_TIMESTAMP is the server's; AT TIME ZONE makes it the same
        // wall time whatever time zone the session was given.
        return QStringLiteral("((CURRENT_TIMESTAMP AT TIME ZONE 'UTC') + make_interval(secs => CAST(%1 AS INTEGER)))")
            .arg(seconds);
    }
    // The first step reads the bare timestamp in the session's time zone, the second gives the
    // same moment as UTC wall time. Where the zone is two hours ahead, 14:30 becomes 12:30.
    QString utcOfLocalTimestamp(const QString& expression) const override
    {
        return QStringLiteral("((%1 AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'UTC')").arg(expression);
    }
    bool lockedByAnother(const DbError& error) const override
    {
        // lock_not_available: only a statement told not to wait (or not
        // longer than its lock time-out) meets it.
        return error.nativeCode() == QLatin1String("55P03");
    }
    QString lockWaitAtMost(int ms) const override
    {
        // 0 would be no limit at all.
        return QStringLiteral("SET lock_timeout = %1").arg(qMax(ms, 1));
    }
    // Goes back to the value the session started with, whatever lockWaitAtMost has set since.
    QString lockWaitAsOpened() const override { return QStringLiteral("RESET lock_timeout"); }
    // SET LOCAL ends with the transaction, committed or not, so nothing has to be put back. With
    // ms at 0 or below it returns to the session's default, which lets one part of a transaction
    // lift a limit set earlier in it.
    QString lockWaitInTransaction(int ms) const override
    {
        return ms > 0 ? QStringLiteral("SET LOCAL lock_timeout = %1").arg(ms)
                      : QStringLiteral("SET LOCAL lock_timeout TO DEFAULT");
    }
    // Binds column, then table; attnum 0 stands for the whole relation. The recursion climbs from
    // each view to its readers, stopping at depth 64. The greatest depth sets the step: a
    // first-level view has 4, its triggers 5, its rules 6, and a second-level view 8, so running
    // statements by step respects their order. The parts hold, as JSON, what must be restored
    // after each statement. A row of kind 'other' has no statement: something else depends on the
    // view. The blocked column names an owner whose rights the current role lacks.
    QString dependentObjectsQuery() const override
    {
        // The views reach what they read through their rewrite rule ("_RETURN",
        // which also depends on its own view: not a dependent); any other rule
        // is a rule of its own. A view is made again after every view it
        // reads (the deepest of its ways down), a rule after the views it
        // reads, a trigger after its view. The view taken away itself (depth
        // 0) is made by the program: of it, what is not its definition (its
        // comment, owner, grants, triggers, rules) is kept. Everything is
        // named by its schema, each name quoted (format's %I), as the
        // catalogue spells it. The grants go in the order the object's list
        // holds them (as the grantor its owner, whoever granted them).
        return QStringLiteral(R"sql(
WITH RECURSIVE target AS (
 SELECT c.oid AS relid, c.relkind, COALESCE((SELECT a.attnum FROM pg_attribute a WHERE a.attrelid = c.oid
  AND NOT a.attisdropped AND lower(a.attname) = lower(CAST(? AS text))), 0) AS attnum
 FROM pg_class c WHERE c.relnamespace = to_regnamespace(current_schema()) AND lower(c.relname) = lower(CAST(? AS text))),
rules(ruleid, depth) AS (
 SELECT d.objid, 1 FROM pg_depend d JOIN target t ON d.refobjid = t.relid
  JOIN pg_rewrite o ON o.oid = d.objid
  WHERE d.classid = 'pg_rewrite'::regclass AND d.refclassid = 'pg_class'::regclass
  AND NOT (o.rulename = '_RETURN' AND o.ev_class = d.refobjid)
  AND (t.attnum = 0 OR d.refobjsubid = t.attnum)
 UNION
 SELECT d.objid, r.depth + 1 FROM rules r
  JOIN pg_rewrite w ON w.oid = r.ruleid AND w.rulename = '_RETURN'
  JOIN pg_depend d ON d.refobjid = w.ev_class AND d.classid = 'pg_rewrite'::regclass
   AND d.refclassid = 'pg_class'::regclass
  JOIN pg_rewrite o ON o.oid = d.objid AND NOT (o.rulename = '_RETURN' AND o.ev_class = d.refobjid)
  WHERE r.depth < 64),
found AS (
 SELECT w.oid AS ruleid, w.rulename, w.ev_class AS relid, MAX(r.depth) AS depth
 FROM rules r JOIN pg_rewrite w ON w.oid = r.ruleid GROUP BY w.oid, w.rulename, w.ev_class
 UNION ALL
 SELECT NULL, '_RETURN', t.relid, 0 FROM target t WHERE t.attnum = 0 AND t.relkind IN ('v', 'm')),
objects AS (
 SELECT f.ruleid, f.rulename, f.relid, f.depth, c.relname, c.relkind, c.relowner, c.relacl, c.reloptions,
  c.reltablespace, c.relam, c.relispopulated, c.reltype, n.nspname,
  c.relnamespace = to_regnamespace(current_schema()) AS own,
  CASE WHEN c.relkind = 'm' THEN 'MATERIALIZED VIEW' WHEN c.relkind IN ('v') THEN 'VIEW' ELSE 'TABLE' END AS word,
  format('%I.%I', n.nspname, c.relname) AS qualified,
  quote_ident(pg_get_userbyid(c.relowner)) AS owner
 FROM found f JOIN pg_class c ON c.oid = f.relid JOIN pg_namespace n ON n.oid = c.relnamespace)
SELECT CASE WHEN o.relkind = 'm' THEN 'materialized view' ELSE 'view' END AS kind, o.nspname::text AS schema,
 o.relname::text AS name, o.relname::text AS relation, o.own::int AS own, o.depth * 4 AS step,
 CASE WHEN o.depth = 0 THEN '' ELSE format('CREATE %s %s%s%s%s AS %s%s', o.word, o.qualified,
  CASE WHEN o.relkind = 'm' AND am.amname <> 'heap' THEN ' USING ' || quote_ident(am.amname) ELSE '' END,
  CASE WHEN o.reloptions IS NULL THEN '' ELSE ' WITH (' || array_to_string(o.reloptions, ', ') || ')' END,
  CASE WHEN o.relkind = 'm' AND o.reltablespace <> 0 THEN ' TABLESPACE ' || quote_ident(ts.spcname) ELSE '' END,
  regexp_replace(pg_get_viewdef(o.relid), ';\s*$', ''),
  CASE WHEN o.relkind <> 'm' THEN '' WHEN o.relispopulated THEN ' WITH DATA' ELSE ' WITH NO DATA' END) END AS statement,
 (SELECT COALESCE(json_agg(p.part ORDER BY p.n, p.k), '[]') FROM (
  SELECT 1 AS n, '' AS k, json_build_array('comment', '', json_build_array(
    format('COMMENT ON %s %s IS %L', o.word, o.qualified, d.description))) AS part
   FROM pg_description d WHERE d.classoid = 'pg_class'::regclass AND d.objoid = o.relid AND d.objsubid = 0
  UNION ALL SELECT 2, a.attname, json_build_array('column comment', a.attname, json_build_array(
    format('COMMENT ON COLUMN %s.%I IS %L', o.qualified, a.attname, d.description)))
   FROM pg_description d JOIN pg_attribute a ON a.attrelid = d.objoid AND a.attnum = d.objsubid
   WHERE d.classoid = 'pg_class'::regclass AND d.objoid = o.relid AND d.objsubid > 0
  UNION ALL SELECT 3, a.attname, json_build_array('default', a.attname, json_build_array(
    format('ALTER %s %s ALTER COLUMN %I SET DEFAULT %s', o.word, o.qualified, a.attname, pg_get_expr(ad.adbin, ad.adrelid))))
   FROM pg_attrdef ad JOIN pg_attribute a ON a.attrelid = ad.adrelid AND a.attnum = ad.adnum WHERE ad.adrelid = o.relid
  UNION ALL SELECT 4, x.relname, json_build_array('index', x.relname, to_json(array_remove(ARRAY[
    pg_get_indexdef(i.indexrelid),
    (SELECT format('COMMENT ON INDEX %I.%I IS %L', o.nspname, x.relname, d.description) FROM pg_description d
      WHERE d.classoid = 'pg_class'::regclass AND d.objoid = i.indexrelid AND d.objsubid = 0),
    CASE WHEN i.indisclustered THEN format('ALTER %s %s CLUSTER ON %I', o.word, o.qualified, x.relname) END], NULL)))
   FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid WHERE i.indrelid = o.relid
  UNION ALL SELECT 5, s.stxname, json_build_array('statistics', s.stxname, json_build_array(pg_get_statisticsobjdef(s.oid)))
   FROM pg_statistic_ext s WHERE s.stxrelid = o.relid
  UNION ALL SELECT 6, '', json_build_array('owner', pg_get_userbyid(o.relowner),
    json_build_array(format('ALTER %s %s OWNER TO %s', o.word, o.qualified, o.owner)),
    -- The owner not given back, what it held is granted to it.
    COALESCE((SELECT json_build_array(format('GRANT %s ON %s TO %s', string_agg(g.privilege_type, ', ' ORDER BY g.privilege_type),
      o.qualified, o.owner)) FROM aclexplode(COALESCE(o.relacl, acldefault('r', o.relowner))) g
      WHERE g.grantee = o.relowner HAVING count(*) > 0), '[]'))
   WHERE o.relowner <> (SELECT r.oid FROM pg_roles r WHERE r.rolname = current_user)
  UNION ALL SELECT 7, '', json_build_array('grants', '', to_json(ARRAY(SELECT g.statement FROM (
    SELECT 0 AS n, 0::bigint AS m, format('REVOKE ALL ON %s FROM %s', o.qualified, o.owner) AS statement
    UNION ALL SELECT 1, min(g.m), format('GRANT %s ON %s TO %s%s', string_agg(g.privilege_type, ', ' ORDER BY g.privilege_type),
     o.qualified, CASE WHEN g.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(g.grantee)) END,
     CASE WHEN g.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END)
     FROM aclexplode(COALESCE(o.relacl, acldefault('r', o.relowner))) WITH ORDINALITY
      AS g(grantor, grantee, privilege_type, is_grantable, m)
     GROUP BY g.grantee, g.is_grantable
    UNION ALL SELECT 2, a.attnum, format('GRANT %s (%I) ON %s TO %s%s', string_agg(g.privilege_type, ', ' ORDER BY g.privilege_type),
     a.attname, o.qualified, CASE WHEN g.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(g.grantee)) END,
     CASE WHEN g.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END)
     FROM pg_attribute a CROSS JOIN LATERAL aclexplode(a.attacl) g WHERE a.attrelid = o.relid AND a.attacl IS NOT NULL
     GROUP BY a.attnum, a.attname, g.grantee, g.is_grantable) g ORDER BY g.n, g.m, g.statement)))
   WHERE o.relacl IS NOT NULL OR EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = o.relid AND a.attacl IS NOT NULL)
  ) p)::text AS parts,
 CASE WHEN o.depth > 0 AND NOT pg_has_role(o.relowner, 'USAGE') THEN pg_get_userbyid(o.relowner)::text END AS blocked
FROM objects o LEFT JOIN pg_am am ON am.oid = o.relam LEFT JOIN pg_tablespace ts ON ts.oid = o.reltablespace
WHERE o.rulename = '_RETURN'
UNION ALL
SELECT 'rule', o.nspname::text, o.rulename::text, o.relname::text, o.own::int, o.depth * 4 + 2, pg_get_ruledef(o.ruleid),
 (SELECT COALESCE(json_agg(p.part ORDER BY p.n), '[]') FROM (
  SELECT 1 AS n, json_build_array('comment', '', json_build_array(
    format('COMMENT ON RULE %I ON %s IS %L', o.rulename, o.qualified, d.description))) AS part
   FROM pg_description d WHERE d.classoid = 'pg_rewrite'::regclass AND d.objoid = o.ruleid
  UNION ALL SELECT 2, json_build_array('state', '', json_build_array(format('ALTER TABLE %s %s RULE %I', o.qualified,
    CASE w.ev_enabled WHEN 'D' THEN 'DISABLE' WHEN 'R' THEN 'ENABLE REPLICA' ELSE 'ENABLE ALWAYS' END, o.rulename)))
   FROM pg_rewrite w WHERE w.oid = o.ruleid AND w.ev_enabled <> 'O'
  ) p)::text,
 CASE WHEN NOT pg_has_role(o.relowner, 'USAGE') THEN pg_get_userbyid(o.relowner)::text END
FROM objects o WHERE o.rulename <> '_RETURN'
UNION ALL
SELECT 'trigger', o.nspname::text, g.tgname::text, o.relname::text, o.own::int, o.depth * 4 + 1, pg_get_triggerdef(g.oid),
 (SELECT COALESCE(json_agg(json_build_array('comment', '', json_build_array(
    format('COMMENT ON TRIGGER %I ON %s IS %L', g.tgname, o.qualified, d.description)))), '[]')
   FROM pg_description d WHERE d.classoid = 'pg_trigger'::regclass AND d.objoid = g.oid)::text,
 NULL
FROM objects o JOIN pg_trigger g ON g.tgrelid = o.relid AND NOT g.tgisinternal WHERE o.rulename = '_RETURN'
UNION ALL
SELECT 'other', '', pg_describe_object(d.classid, d.objid, d.objsubid), o.relname::text, o.own::int, 0, '', '[]', NULL
FROM objects o JOIN pg_type t ON t.oid = o.reltype JOIN pg_depend d ON d.deptype = 'n'
 AND ((d.refclassid = 'pg_class'::regclass AND d.refobjid = o.relid)
  OR (d.refclassid = 'pg_type'::regclass AND d.refobjid IN (t.oid, t.typarray)))
WHERE o.rulename = '_RETURN' AND d.classid NOT IN ('pg_rewrite'::regclass, 'pg_trigger'::regclass)
ORDER BY 6, 3)sql");
    }
    // Nothing to try one by one: the catalogue records what each view reads, and
    // dependentObjectsQuery follows it.
    QString viewsToAskQuery() const override { return {}; }
    // The body is what follows the view's name, starting at AS. When a text fails, the exception
    // block also undoes whatever it had created, so the next text starts clean within the same
    // transaction.
    QString viewWordingSetup() const override
    {
        // A function in the company's schema, made in a transaction that is
        // rolled back (as is every view it makes): each text made a view, its
        // definition read back as the server words it, and the view dropped;
        // a text the server refuses (what it reads is missing) answers NULL.
        // The schema, not pg_temp: the program's role may make objects there
        // whatever temporary ones it may make.
        return QStringLiteral(
            "CREATE OR REPLACE FUNCTION qv_worded_view(body text) RETURNS text LANGUAGE plpgsql AS $f$ "
            "DECLARE made text := quote_ident(current_schema()) || '.qv_worded_view'; worded text; "
            "BEGIN "
            " EXECUTE 'CREATE VIEW ' || made || ' ' || body; "
            " worded := pg_get_viewdef(to_regclass(made)); "
            " EXECUTE 'DROP VIEW ' || made; "
            " RETURN worded; "
            "EXCEPTION WHEN OTHERS THEN RETURN NULL; "
            "END $f$");
    }
    // Needs the function from viewWordingSetup to be there. All the views go in as one bound JSON
    // array of objects with a name and a body, so a single round trip words them all.
    QString viewWordingQuery() const override
    {
        return QStringLiteral("SELECT v.name, qv_worded_view(v.body) AS definition "
                              "FROM json_to_recordset(CAST(? AS json)) AS v(name text, body text)");
    }
    // Table first, then column. The answer is spelled by format_type, so it can be compared with
    // what typeName gives.
    QString columnTypeQuery() const override
    {
        return QStringLiteral("SELECT format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                              "JOIN pg_class c ON c.oid = a.attrelid "
                              "WHERE c.relnamespace = to_regnamespace(current_schema()) AND lower(c.relname) = lower(?) "
                              "AND lower(a.attname) = lower(?) AND a.attnum > 0 AND NOT a.attisdropped");
    }
    // A script's TEXT:50 becomes character varying(50), the part after the five characters of
    // "TEXT:" being the length. The collation is not part of the name, so a comparison by type
    // does not notice it.
    QString typeName(const QString& scriptType) const override
    {
        // As format_type names them.
        if (scriptType.startsWith(QLatin1String("TEXT:")))
            return QStringLiteral("character varying(%1)").arg(scriptType.mid(5).toInt());
        if (scriptType == QLatin1String("MEMO"))
            return QStringLiteral("text");
        return scriptType.toLower();
    }
    // The text types are written with their collation because a change of type without one would
    // put the column back on the type's default. Another type must be a single plain word:
    // NUMERIC(10,2) makes CheckedIdentifier throw. There is no USING clause, so the server must be
    // able to convert the old values by itself.
    QString retypeColumn(const QString& table, const QString& column, const QString& scriptType) const override
    {
        const QString type = scriptType.startsWith(QLatin1String("TEXT:")) ? textType(scriptType.mid(5).toInt())
                             : scriptType == QLatin1String("MEMO")          ? memoType()
                                                                            : CheckedIdentifier(scriptType);
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
            .arg(CheckedIdentifier(table), CheckedIdentifier(column), type);
    }
    // setColumnDefault needs neither the table's statement nor a schema version here, so this
    // query and the next are empty.
    QString tableStatementQuery() const override { return {}; }
    QString schemaVersionQuery() const override { return {}; }
    // A session's advisory lock of the database's own, numbered for the
    // upgrade ("qvupgrad").
    QString holdUpgrade() const override { return QStringLiteral("SELECT pg_advisory_lock(8175851299170050404)"); }
    // The lock belongs to the session and outlasts commits and rollbacks, so this must run on the
    // connection that took it. Locks taken twice must be let go twice; closing the session frees
    // them all.
    QString letGoOfUpgrade() const override
    {
        return QStringLiteral("SELECT pg_advisory_unlock(8175851299170050404)");
    }
    // Gives five pairs of count and sum, joined by slashes, for relations, columns, defaults,
    // rules and functions. The count shows an object that was dropped or added, the sum one that
    // was rewritten. The result is only good for comparing with an earlier one. The xmin goes
    // through text because its type is not cast straight to a number.
    QString schemaFingerprintQuery() const override
    {
        // Every change of an object writes its catalogue rows anew (a new
        // xmin): a table's, a column's, a default's, a view's rule, an
        // index's (a relation too), a function's.
        return QStringLiteral(
            "WITH n AS (SELECT oid FROM pg_namespace WHERE nspname = current_schema()),"
            " cl AS MATERIALIZED (SELECT c.oid, c.xmin FROM pg_class c, n WHERE c.relnamespace = n.oid)"
            " SELECT (SELECT count(*) || ':' || COALESCE(sum(oid::int8 + xmin::text::int8), 0) FROM cl)"
            " || '/' || (SELECT count(*) || ':' || COALESCE(sum(a.attrelid::int8 * 1000 + a.attnum + a.xmin::text::int8), 0)"
            "  FROM pg_attribute a WHERE a.attrelid IN (SELECT oid FROM cl) AND a.attnum > 0)"
            " || '/' || (SELECT count(*) || ':' || COALESCE(sum(d.oid::int8 + d.xmin::text::int8), 0)"
            "  FROM pg_attrdef d WHERE d.adrelid IN (SELECT oid FROM cl))"
            " || '/' || (SELECT count(*) || ':' || COALESCE(sum(r.oid::int8 + r.xmin::text::int8), 0)"
            "  FROM pg_rewrite r WHERE r.ev_class IN (SELECT oid FROM cl))"
            " || '/' || (SELECT count(*) || ':' || COALESCE(sum(p.oid::int8 + p.xmin::text::int8), 0)"
            "  FROM pg_proc p, n WHERE p.pronamespace = n.oid)");
    }
    // One statement is enough here, and the table's text and version are not used. As on SQLite,
    // the value is SQL that carries its own quotes, and an empty one takes the default away.
    QStringList setColumnDefault(const QString& table, const QString& column, const QString& value, const QString&,
                                 int) const override
    {
        return {QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3")
                    .arg(CheckedIdentifier(table), CheckedIdentifier(column),
                         value.isEmpty() ? QStringLiteral("DROP DEFAULT") : QStringLiteral("SET DEFAULT ") + value)};
    }
};

} // namespace

// The caller owns the result. Whatever is not PostgreSQL gets the SQLite dialect, the same
// fallback as in engineFromName.
std::unique_ptr<Dialect> Dialect::create(Engine engine)
{
    if (engine == Engine::PostgreSQL)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

} // namespace qv
