/*
 * Turns a portable schema script into statements the connected engine accepts and runs them in
 * order. A script is cut into pieces at its GO lines, each piece is expanded through the Dialect
 * into none, one or several statements, and each of these goes to Database::execRaw on the calling
 * thread's connection. Columns added by ALTER TABLE are checked against the catalogue first, and
 * what this run really added decides whether a later {WHEN_ADDED} piece runs. runScript and create
 * supply the transaction; a direct caller of runStatements must already hold one, since a failure
 * midway leaves the earlier statements to be rolled back.
 */
#include "shell/db/DatabaseSchema.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/Dialect.h"
#include "shell/db/SchemaFunctions.h"
#include "shell/db/Transaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace qv {

namespace {

QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Δεν βρέθηκε το σενάριο δημιουργίας της βάσης: %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

QStringList arguments(const QString& placeholder, int expected)
{
    // "{NAME:a:b:c}" -> a, b, c (the last one keeps any further colons).
    const QString inner = placeholder.mid(1, placeholder.size() - 2);
    // The split cuts at every colon, so surplus parts are joined back from the right.
    // "{COMMENT:t:c:a:b}" with 3 expected gives t, c, a, b, then b is put back behind a, leaving
    // t, c and "a:b".
    QStringList parts = inner.split(QLatin1Char(':'));
    parts.removeFirst();
    while (parts.size() > expected) {
        const QString last = parts.takeLast();
        parts.last() += QLatin1Char(':') + last;
    }
    // Reached with too few parts, since the loop has already folded any surplus.
    if (parts.size() != expected)
        throw Error(QStringLiteral("Λάθος στο σενάριο δημιουργίας της βάσης: %1").arg(placeholder));
    return parts;
}

} // namespace

QString DatabaseSchema::scriptFor(int programType)
{
    const QString edition = programType == DoctorsEdition ? QStringLiteral("seed-doctors.sql")
                                                          : QStringLiteral("seed-normal.sql");
    // The line breaks on both sides keep GO on a line of its own even when a resource does not end
    // in one. They also make {FUNCTIONS} a piece by itself, which expand needs to see it as a
    // whole statement.
    const QString go = QStringLiteral("\nGO\n");
    return resourceText(QStringLiteral("tables.sql")) + go + QStringLiteral("{FUNCTIONS}") + go
           + resourceText(QStringLiteral("views.sql")) + go + resourceText(QStringLiteral("seed-common.sql")) + go
           + resourceText(edition);
}

QStringList DatabaseSchema::splitStatements(const QString& script)
{
    QStringList statements;
    QStringList current;
    auto flush = [&]() {
        const QString text = current.join(QLatin1Char('\n'));
        if (!text.trimmed().isEmpty())
            statements << text;
        current.clear();
    };
    QString normalised = script;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            flush();
        else
            current << line;
    }
    // The last piece has no GO after it, so it is taken here.
    flush();
    return statements;
}

