#include "shell/db/TemporaryRows.h"

#include "shell/db/Database.h"

#include <QSqlField>
#include <QSqlRecord>
#include <atomic>

namespace qv {

namespace {
std::atomic<quint64> g_nextTable{1};
}

TemporaryRows::TemporaryRows(Database& db, const QString& select, const QVariantList& values)
    : m_db(db), m_name(QStringLiteral("qv_rows_%1").arg(g_nextTable++))
{
    const QString typeName = db.dialect().typeNameOfId();
    if (typeName.isEmpty()) {
        // SQLite's columns take the query's values as they are, whatever their type.
        db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 AS %2").arg(m_name, select), values);
        return;
    }
    // Otherwise the table is made with the query's own column types, then
    // filled; a fill that fails takes its empty table with it.
    createLikeTheQuery(select, values, typeName);
    try {
        db.exec(QStringLiteral("INSERT INTO %1 %2").arg(m_name, select), values);
    } catch (...) {
        drop();
        throw;
    }
}

void TemporaryRows::createLikeTheQuery(const QString& select, const QVariantList& values, const QString& typeName)
{
    QSqlQuery shape = m_db.exec(QStringLiteral("SELECT * FROM (%1) k LIMIT 0").arg(select), values);
    const QSqlRecord record = shape.record();
    shape.finish();
    QStringList typeNames;
    QVariantList typeIds;
    for (int i = 0; i < record.count(); ++i) {
        typeNames << typeName;
        typeIds << record.field(i).typeID();
    }
    QSqlQuery types = m_db.exec(QStringLiteral("SELECT %1").arg(typeNames.join(QStringLiteral(", "))), typeIds);
    QStringList columns;
    if (types.next())
        for (int i = 0; i < record.count(); ++i)
            columns << CheckedIdentifier(record.fieldName(i)) + QLatin1Char(' ') + types.value(i).toString();
    types.finish();
    m_db.execRaw(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(m_name, columns.join(QStringLiteral(", "))));
}

TemporaryRows::~TemporaryRows() { drop(); }

void TemporaryRows::drop() noexcept
{
    try {
        m_db.execRaw(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_db.dialect().temporaryTable(m_name)));
    } catch (...) {
        // The connection is gone, and its temporary tables with it.
    }
}

} // namespace qv
