#include "shell/db/SqliteExtensions.h"

#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/GreekText.h"
#include "shell/db/SchemaFunctions.h"

#include <QSqlDriver>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace qv {

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return data ? QString::fromUtf8(data, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// What CompareGreekCI answers for two texts of ASCII alone: its folding
// lowers A to Z and nothing else, no ASCII character has an accent, so it is
// the order of the lowered bytes, the shorter first where one begins the
// other. An index of codes (a material's, a customer's) compares so on
// every lookup; the general way makes two texts and folds and decomposes them.
// Nothing when either text has another character.
std::optional<int> compareAsciiCI(const unsigned char* a, int lenA, const unsigned char* b, int lenB)
{
    const auto lowered = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    int order = 0;
    const int common = std::min(lenA, lenB);
    for (int i = 0; i < common; ++i) {
        if ((a[i] | b[i]) >= 0x80)
            return std::nullopt;
        if (order == 0)
            order = lowered(a[i]) - lowered(b[i]);
    }
    for (int i = common; i < lenA; ++i)
        if (a[i] >= 0x80)
            return std::nullopt;
    for (int i = common; i < lenB; ++i)
        if (b[i] >= 0x80)
            return std::nullopt;
    if (order == 0)
        order = lenA - lenB;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The collation keys of the texts the collation met last: a grouping or a
// sort by a description (a report's rows per item) compares the same few
// texts over and over, where the general way makes, folds and decomposes both
// texts each time. One per connection, which compares on one thread at a time.
class GreekKeyCache {
public:
    GreekCollationKey keyOf(const void* bytes, int length)
    {
        for (int i = 0; i < m_filled; ++i) {
            const Entry& e = m_entries[size_t(i)];
            if (e.bytes.size() == length && std::memcmp(e.bytes.constData(), bytes, size_t(length)) == 0)
                return e.key;
        }
        Entry& e = m_entries[size_t(m_next)];
        m_next = (m_next + 1) % kEntries;
        m_filled = std::max(m_filled, m_next == 0 ? kEntries : m_next);
        e.bytes = QByteArray(static_cast<const char*>(bytes), length);
        e.key = GreekCollationKeyOf(QString::fromUtf8(e.bytes));
        return e.key;
    }

    static void destroy(void* cache) { delete static_cast<GreekKeyCache*>(cache); }

private:
    static constexpr int kEntries = 8;
    struct Entry {
        QByteArray bytes;
        GreekCollationKey key;
    };
    std::array<Entry, kEntries> m_entries;
    int m_next = 0;
    int m_filled = 0;
};

int greekCollation(void* cache, int lenA, const void* a, int lenB, const void* b)
{
    if (const std::optional<int> ascii = compareAsciiCI(static_cast<const unsigned char*>(a), lenA,
                                                        static_cast<const unsigned char*>(b), lenB))
        return *ascii;
    // The same bytes are the same text: a grouping compares each row's text
    // with its own group's.
    if (lenA == lenB && std::memcmp(a, b, size_t(lenA)) == 0)
        return 0;
    auto* keys = static_cast<GreekKeyCache*>(cache);
    return CompareGreekCI(keys->keyOf(a, lenA), keys->keyOf(b, lenB));
}

// like(pattern, text [, escape]) as SQLite calls it for "text LIKE pattern".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The connection's own limit on pattern length, as SQLite's LIKE keeps it.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    QChar escape;
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    try {
        sqlite3_result_int(ctx, LikeGreekCI(textArg(argv[0]), textArg(argv[1]), escape) ? 1 : 0);
    } catch (const Error&) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    }
}

template <QString (*Transform)(const QString&)>
void textFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, Transform(textArg(argv[0])));
}

QString upperOf(const QString& s) { return s.toUpper(); }
QString lowerOf(const QString& s) { return s.toLower(); }

void roundFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, RoundValue(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

} // namespace

void CheckSqliteRegistration(int rc, const char* what)
{
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("SQLite: cannot register %1").arg(QLatin1String(what)));
}

void RegisterSqliteExtensions(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("Not an SQLite connection"));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    if (!h)
        throw DbError(QStringLiteral("SQLite connection is not open"));

    constexpr int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    auto keys = std::make_unique<GreekKeyCache>();
    // SQLite deletes the cache with the connection or the collation's next
    // registration, and only when this one succeeded.
    CheckSqliteRegistration(
        sqlite3_create_collation_v2(h, "GREEK_CI_AS", SQLITE_UTF8, keys.get(), greekCollation, GreekKeyCache::destroy),
        "GREEK_CI_AS");
    keys.release();
    CheckSqliteRegistration(sqlite3_create_function(h, "like", 2, det, nullptr, likeFunction, nullptr, nullptr), "like");
    CheckSqliteRegistration(sqlite3_create_function(h, "like", 3, det, nullptr, likeFunction, nullptr, nullptr), "like");
    CheckSqliteRegistration(sqlite3_create_function(h, "upper", 1, det, nullptr, textFunction<upperOf>, nullptr, nullptr), "upper");
    CheckSqliteRegistration(sqlite3_create_function(h, "lower", 1, det, nullptr, textFunction<lowerOf>, nullptr, nullptr), "lower");
    CheckSqliteRegistration(sqlite3_create_function(h, "qv_fold", 1, det, nullptr, textFunction<FoldGreekCase>, nullptr, nullptr),
          "qv_fold");
    CheckSqliteRegistration(sqlite3_create_function(h, "qv_search", 1, det, nullptr, textFunction<GreekSearchKey>, nullptr, nullptr),
          "qv_search");
    CheckSqliteRegistration(sqlite3_create_function(h, "qv_round", 2, det, nullptr, roundFunction, nullptr, nullptr), "qv_round");
    RegisterSchemaFunctions(h);
}

void ReleaseSqliteExtensions(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
        ReleaseSchemaFunctions(h);
}

} // namespace qv

namespace qv {

int RunSqliteBatch(QSqlDatabase& db, const QString& sql)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("Not an SQLite connection"));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    const char* end = next + text.size();
    int changes = 0;
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, next, int(end - next), &statement, &tail) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(h)), QString::number(sqlite3_extended_errcode(h)));
        next = tail;
        if (!statement) // blanks or a comment after the last statement
            continue;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const DbError error(QString::fromUtf8(sqlite3_errmsg(h)), QString::number(sqlite3_extended_errcode(h)));
            sqlite3_finalize(statement);
            throw error;
        }
        changes = sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes(h);
        sqlite3_finalize(statement);
    }
    return changes;
}

} // namespace qv