// A piece that is one placeholder from end to end is replaced by what the Dialect or another
// script gives. In any other piece the known inline placeholders are filled in, and a brace text
// it does not know stays as written.
QStringList DatabaseSchema::expand(const QString& statement, const Dialect& d)
{
    const QString trimmed = statement.trimmed();
    // The arguments may not contain braces: a {COMMENT} whose text has one does not match here and
    // would go on as ordinary SQL.
    static const QRegularExpression wholePlaceholder(QStringLiteral("^\\{([A-Z_]+)(?::[^{}]*)?\\}$"));
    const QRegularExpressionMatch whole = wholePlaceholder.match(trimmed);
    if (whole.hasMatch()) {
        const QString name = whole.captured(1);
        QStringList result;
        if (name == QLatin1String("FUNCTIONS")) {
            result = SchemaFunctionStatements(d);
        } else if (name == QLatin1String("FUNCTION")) {
            const QStringList a = arguments(trimmed, 2);
            result = SchemaFunctionStatement(d, a[0], a[1].toInt());
        } else if (name == QLatin1String("UNIQUE_NULLS_EQUAL")) {
            const QStringList a = arguments(trimmed, 3);
            // The third argument is itself a list: "a,b" becomes the columns a and b. Blanks
            // around the comma would stay part of the names.
            result << d.uniqueIndexNullsEqual(a[0], a[1], a[2].split(QLatin1Char(',')));
        } else if (name == QLatin1String("RESET_IDENTITY")) {
            const QStringList a = arguments(trimmed, 2);
            result << d.resetIdentity(a[0], a[1]);
        } else if (name == QLatin1String("SCRIPT")) {
            // A shipped script of its own (statements separated by GO lines).
            for (const QString& part : splitStatements(resourceText(arguments(trimmed, 1)[0])))
                result << expand(part, d);
        } else if (name == QLatin1String("COMMENT")) {
            const QStringList a = arguments(trimmed, 3);
            result << d.columnComment(a[0], a[1], a[2]);
        } else {
            // Also reached by an inline placeholder standing alone as a piece, such as {TEXT:20},
            // and by a directive that the caller's handler did not take.
            throw Error(QStringLiteral("Λάθος στο σενάριο δημιουργίας της βάσης: %1").arg(trimmed));
        }
        // The Dialect answers an empty text where its engine needs no such statement; dropping it
        // here keeps it from being run.
        result.removeAll(QString());
        return result;
    }

    static const QRegularExpression inlinePlaceholder(QStringLiteral("\\{(IDENTITY|TEXT|MEMO|DATETIME|BOOL|BLOB|CURRENT_DATE|CURRENT_TIMESTAMP)(?::(\\d+))?\\}"));
    QString out;
    qsizetype last = 0;
    auto it = inlinePlaceholder.globalMatch(statement);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between placeholders is copied unchanged, with last marking the end of the previous
        // match. "Name {TEXT:50} NOT NULL" becomes "Name ", the type for 50, then " NOT NULL" from
        // the copy after the loop.
        out += statement.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("IDENTITY"))
            out += d.identityKey();
        else if (name == QLatin1String("TEXT"))
            out += d.textType(m.captured(2).toInt());
        else if (name == QLatin1String("MEMO"))
            out += d.memoType();
        else if (name == QLatin1String("DATETIME"))
            out += d.dateTimeType();
        else if (name == QLatin1String("BOOL"))
            out += d.booleanType();
        else if (name == QLatin1String("BLOB"))
            out += d.binaryType();
        else if (name == QLatin1String("CURRENT_TIMESTAMP"))
            out += QLatin1Char('(') + d.currentTimestamp() + QLatin1Char(')');
        else
            out += d.currentDate();
        last = m.capturedEnd();
    }
    out += statement.mid(last);
    return {out};
}

