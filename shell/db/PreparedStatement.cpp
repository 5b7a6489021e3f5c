/*
 * Prepares one statement at construction and runs it repeatedly: every run overload and scalar
 * bind by position from 0, execute the same query, and throw DbError on failure.
 */
#include "shell/db/PreparedStatement.h"

#include "shell/core/Errors.h"

#include <QSqlError>

namespace qv {

namespace {

DbError errorOf(const QSqlError& e, const QString& sql)
{
    QString text = e.databaseText().trimmed();
    // Qt's text, then the statement's first 80 characters, stand in for a blank message.
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("statement failed: ") + sql.left(80);
    return DbError(text, e.nativeErrorCode());
}

} // namespace

PreparedStatement::PreparedStatement(Database& db, const QString& sql)
    : m_db(db), m_engine(db.engine()), m_sql(sql), m_query(db.connection())
{
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw errorOf(m_query.lastError(), sql);
}

PreparedStatement& PreparedStatement::bind(int position, const QVariant& value)
{
    m_query.bindValue(position, StoredForm(value, m_engine));
    return *this;
}

QSqlQuery& PreparedStatement::run()
{
    m_db.beforeOwnStatement(m_sql);
    if (!m_query.exec())
        throw errorOf(m_query.lastError(), m_sql);
    // The caller gets the member query itself, so the next run replaces rows not yet read.
    return m_query;
}

QSqlQuery& PreparedStatement::run(std::initializer_list<QVariant> values)
{
    int i = 0;
    for (const QVariant& v : values)
        bind(i++, v);
    return run();
}

QSqlQuery& PreparedStatement::run(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values[i]);
    return run();
}

QVariant PreparedStatement::scalar(const QVariantList& values)
{
    QSqlQuery& q = run(values);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    // The value is copied out first, since finish drops the result; without a row it stays an
    // invalid QVariant.
    q.finish();
    return v;
}

} // namespace qv
