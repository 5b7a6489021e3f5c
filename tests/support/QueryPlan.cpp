/*
 * Asks the engine how it would run a statement and reduces the answer to what a test can compare.
 * For SQLite the compiled program is read opcode by opcode; for PostgreSQL the plan's text lines
 * are matched. PostgreSQL statements first get their values written in as literals, except for the
 * generic plan, which is prepared with numbered parameters. Planner settings and the prepared
 * statement belong to the connection, so they are undone after use.
 */
#include "tests/support/QueryPlan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

namespace qv::test {

namespace {

// PostgreSQL cannot prepare an EXPLAIN, as the driver does with every bound
// statement: the values go into the text (the "?" outside quoted text, in
// order) as the driver writes literals, dates and times as untyped quoted
// text, which takes the type of what it is compared with, as a bound value does.
QString WithLiterals(Database& db, const QString& sql, const QVariantList& values)
{
    const QSqlDriver* driver = db.connection().driver();
    QString out;
    int next = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        // A doubled quote inside a text flips the state twice, so the text still counts as quoted
        // after it.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // A "?" left over once the values run out is copied as it stands.
        if (c != QLatin1Char('?') || quoted || next >= values.size()) {
            out += c;
            continue;
        }
        const QVariant value = StoredForm(values.at(next++), db.engine());
        if (value.typeId() == QMetaType::QDateTime) {
            out += QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('\'');
            continue;
        }
        if (value.typeId() == QMetaType::QDate) {
            out += QLatin1Char('\'') + value.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
            continue;
        }
        // The field carries the value's type, from which the driver chooses how to write the
        // literal.
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        out += driver->formatValue(field);
    }
    return out;
}

QStringList PostgresPlan(Database& db, const QString& sql, const QVariantList& values, const QString& explain = QStringLiteral("EXPLAIN "))
{
    // The prefix decides whether the statement is only planned or also run; each row of the answer
    // is one line of the plan.
    QStringList lines;
    QSqlQuery q = db.exec(explain + WithLiterals(db, sql, values));
    while (q.next())
        lines << q.value(0).toString();
    return lines;
}

} // namespace

