#include "tests/support/QueryPlan.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace qv::test {

QStringList ScannedTables(Database& db, const QString& sql, const QVariantList& values, const QStringList& tables)
{
    QHash<int, QString> tableOfRoot;
    QSqlQuery roots = db.exec(QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_schema WHERE rootpage > 0"));
    while (roots.next())
        tableOfRoot.insert(roots.value(0).toInt(), roots.value(1).toString().toUpper());
    roots.finish();

    QHash<int, QString> tableOfCursor;
    QSet<QString> scanned;
    QSqlQuery program = db.exec(QStringLiteral("EXPLAIN ") + sql, values);
    while (program.next()) {
        const QString opcode = program.value(1).toString();
        const int p1 = program.value(2).toInt();
        if (opcode == QLatin1String("OpenRead") || opcode == QLatin1String("ReopenIdx"))
            tableOfCursor.insert(p1, tableOfRoot.value(program.value(3).toInt()));
        else if ((opcode == QLatin1String("Rewind") || opcode == QLatin1String("Last")) && tableOfCursor.contains(p1))
            scanned.insert(tableOfCursor.value(p1));
    }
    program.finish();
    QStringList result;
    for (const QString& table : tables)
        if (scanned.contains(table.toUpper()))
            result << table;
    return result;
}

QString QueryPlan(Database& db, const QString& sql, const QVariantList& values)
{
    QString text;
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    while (q.next())
        text += QStringLiteral("  ") + q.value(3).toString() + QLatin1Char('\n');
    return text;
}

} // namespace qv::test
