#include "shell/db/SqliteStatement.h"

#include "shell/core/DateTexts.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace qv {

namespace {

DbError sqliteFailure(sqlite3* connection, int code)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(connection)), QString::number(code));
}

// A text bound as the UTF-8 the database holds: SQLite's own conversion from
// UTF-16 goes a character at a time through its general translation (some
// 1,300 instructions a short text). A text with a surrogate is left to SQLite,
// so that a lone one is stored as before.
int bindSqliteText(sqlite3_stmt* statement, int position, const QString& text)
{
    const qsizetype n = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    char small[512];
    std::unique_ptr<char[]> large;
    char* utf8 = small;
    if (n * 3 > qsizetype(sizeof small)) {
        large = std::make_unique<char[]>(size_t(n) * 3);
        utf8 = large.get();
    }
    char* p = utf8;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return sqlite3_bind_text16(statement, position, text.utf16(), int(n * qsizetype(sizeof(QChar))),
                                       SQLITE_TRANSIENT);
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    return sqlite3_bind_text(statement, position, utf8, int(p - utf8), SQLITE_TRANSIENT);
}

// A value as Qt's SQLite driver binds it (after StoredForm, as exec binds it).
int bindSqlite(sqlite3_stmt* statement, int position, const QVariant& v)
{
    if (BoundAsNull(v))
        return sqlite3_bind_null(statement, position);
    const void* data = v.constData();
    switch (v.typeId()) {
    case QMetaType::QString:
        return bindSqliteText(statement, position, *static_cast<const QString*>(data));
    case QMetaType::QByteArray: {
        const QByteArray* bytes = static_cast<const QByteArray*>(data);
        return sqlite3_bind_blob(statement, position, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
        return sqlite3_bind_int(statement, position, *static_cast<const int*>(data));
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, position, *static_cast<const bool*>(data) ? 1 : 0);
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, *static_cast<const double*>(data));
    case QMetaType::UInt:
        return sqlite3_bind_int64(statement, position, *static_cast<const uint*>(data));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, position, *static_cast<const qlonglong*>(data));
    case QMetaType::QDateTime:
        return bindSqliteText(statement, position, static_cast<const QDateTime*>(data)->toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindSqliteText(statement, position,
                              static_cast<const QTime*>(data)->toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindSqliteText(statement, position, v.toString());
    }
}

// A value as exec stores it on SQLite (StoredForm, then bound as above):
// flags as 0/1, days and date-times as their texts written straight into the
// statement (digits and separators, so these bytes are the UTF-8 that
// bindSqliteText writes of StoredForm's text); the others, some 165 values a
// save, bound as they are, not copied.
int bindStored(sqlite3_stmt* statement, int position, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        if (!v.isNull())
            return sqlite3_bind_int(statement, position, *static_cast<const bool*>(v.constData()) ? 1 : 0);
        break;
    case QMetaType::QDate:
        if (!v.isNull()) {
            char text[10];
            if (const char* end = WriteDayDigits(text, *static_cast<const QDate*>(v.constData()), '-'))
                return sqlite3_bind_text(statement, position, text, int(end - text), SQLITE_TRANSIENT);
        }
        return bindSqlite(statement, position, StoredForm(v, Engine::SQLite));
    case QMetaType::QDateTime:
        if (!v.isNull()) {
            const QDateTime* when = static_cast<const QDateTime*>(v.constData());
            const QTime time = when->time();
            char text[23];
            char* end = time.isValid() ? WriteDayDigits(text, when->date(), '-') : nullptr;
            if (end) {
                *end++ = ' ';
                end = WriteTimeDigits(end, time, ':', '.');
                return sqlite3_bind_text(statement, position, text, int(end - text), SQLITE_TRANSIENT);
            }
        }
        return bindSqlite(statement, position, StoredForm(v, Engine::SQLite));
    default:
        break;
    }
    return bindSqlite(statement, position, v);
}

std::shared_ptr<sqlite3_stmt> prepareSqlite(sqlite3* connection, const QString& sql)
{
    sqlite3_stmt* made = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(connection, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &made, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(made);
        throw sqliteFailure(connection, rc);
    }
    if (!made)
        throw DbError(QStringLiteral("No statement in: ") + sql.left(80));
    return std::shared_ptr<sqlite3_stmt>(made, [](sqlite3_stmt* s) { sqlite3_finalize(s); });
}

} // namespace

SqliteStatement::SqliteStatement(Database& db, const QString& sql, const QVariantList& values)
{
    sqlite3* connection = db.sqliteHandle();
    // The kept one when no reader holds it (the connection's copy and this
    // one), else one of this run's own.
    std::shared_ptr<sqlite3_stmt> keptOne = db.ownStatement(sql).sqlite;
    const bool kept = keptOne && keptOne.use_count() == 2;
    db.beforeOwnStatement(sql, !kept);
    if (kept) {
        m_statement = std::move(keptOne);
    } else {
        m_statement = prepareSqlite(connection, sql);
        Database::OwnStatement& own = db.ownStatement(sql);
        if (!own.sqlite)
            own.sqlite = m_statement;
    }
    sqlite3_stmt* s = m_statement.get();
    int rc = SQLITE_OK;
    if (sqlite3_bind_parameter_count(s) != values.size())
        throw DbError(QStringLiteral("Parameter count mismatch: %1 values for %2")
                          .arg(values.size())
                          .arg(sqlite3_bind_parameter_count(s)));
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i)
        rc = bindStored(s, i + 1, values[i]);
    if (rc != SQLITE_OK) {
        const DbError error = sqliteFailure(connection, rc);
        sqlite3_reset(s);
        throw error;
    }
    try {
        step();
    } catch (...) {
        // A statement that failed is not kept: the schema may have changed under it.
        if (db.ownStatement(sql).sqlite == m_statement)
            db.forgetOwnStatement(sql);
        throw;
    }
}

SqliteStatement::~SqliteStatement()
{
    // Its values are left bound: every run binds all of them again (the
    // texts are SQLite's own copies).
    if (m_statement)
        sqlite3_reset(m_statement.get());
}

bool SqliteStatement::step()
{
    sqlite3_stmt* s = m_statement.get();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        m_row = true;
        return true;
    }
    m_row = false;
    if (rc == SQLITE_DONE) {
        m_changes = sqlite3_changes64(sqlite3_db_handle(s));
        return false;
    }
    sqlite3* connection = sqlite3_db_handle(s);
    // The statement's own code, as Qt's driver reports it.
    const int code = sqlite3_reset(s);
    throw sqliteFailure(connection, code != SQLITE_OK ? code : rc);
}

} // namespace qv