namespace {

// A column as a script names it: table and column, compared case-insensitively.
struct ScriptColumn {
    QString table;
    QString column;
    QString key() const { return table.toLower() + QLatin1Char('.') + column.toLower(); }
};

// The column an "ALTER TABLE t ADD [COLUMN] c ..." statement adds.
std::optional<ScriptColumn> addedBy(const QString& statement)
{
    // Matches plain names at the start of the statement; a quoted or schema-qualified table name
    // is not recognised, so such a statement runs without the check for an existing column.
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(?:COLUMN\\s+)?(\\w+)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = addColumn.match(statement);
    // "ADD CONSTRAINT x" has the same shape as adding a column called CONSTRAINT, so it is ruled
    // out by name.
    if (!m.hasMatch() || m.captured(2).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return ScriptColumn{m.captured(1), m.captured(2)};
}

// Whether the column is there already. For a column the script fills once
// it is added, the answer must hold until the script ends: when it is not
// there, the table is held and the catalogue asked again, as another server
// workstation running the same script may have added it meanwhile (and
// waits for this one from now on).
bool columnThere(Database& db, const ScriptColumn& c, bool filledWhenAdded)
{
    if (db.columnExists(c.table, c.column))
        return true;
    // An empty answer, from the Dialect or because nothing fills the column, means there is
    // nothing to hold and the first look stands.
    const QString hold = filledWhenAdded ? db.dialect().holdTableForSchemaChange(c.table) : QString();
    if (hold.isEmpty())
        return false;
    // The hold has to last until the script's end, which is why this needs the surrounding
    // transaction.
    db.execRaw(hold);
    return db.columnExists(c.table, c.column);
}

// A statement whose first line is "{WHEN_ADDED:table:column}": the column it
// fills, and the statement itself.
struct FillOfAddedColumn {
    ScriptColumn column;
    QString statement;
};

std::optional<FillOfAddedColumn> fillOfAddedColumn(const QString& piece)
{
    // The directive's line break is part of the match, so "{WHEN_ADDED:orders:total}" followed by
    // an UPDATE line leaves just the UPDATE. Nothing but blanks may follow the directive on its
    // line.
    static const QRegularExpression directive(QStringLiteral("^\\s*\\{WHEN_ADDED:(\\w+):(\\w+)\\}[ \\t]*(?:\\n|$)"));
    const QRegularExpressionMatch m = directive.match(piece);
    if (!m.hasMatch())
        return std::nullopt;
    return FillOfAddedColumn{{m.captured(1), m.captured(2)}, piece.mid(m.capturedEnd())};
}

} // namespace

void DatabaseSchema::runStatements(Database& db, const QString& script, const Directive& directive)
{
    const QStringList pieces = splitStatements(script);
    const Dialect& d = db.dialect();
    // The columns the script fills once added; those its statements add, and
    // of them those it added now (not there before).
    QSet<QString> filled;
    // A pass of its own, because an ALTER comes before the piece that fills its column, and
    // columnThere must know at the ALTER whether to hold the table.
    for (const QString& piece : pieces)
        if (const std::optional<FillOfAddedColumn> fill = fillOfAddedColumn(piece))
            filled.insert(fill->column.key());
    QSet<QString> named;
    QSet<QString> added;
    for (const QString& piece : pieces) {
        QString toRun = piece;
        if (const std::optional<FillOfAddedColumn> fill = fillOfAddedColumn(piece)) {
            // Without this check a fill placed before its ALTER, or with a misspelt column, would
            // be skipped silently as if the column had been there already.
            if (!named.contains(fill->column.key()))
                throw Error(QStringLiteral("Λάθος στο σενάριο: η στήλη %1.%2 του {WHEN_ADDED} δεν προστίθεται πριν από αυτό.")
                                .arg(fill->column.table, fill->column.column));
            // The column existed before this run, so its values may be the program's own and must
            // not be overwritten.
            if (!added.contains(fill->column.key()))
                continue;
            toRun = fill->statement;
        }
        try {
            // Every piece that gets here is offered, ordinary SQL included and with its
            // placeholders not yet filled in, so a directive must answer false for whatever is not
            // its own.
            if (directive && directive(toRun.trimmed()))
                continue;
        } catch (const DbError& e) {
            // The native code is carried over so that callers can still tell errors apart after
            // the text is extended.
            throw DbError(e.message() + QStringLiteral("\r\nΛάθος κατά την εκτέλεση του SQL: ") + toRun.trimmed(),
                          e.nativeCode());
        }
        for (const QString& statement : expand(toRun, d)) {
            try {
                if (const std::optional<ScriptColumn> column = addedBy(statement)) {
                    // Noted before the check for existence, so that a later fill of a column
                    // already there is skipped rather than reported as out of order.
                    named.insert(column->key());
                    if (columnThere(db, *column, filled.contains(column->key())))
                        continue;
                    added.insert(column->key());
                }
                db.execRaw(statement);
            } catch (const DbError& e) {
                throw DbError(e.message() + QStringLiteral("\r\nΛάθος κατά την εκτέλεση του SQL: ") + statement,
                              e.nativeCode());
            }
        }
    }
}

void DatabaseSchema::runScript(Database& db, const QString& script, const QStringList& setup)
{
    Transaction tx(db);
    // Set-up statements run as they stand, inside the transaction, without GO splitting or
    // placeholders; an error here does not get the statement's text added.
    for (const QString& statement : setup)
        db.execRaw(statement);
    // No directive is passed, so placeholders such as {VIEW:...} raise an error in a script run
    // this way.
    runStatements(db, script);
    tx.commit();
}

void DatabaseSchema::create(Database& db, int programType)
{
    // The script is put together before runScript opens its transaction, so a missing resource
    // among those scriptFor reads raises its error before the database is touched.
    runScript(db, scriptFor(programType), db.dialect().databaseSetup());
}

} // namespace qv