QStringList ScannedTables(Database& db, const QString& sql, const QVariantList& values, const QStringList& tables)
{
    QHash<int, QString> tableOfRoot;
    // An index's row gives the table it belongs to in tbl_name, so a walk through an index counts
    // for its table. Views and triggers have no b-tree and are left out by the rootpage condition.
    QSqlQuery roots = db.exec(QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_schema WHERE rootpage > 0"));
    while (roots.next())
        tableOfRoot.insert(roots.value(0).toInt(), roots.value(1).toString().toUpper());
    roots.finish();

    QHash<int, QString> tableOfCursor;
    QSet<QString> scanned;
    QSqlQuery program = db.exec(QStringLiteral("EXPLAIN ") + sql, values);
    while (program.next()) {
        // In EXPLAIN's rows column 1 is the opcode, 2 is P1 (the cursor) and 3 is P2 (for an open,
        // the root page). OpenRead with P1 = 0 and P2 = 5 ties cursor 0 to the table of root page
        // 5; a later Rewind with P1 = 0 reports that table. Cursors not opened this way, such as a
        // sorter's, are passed over.
        const QString opcode = program.value(1).toString();
        const int p1 = program.value(2).toInt();
        if (opcode == QLatin1String("OpenRead") || opcode == QLatin1String("ReopenIdx"))
            tableOfCursor.insert(p1, tableOfRoot.value(program.value(3).toInt()));
        else if ((opcode == QLatin1String("Rewind") || opcode == QLatin1String("Last")) && tableOfCursor.contains(p1))
            scanned.insert(tableOfCursor.value(p1));
    }
    program.finish();
    QStringList result;
    // The answer keeps the caller's order and spelling; only the comparison ignores case.
    for (const QString& table : tables)
        if (scanned.contains(table.toUpper()))
            result << table;
    return result;
}

QStringList UnindexedTables(Database& db, const QString& sql, const QVariantList& values, const QStringList& tables,
                            const QStringList& pricedOut)
{
    // Switching a method off makes it very dear, not impossible: a table with no usable index
    // still shows a sequential scan. The name is checked because it becomes part of the SQL text.
    for (const QString& kind : pricedOut)
        db.execRaw(QStringLiteral("SET enable_%1 = off").arg(CheckedIdentifier(kind)));
    const QStringList plan = PostgresPlan(db, sql, values);
    for (const QString& kind : pricedOut)
        db.execRaw(QStringLiteral("RESET enable_%1").arg(CheckedIdentifier(kind)));
    // A scan step names its table; the lines after it up to the next step
    // ("->") are its details. An index scan without an "Index Cond" walks the
    // whole index.
    static const QRegularExpression scan(QStringLiteral(R"((Seq Scan|Index Scan using \S+|Index Only Scan using \S+) on (\w+) )"));
    QSet<QString> whole;
    for (int i = 0; i < plan.size(); ++i) {
        // A line with "Index Scan using ix_a on docs d" gives the step in the first capture and
        // "docs" in the second. Bitmap scans do not match, so they are not reported.
        const QRegularExpressionMatch m = scan.match(plan[i]);
        if (!m.hasMatch())
            continue;
        bool searched = false;
        // A step with only a "Filter:" among its details reads every entry and drops rows
        // afterwards, so it does not count as searched.
        for (int j = i + 1; j < plan.size() && !plan[j].contains(QStringLiteral("->")); ++j)
            searched = searched || plan[j].contains(QStringLiteral("Index Cond:"));
        if (m.captured(1) == QLatin1String("Seq Scan") || !searched)
            whole.insert(m.captured(2).toLower());
    }
    QStringList result;
    for (const QString& table : tables)
        if (whole.contains(table.toLower()))
            result << table;
    return result;
}

QStringList GenericPlan(Database& db, const QString& sql, const QVariantList& values)
{
    // Prepared as the driver prepares it: "?" outside quoted text numbered $1, $2, ...
    QString numbered;
    int next = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
        numbered += c == QLatin1Char('?') && !quoted ? QStringLiteral("$%1").arg(++next) : QString(c);
    }
    QStringList arguments;
    // Each value is turned into a literal by filling a statement that is nothing but one "?".
    for (const QVariant& value : values)
        arguments << WithLiterals(db, QStringLiteral("?"), {value});
    // The name is fixed and lives as long as the connection, so it must be deallocated before the
    // next call can prepare it again. If this fails there is nothing to undo yet, which is why it
    // stands before the try.
    db.execRaw(QStringLiteral("PREPARE qv_generic_plan AS ") + numbered);
    QStringList lines;
    try {
        // Without this the server would plan the first executions for the actual values, and the
        // plan shown would not be the generic one.
        db.execRaw(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN EXECUTE qv_generic_plan (%1)").arg(arguments.join(QStringLiteral(", "))));
        while (q.next())
            lines << q.value(0).toString();
    } catch (...) {
        db.execRaw(QStringLiteral("RESET plan_cache_mode"));
        db.execRaw(QStringLiteral("DEALLOCATE qv_generic_plan"));
        throw;
    }
    db.execRaw(QStringLiteral("RESET plan_cache_mode"));
    db.execRaw(QStringLiteral("DEALLOCATE qv_generic_plan"));
    return lines;
}

QString QueryPlan(Database& db, const QString& sql, const QVariantList& values, PlanOf of)
{
    QString text;
    if (db.engine() == Engine::PostgreSQL) {
        // With ANALYZE the statement really runs, so one that writes changes the data.
        const QString explain = of == PlanOf::Run ? QStringLiteral("EXPLAIN (ANALYZE) ") : QStringLiteral("EXPLAIN ");
        for (const QString& line : PostgresPlan(db, sql, values, explain))
            text += QStringLiteral("  ") + line + QLatin1Char('\n');
        return text;
    }
    // Column 3 holds the step's description; the ones before it are ids.
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    while (q.next())
        text += QStringLiteral("  ") + q.value(3).toString() + QLatin1Char('\n');
    return text;
}

} // namespace qv::test
