/*
 * Reads a company's database into sorted text and compares two such readings. EveryRow asks the
 * engine's catalogue for the tables and turns their rows into "field=value|..." lines; RowsChanged
 * takes the two maps and needs no database. A test reads once before its work and once after, then
 * expects an empty list.
 */
#include "tests/support/EveryRow.h"

#include "shell/db/Database.h"
#include "shell/schema/SchemaRecord.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qv::test {

EveryRowOfTheCompany EveryRow(Database& db)
{
    const QString tables = db.engine() == Engine::SQLite
                               ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%'")
                               : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    QStringList names;
    for (QSqlQuery q = db.exec(tables); q.next();)
        names << q.value(0).toString();
    EveryRowOfTheCompany rows;
    for (const QString& table : names) {
        if (table.compare(SchemaRecord::Table, Qt::CaseInsensitive) == 0)
            continue;
        // The entry is made even for an empty table, so a table that lost its rows is not reported
        // as gone. Upper-case table names and lower-case field names keep the engines' spelling
        // out of the comparison.
        QStringList& texts = rows[table.toUpper()];
        for (QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(table)); q.next();) {
            QStringList values;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                values << record.fieldName(i).toLower() + QLatin1Char('=')
                              + (record.isNull(i) ? QStringLiteral("NULL") : record.value(i).toString());
            texts << values.join(QLatin1Char('|'));
        }
        // The SELECT has no ORDER BY, so row order is settled here.
        texts.sort();
    }
    return rows;
}

QStringList RowsChanged(const EveryRowOfTheCompany& before, const EveryRowOfTheCompany& after)
{
    QStringList changed;
    for (const auto& [table, rows] : before) {
        const auto now = after.find(table);
        if (now == after.end()) {
            changed << table + QStringLiteral(" gone");
            continue;
        }
        // The count shows a lost duplicate: {a, a} then {a} passes both contains() loops, yet
        // gives "2 rows, then 1".
        if (now->second.size() != rows.size())
            changed << QStringLiteral("%1: %2 rows, then %3").arg(table).arg(rows.size()).arg(now->second.size());
        for (const QString& row : rows)
            if (!now->second.contains(row))
                changed << table + QStringLiteral(" before: ") + row;
        for (const QString& row : now->second)
            if (!rows.contains(row))
                changed << table + QStringLiteral(" after:  ") + row;
    }
    for (const auto& [table, rows] : after)
        if (!before.count(table))
            changed << table + QStringLiteral(" new");
    return changed;
}

} // namespace qv::test
