/*
 * Builds the SQL functions that views and queries call, once for each engine. Table-reading
 * functions come from a list of SELECT builders, classification functions from ordered rule lists;
 * both lists feed the CREATE FUNCTION texts for PostgreSQL and the callbacks registered on an
 * SQLite connection, so a change to a rule or SELECT reaches both engines. On SQLite each
 * connection has its own holders of prepared statements, tracked in a map under a mutex: register
 * after opening, release before closing. The last part composes query text for VAT rates and
 * per-document VAT sums, with the values to bind worked out to match.
 */
#include "shell/db/SchemaFunctions.h"

#include "shell/core/Errors.h"
#include "shell/db/Dialect.h"
#include "shell/db/SqliteExtensions.h"

#include <QMutex>
#include <QRegularExpression>
#include <sqlite3.h>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Functions that read tables: one SELECT each.

struct Parameter {
    // Name and type go only into the PostgreSQL signature; SQLite registration uses just the
    // number of parameters.
    const char* name;
    const char* pgType;
};

// The order of the parameters is the numbering of the SELECT: the first is ?1, the second ?2, so
// reordering them means renumbering the text.
struct SelectFunction {
    const char* name;
    std::vector<Parameter> parameters;
    const char* pgReturns;
    QString (*select)(const Dialect&);
};

// A missing end date means the row is still in force.
QString endDay(const Dialect& d) { return d.dateOnly(QStringLiteral("COALESCE(EndDate, '2100-12-31')")); }

// The VAT row of a category in force on a day: the one with the earliest end
// date that is not before that day.
QString vatRowSelect(const Dialect& d, const QString& normal, const QString& low)
{
    // The CASE asks for the reduced rate first, hence low before normal in the arguments. A Low
    // that is null or other than 1 gives the normal column. The end day itself still counts: with
    // rows ending on 2015-05-31, 2016-05-31 and never, the day 2015-05-31 takes the first,
    // 2015-06-01 the second and 2020-01-01 the open one, read as 2100-12-31.
    return QStringLiteral("SELECT CASE WHEN ?3 = 1 THEN %1 ELSE %2 END FROM VAT "
                          "WHERE VatID = ?1 AND %3 >= %4 ORDER BY %3 LIMIT 1")
        .arg(low, normal, endDay(d), d.dateOnly(QStringLiteral("?2")));
}

QString vatPercentSelect(const Dialect& d)
{
    return vatRowSelect(d, QStringLiteral("VatPercent"), QStringLiteral("VatLowPercent"));
}

QString vatAcnEsExSelect(const Dialect& d)
{
    return vatRowSelect(d, QStringLiteral("ACNESEX"), QStringLiteral("ACNESEXLOW"));
}

// Category 8 ("without VAT") for entries outside VAT; otherwise the myDATA
// category of the rate, looked up among the rows of the taxed categories.
QString vatMyDataSelect(const Dialect& d)
{
    // Low (?4) picks both the column the rate is compared with and the column returned, so the two
    // CASEs must change together. The rate is matched by plain equality, and when no row in force
    // carries it the inner SELECT yields null. A null IsVAT is not 0 and goes to the lookup.
    return QStringLiteral("SELECT CASE WHEN ?1 = 0 THEN 8 ELSE ("
                          "SELECT CASE WHEN ?4 = 1 THEN MyData_LowPerc_VatId ELSE MyData_VatId END FROM VAT "
                          "WHERE VatID <> 4 AND (CASE WHEN ?4 = 1 THEN VatLowPercent ELSE VatPercent END) = ?2 "
                          "AND %1 >= %2 ORDER BY %1 LIMIT 1) END")
        .arg(endDay(d), d.dateOnly(QStringLiteral("?3")));
}

// The transmission state of a staging header: 4 cancelled, 3 cancellation to
// send, 1 to send, 0 sent, 2 no such header. Blank marks count as missing.
QString checkMyDataInfoSelect(const Dialect&)
{
    // The order of the WHENs decides: the three cancel cases come first, so a header with the
    // cancel flag and no mark is 4, not 1. Flag 1 with a mark but no cancellation mark is 3. The
    // inner CASE never yields null, so the outer COALESCE gives 2 only when no row has the key.
    return QStringLiteral(
        "SELECT COALESCE((SELECT CASE "
        "WHEN COALESCE(MyData_DHIsCancel, 0) = 1 AND RTRIM(COALESCE(MyData_DHMark, '')) = '' THEN 4 "
        "WHEN COALESCE(MyData_DHIsCancel, 0) = 1 AND RTRIM(COALESCE(MyData_DHCanceledMark, '')) <> '' THEN 4 "
        "WHEN COALESCE(MyData_DHIsCancel, 0) = 1 THEN 3 "
        "WHEN RTRIM(COALESCE(MyData_DHMark, '')) = '' THEN 1 "
        "ELSE 0 END FROM MyData_DocHeader WHERE MyData_DHID = ?1), 2)");
}

const std::vector<SelectFunction>& selectFunctions()
{
    // Built on first use and never changed afterwards; RegisterSchemaFunctions pairs its SELECT
    // texts with these entries by index.
    static const std::vector<SelectFunction> functions = {
        {"VatPercent", {{"VatID", "integer"}, {"MDate", "timestamp"}, {"Low", "integer"}}, "double precision",
         vatPercentSelect},
        {"VatAcnEsEx", {{"VatID", "integer"}, {"MDate", "timestamp"}, {"Low", "integer"}}, "varchar",
         vatAcnEsExSelect},
        {"VatMyData",
         {{"IsVAT", "integer"}, {"VatPerc", "double precision"}, {"MDate", "timestamp"}, {"Low", "integer"}},
         "integer", vatMyDataSelect},
        {"fnCheckmyDataInfo", {{"vmyData_DocHeader", "integer"}}, "smallint", checkMyDataInfoSelect},
    };
    return functions;
}

// PostgreSQL numbers its parameters $1, $2...
QString withDollarParameters(QString sql)
{
    // Needs a digit after the question mark, so ?3 becomes $3 while a bare ? would stay as it is;
    // the SELECTs above must number their parameters.
    static const QRegularExpression numbered(QStringLiteral("\\?(\\d+)"));
    return sql.replace(numbered, QStringLiteral("$\\1"));
}

// ---------------------------------------------------------------------------
// Classification rule tables. An empty list accepts any value.

using Values = std::vector<int>;

// A rule applies when both lists accept their argument; addCondition and matches read the lists
// the same way for the two engines.
struct CategoryRule {
    Values invoiceTypes;
    Values mtrlAcn;
    int result;
};

const std::vector<CategoryRule>& categoryRules()
{
    // First match wins, so order is part of the rules: invoice type 4 with MtrlAcnID 101 stops at
    // the first row and gives 1007, though the row for 101 alone would give 1001. Put a narrower
    // rule above the broader one it refines.
    static const std::vector<CategoryRule> rules = {
        {{4, 24}, {}, 1007},        {{15, 16}, {}, 1006},     {{18}, {}, 1005},
        {{19}, {}, 1095},           {{21, 23}, {995}, 1095},  {{7, 8, 9}, {995}, 1095},
        {{13, 14}, {995}, 1095},    {{}, {101, 102}, 1001},   {{}, {103}, 1002},
        {{}, {104}, 1004},          {{}, {201}, 1003},        {{}, {901}, 1005},
        {{}, {995}, 1095},
    };
    return rules;
}

// Four lists that must all accept their argument, numbered 1 to 4 in typeFunctionText in the order
// of the fields.
struct TypeRule {
    Values categories;
    Values invoiceTypes;
    Values custAcn;
    Values exemption;
    int result;
};

const std::vector<TypeRule>& typeRules()
{
    // Narrow rows stand above the broad ones they refine. For category 1001 and invoice type 13,
    // CustAcn 1103 gives 1561005 and 1104 gives 1561006, whatever the exemption; with another
    // CustAcn, exemption 1 gives 1561002 and the rest fall to 1561001. Moving the broad row up
    // would hide the others.
    static const std::vector<TypeRule> rules = {
        {{1001, 1002, 1003}, {13, 14}, {1103}, {}, 1561005},
        {{1004}, {13, 14}, {1103}, {}, 1880003},
        {{1007}, {13, 14}, {1103}, {}, 1881003},
        {{1007}, {19}, {}, {}, 1881001},
        {{1001, 1002, 1003}, {13, 14}, {1104}, {}, 1561006},
        {{1004}, {13, 14}, {1104}, {}, 1880004},
        {{1007}, {13, 14}, {1104}, {}, 1881004},
        {{1001, 1002}, {1, 6, 13, 14}, {}, {1}, 1561002},
        {{1001, 1002}, {20, 22}, {}, {1}, 1561004},
        {{1001, 1002, 1003}, {1, 6, 7, 10, 13, 14, 17}, {}, {}, 1561001},
        {{1001, 1002, 1003}, {20, 21, 22, 23}, {}, {}, 1561003},
        {{1001, 1002, 1003}, {2, 8}, {}, {}, 1561005},
        {{1001, 1002, 1003}, {3, 9}, {}, {}, 1561006},
        {{1003}, {5}, {1103}, {}, 1561005},
        {{1003}, {5}, {1104}, {}, 1561006},
        {{1003}, {5}, {}, {}, 1561001},
        {{1003}, {21}, {1103}, {}, 1561005},
        {{1003}, {21}, {1104}, {}, 1561006},
        {{1004}, {1, 6, 13, 14}, {}, {}, 1880001},
        {{1004}, {20, 22, 23}, {}, {}, 1880002},
        {{1004}, {2}, {}, {}, 1880003},
        {{1004}, {3}, {}, {}, 1880004},
        {{1005}, {1, 2, 3, 7, 8, 9, 12, 14, 17, 18, 20, 21, 22}, {}, {}, 1562000},
        {{1006}, {15, 16}, {}, {}, 1595000},
        {{1007}, {4, 24}, {1103}, {}, 1881003},
        {{1007}, {4, 24}, {1104}, {}, 1881004},
        {{1007}, {4}, {}, {}, 1881001},
        {{1007}, {24}, {}, {}, 1881002},
    };
    return rules;
}

bool matches(const Values& accepted, const QVariant& value)
{
    // Comes before the null test so that a null argument still passes a list that accepts
    // anything.
    if (accepted.empty())
        return true;
    // Agrees with PostgreSQL, where NULL IN (...) is not true and the CASE goes on to its next
    // WHEN.
    if (value.isNull())
        return false;
    // A value that does not convert to a number leaves ok false and matches no list, instead of
    // being taken for 0.
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok && std::find(accepted.begin(), accepted.end(), v) != accepted.end();
}

// "$n IN (a, b)", or nothing when any value is accepted.
void addCondition(QStringList& conditions, const Values& accepted, int parameter)
{
    // No condition at all, rather than one that tests for null, keeps a null argument acceptable
    // on PostgreSQL as matches does here.
    if (accepted.empty())
        return;
    QStringList list;
    for (int v : accepted)
        list << QString::number(v);
    // The list {13, 14} for parameter 2 becomes "$2 IN (13, 14)".
    conditions << QStringLiteral("$%1 IN (%2)").arg(parameter).arg(list.join(QStringLiteral(", ")));
}

QString whenClause(const QStringList& conditions, int result)
{
    // The rule for category 1007 and invoice type 19 becomes "WHEN $1 IN (1007) AND $2 IN (19)
    // THEN 1881001 ". The closing space separates it from the next WHEN or the ELSE; TRUE keeps
    // the text valid for a rule without conditions.
    return QStringLiteral("WHEN %1 THEN %2 ")
        .arg(conditions.isEmpty() ? QStringLiteral("TRUE") : conditions.join(QStringLiteral(" AND ")))
        .arg(result);
}

QString categoryFunctionText()
{
    // One WHEN per rule in table order: a CASE takes its first true branch, just as the loop in
    // MyDataCharsCategory returns at the first match.
    QString cases;
    for (const CategoryRule& r : categoryRules()) {
        QStringList c;
        // The numbers 1 and 2 are the positions of the arguments in the signature below and must
        // follow it.
        addCondition(c, r.invoiceTypes, 1);
        addCondition(c, r.mtrlAcn, 2);
        cases += whenClause(c, r.result);
    }
    return QStringLiteral("CREATE OR REPLACE FUNCTION fnGetmyDataCharsCategory(invoiceTypeID integer, MtrlAcnID integer) "
                          "RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE %1ELSE NULL END $$")
        .arg(cases);
}

// The creation script's function takes four arguments; the upgraded one adds the
// item's accounting category as a fifth, which no rule refines by yet.
QString typeFunctionText(int arity)
{
    QString cases;
    for (const TypeRule& r : typeRules()) {
        QStringList c;
        addCondition(c, r.categories, 1);
        addCondition(c, r.invoiceTypes, 2);
        addCondition(c, r.custAcn, 3);
        addCondition(c, r.exemption, 4);
        cases += whenClause(c, r.result);
    }
    // PostgreSQL tells functions apart by their argument types, so the five-argument text does not
    // replace a function of four arguments. Both share the same CASE, which never mentions $5. An
    // arity other than 5 yields the four-argument form; SchemaFunctionStatement lets only 4 and 5
    // through.
    return QStringLiteral("CREATE OR REPLACE FUNCTION fnGetmyDataCharsType(CharsCategoryID integer, invoiceTypeID integer, "
                          "CustAcn integer, exemption integer%1) "
                          "RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE %2ELSE NULL END $$")
        .arg(arity == 5 ? QStringLiteral(", MtrlAcnID integer") : QString(), cases);
}

// PL/pgSQL so that a constant argument is never cast while the query is planned;
// the pattern is matched byte for byte, as regular expressions refuse the Greek
// collation of the columns.
QString tryConvertIntText()
{
    // The digits go through numeric because a direct cast to integer raises an error when out of
    // range, where this function must answer null: '2147483648' passes the pattern and is stopped
    // by the range test. TryConvertIntValue is the SQLite counterpart, and the two must accept the
    // same texts.
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION TryConvertInt(v text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$ "
        "DECLARE t text := btrim(v); n numeric; "
        "BEGIN "
        "IF t IS NULL OR (t COLLATE \"C\") !~ '^[+-]?[0-9]+$' THEN RETURN NULL; END IF; "
        "n := t::numeric; "
        "IF n < -2147483648 OR n > 2147483647 THEN RETURN NULL; END IF; "
        "RETURN n::integer; "
        "END $$");
}

// ---------------------------------------------------------------------------
// SQLite side.

QVariant argValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    // Text and blobs both come here and are read as UTF-8. The text is asked for first, since that
    // call may convert the value, and the byte count must be that of the converted form.
    default: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(data, sqlite3_value_bytes(v));
    }
    }
}

// Fits only functions that answer a whole number or null, as the three rule and conversion
// callbacks do.
void resultOf(sqlite3_context* ctx, const QVariant& v)
{
    if (v.isNull())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, v.toLongLong());
}

// The prepared SELECT of one function on one connection, kept between calls:
// preparing it anew for every row cost more than running it. The statements
// of a connection are let go by ReleaseSchemaFunctions before it closes (an
// SQLite connection does not close while it has statements), and the holder
// is deleted with the function when the connection closes.
struct KeptSelect {
    // Points into the static list of RegisterSchemaFunctions; the holder does not own the text.
    const QByteArray* sql;
    // The key under which g_kept lists this holder, needed by forgetKept, which is handed nothing
    // but the holder.
    sqlite3* connection;
    // Null until the first call and again after ReleaseSchemaFunctions; selectFunction prepares it
    // when it finds null.
    sqlite3_stmt* stmt = nullptr;
};

// Guards the map, which all connections share. selectFunction gets its holder from SQLite and
// never takes this lock.
QMutex g_keptMutex;
// One entry per table-reading function under each connection, hence a multimap.
std::unordered_multimap<sqlite3*, KeptSelect*> g_kept;

// The destructor callback given to SQLite, which runs it when the function is replaced, its
// registration fails or the connection closes. Finalizing a null statement does nothing, so it
// also works after ReleaseSchemaFunctions has emptied the holder.
void forgetKept(void* p)
{
    auto* kept = static_cast<KeptSelect*>(p);
    sqlite3_finalize(kept->stmt);
    QMutexLocker lock(&g_keptMutex);
    auto [from, to] = g_kept.equal_range(kept->connection);
    for (auto it = from; it != to; ++it) {
        // The other functions of the connection share the key, so the holder is told by its
        // address. Erasing ends the use of the iterator, hence the break.
        if (it->second == kept) {
            g_kept.erase(it);
            break;
        }
    }
    delete kept;
}

// Runs the function's SELECT on the connection that called it. A call made
// while the kept statement is running (none of these SELECTs calls a
// function) gets a statement of its own.
void selectFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* kept = static_cast<KeptSelect*>(sqlite3_user_data(ctx));
    sqlite3* h = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = kept->stmt;
    // Busy means stepped and not yet reset: an outer call is still on the kept statement, and
    // binding to it would fail.
    const bool own = stmt && sqlite3_stmt_busy(stmt);
    if (!stmt || own) {
        stmt = nullptr;
        if (sqlite3_prepare_v2(h, kept->sql->constData(), int(kept->sql->size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
            sqlite3_finalize(stmt);
            return;
        }
        // A statement made for a nested call is not stored: it would displace the one in use,
        // which nobody would then finalize.
        if (!own)
            kept->stmt = stmt;
    }
    // Positions to bind start at 1, so argv[0] is ?1. A reset keeps old bindings, but each call
    // overwrites every one of them, as the registered argument count equals the SELECT's
    // parameters.
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(stmt, i + 1, argv[i]);
    // One step is enough, as each SELECT gives at most one row. No row, such as a VAT category
    // with nothing in force on the day, becomes null.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
    // Comes after the result is handed over, because the column's value lasts only while the
    // statement stands on its row. The reset also makes the kept statement ready for the next
    // binding.
    if (own)
        sqlite3_finalize(stmt);
    else
        sqlite3_reset(stmt);
}

void categoryFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultOf(ctx, MyDataCharsCategory(argValue(argv[0]), argValue(argv[1])));
}

void typeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // One callback serves both registered arities, and argc tells which was called.
    resultOf(ctx, MyDataCharsType(argValue(argv[0]), argValue(argv[1]), argValue(argv[2]), argValue(argv[3]),
                                  argc > 4 ? argValue(argv[4]) : QVariant()));
}

void tryConvertIntFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultOf(ctx, TryConvertIntValue(argValue(argv[0])));
}

} // namespace

QVariant MyDataCharsCategory(const QVariant& invoiceTypeId, const QVariant& mtrlAcnId)
{
    // Walks the table in the order in which categoryFunctionText writes its WHENs, so both engines
    // stop at the same rule.
    for (const CategoryRule& r : categoryRules())
        if (matches(r.invoiceTypes, invoiceTypeId) && matches(r.mtrlAcn, mtrlAcnId))
            return r.result;
    return {};
}

QVariant MyDataCharsType(const QVariant& charsCategoryId, const QVariant& invoiceTypeId, const QVariant& custAcn,
                         const QVariant& exemption, const QVariant& /*mtrlAcnId*/)
{
    for (const TypeRule& r : typeRules())
        if (matches(r.categories, charsCategoryId) && matches(r.invoiceTypes, invoiceTypeId)
            && matches(r.custAcn, custAcn) && matches(r.exemption, exemption))
            return r.result;
    return {};
}

QVariant TryConvertIntValue(const QVariant& value)
{
    if (value.isNull())
        return {};
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    QString t = value.toString();
    // Strips spaces alone, as btrim does on PostgreSQL; trimmed() would also take tabs, and a text
    // such as a tab before 12 would then convert here and be null there.
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    if (!whole.match(t).hasMatch())
        return {};
    const bool negative = t.startsWith(QLatin1Char('-'));
    // The pattern has ensured at least one digit, so the text is not empty and a first character
    // that is no digit is the sign.
    QString digits = t.mid(t.front().isDigit() ? 0 : 1);
    // Leading zeros must not count towards the length tested next: "+00000000012" is 12. The last
    // digit stays, so "000" becomes "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // More than ten significant digits cannot fit 4 bytes, and ten always fit a qlonglong, so the
    // conversion below cannot overflow.
    if (digits.size() > 10)
        return {};
    const qlonglong n = (negative ? -1 : 1) * digits.toLongLong();
    // The sign is applied before the test because the range is uneven: "-2147483648" converts,
    // "2147483648" gives null.
    if (n < -2147483648LL || n > 2147483647LL)
        return {};
    return int(n);
}

QStringList SchemaFunctionStatements(const Dialect& dialect)
{
    if (dialect.engine() == Engine::SQLite)
        return {};
    QStringList statements;
    for (const SelectFunction& f : selectFunctions()) {
        QStringList params;
        for (const Parameter& p : f.parameters)
            params << QStringLiteral("%1 %2").arg(QLatin1String(p.name), QLatin1String(p.pgType));
        // STABLE, since the answer depends on table rows; the rule functions read no table and are
        // IMMUTABLE. The first statement begins VatPercent(VatID integer, MDate timestamp, Low
        // integer).
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS %3 LANGUAGE sql STABLE AS $$ %4 $$")
                          .arg(QLatin1String(f.name), params.join(QStringLiteral(", ")), QLatin1String(f.pgReturns),
                               withDollarParameters(f.select(dialect)));
    }
    // Only the four-argument type function is created here; the fifth argument comes through
    // SchemaFunctionStatement.
    statements << categoryFunctionText() << typeFunctionText(4) << tryConvertIntText();
    return statements;
}

QStringList SchemaFunctionStatement(const Dialect& dialect, const QString& name, int arity)
{
    // Name and arity are checked before the engine, so an unknown pair raises on SQLite too, where
    // a known one yields no statement.
    if (name.compare(QLatin1String("fnGetmyDataCharsType"), Qt::CaseInsensitive) == 0 && (arity == 4 || arity == 5))
        return dialect.engine() == Engine::SQLite ? QStringList() : QStringList{typeFunctionText(arity)};
    throw Error(QStringLiteral("Λάθος στο σενάριο δημιουργίας της βάσης: %1/%2").arg(name).arg(arity));
}

void RegisterSchemaFunctions(sqlite3* h)
{
    // The SELECT texts live as long as the program: connections come and go.
    static const std::vector<QByteArray> texts = [] {
        const auto dialect = Dialect::create(Engine::SQLite);
        std::vector<QByteArray> t;
        for (const SelectFunction& f : selectFunctions())
            t.push_back(f.select(*dialect).toUtf8());
        return t;
    }();
    const auto& functions = selectFunctions();
    for (size_t i = 0; i < functions.size(); ++i) {
        // The address of texts[i] stays good because the list is never changed once built.
        auto* kept = new KeptSelect{&texts[i], h};
        {
            // The holder is listed before registration so that forgetKept finds it on failure, and
            // the lock ends with this block because forgetKept takes the same mutex, which is not
            // recursive: holding it across the registration would deadlock.
            QMutexLocker lock(&g_keptMutex);
            g_kept.emplace(h, kept);
        }
        // On failure SQLite calls forgetKept itself.
        CheckSqliteRegistration(sqlite3_create_function_v2(h, functions[i].name, int(functions[i].parameters.size()), SQLITE_UTF8, kept,
                                         selectFunction, nullptr, nullptr, forgetKept),
              functions[i].name);
    }
    // Lets SQLite reuse the answer for equal arguments within a statement. The table-reading
    // functions above go without the flag, as their answers change with the rows.
    constexpr int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    CheckSqliteRegistration(sqlite3_create_function(h, "fnGetmyDataCharsCategory", 2, det, nullptr, categoryFunction, nullptr, nullptr),
          "fnGetmyDataCharsCategory");
    CheckSqliteRegistration(sqlite3_create_function(h, "fnGetmyDataCharsType", 4, det, nullptr, typeFunction, nullptr, nullptr),
          "fnGetmyDataCharsType");
    // SQLite keeps functions of one name apart by argument count, so this stands beside the
    // four-argument one.
    CheckSqliteRegistration(sqlite3_create_function(h, "fnGetmyDataCharsType", 5, det, nullptr, typeFunction, nullptr, nullptr),
          "fnGetmyDataCharsType");
    CheckSqliteRegistration(sqlite3_create_function(h, "TryConvertInt", 1, det, nullptr, tryConvertIntFunction, nullptr, nullptr),
          "TryConvertInt");
}

void ReleaseSchemaFunctions(sqlite3* h)
{
    QMutexLocker lock(&g_keptMutex);
    auto [from, to] = g_kept.equal_range(h);
    // The holders stay listed, since SQLite still refers to them until the functions go. Setting
    // stmt to null keeps forgetKept from finalizing twice and makes a later call prepare anew.
    for (auto it = from; it != to; ++it) {
        sqlite3_finalize(it->second->stmt);
        it->second->stmt = nullptr;
    }
}

QString VatRatesSql(const Dialect& dialect, const QString& rows)
{
    // DISTINCT works in the inner query, before VatPercent is called: 500 rows of one category,
    // day and flag cost one call. LowVat 0 and 2 share RateLow 0; VatRateOf sets them apart later.
    return QStringLiteral("SELECT VatCat, RateDay, RateLow, VatPercent(VatCat, RateDay, RateLow) AS Rate "
                          "FROM (SELECT DISTINCT VatCat, %1 AS RateDay, CASE WHEN LowVat = 1 THEN 1 ELSE 0 END AS RateLow "
                          "FROM %2) k")
        .arg(dialect.dateOnly(QStringLiteral("InvDate")), rows);
}

QString VatRatesCte(const Dialect& dialect, const QString& name, const QString& rows)
{
    // PostgreSQL keeps the rates of a subquery it folds into the reader's
    // outer join where they are worked out, once per rate, and sees them
    // unique (a hash join), where a materialized CTE's rows are of unknown
    // spread, so it sorted both sides of the join to merge them.
    const QString materialized = dialect.engine() == Engine::SQLite ? QStringLiteral("MATERIALIZED ") : QString();
    return QStringLiteral("%1 AS %2(%3)").arg(name, materialized, VatRatesSql(dialect, rows));
}

QString VatRateOf(const QString& alias, const QString& rates)
{
    // LowVat 2 gives 0 even where no rate was found; in the other cases a missing rate stays null.
    return QStringLiteral("CASE WHEN %1.LowVat = 2 THEN 0 ELSE %2.Rate END").arg(alias, rates);
}

QString VatRateJoin(const Dialect& dialect, const QString& alias, const QString& rates)
{
    // Day and flag are worked out by the same expressions as in VatRatesSql; if one side changes
    // alone, rows lose their rate. The outer join keeps a row whose category is null or has no
    // rate, with a null Rate.
    return QStringLiteral("LEFT JOIN %1 ON %1.VatCat = %2.VatCat AND %1.RateDay = %3 "
                          "AND %1.RateLow = CASE WHEN %2.LowVat = 1 THEN 1 ELSE 0 END")
        .arg(rates, alias, dialect.dateOnly(alias + QStringLiteral(".InvDate")));
}


namespace {

// V_InvoiceVat's per-document, per-category sums as each engine's view adds
// them up (upgrade 62), for the documents of the key list %1: SQLite's
// correlated subqueries over every VAT category, PostgreSQL's grouped lines,
// charge rows and document charge. Columns: InvID, VatCat, Qty, fAmount,
// NetAmount, Amount, Expences, discvalue, Taxes, Withheld, LowVat, InvDate,
// SeriesID, DiscPerc.
QString invoiceVatSumsSql(const Dialect& dialect)
{
    // Every document meets every VAT category plus a null one, which takes the charges without a
    // category; the closing WHERE drops the pairs that have neither line nor charge. The key list
    // appears once. Prices are rounded line by line before they are summed, so moving qv_round
    // outside SUM would change totals.
    if (dialect.engine() == Engine::SQLite)
        return QStringLiteral(
            "SELECT i.InvID, vc.VatCat, "
            "COALESCE((SELECT SUM(l.Qty) FROM INVLINES l WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat), 0.0) AS Qty, "
            "COALESCE((SELECT SUM(qv_round(l.Qty * l.Price, -2)) FROM INVLINES l "
            "WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat), 0) AS fAmount, "
            "COALESCE((SELECT SUM(l.Amount) FROM INVLINES l WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat), 0.0) AS NetAmount, "
            "(SELECT SUM(a.Amount) "
            "FROM (SELECT l.Amount FROM INVLINES l WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat "
            "UNION ALL "
            "SELECT ea.ExpVal FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
            "WHERE ea.InvId = i.InvID AND e.ExpVatCat IS NOT DISTINCT FROM vc.VatCat "
            "UNION ALL "
            "SELECT i.Expences WHERE i.Expences <> 0 AND i.ExpVatCat IS NOT DISTINCT FROM vc.VatCat) a) AS Amount, "
            "CASE WHEN i.Expences <> 0 AND i.ExpVatCat IS NOT DISTINCT FROM vc.VatCat THEN i.Expences ELSE 0 END AS Expences, "
            "COALESCE((SELECT SUM(COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0)) "
            "FROM INVLINES l WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat), 0) AS discvalue, "
            "COALESCE((SELECT SUM(ea.ExpVal) FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
            "WHERE ea.InvId = i.InvID AND e.ExpVatCat IS NOT DISTINCT FROM vc.VatCat), 0) AS Taxes, "
            "COALESCE((SELECT SUM(CASE WHEN ea.ExpReducesAmount = 0 THEN ea.ExpVal ELSE 0 END) "
            "FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
            "WHERE ea.InvId = i.InvID AND e.ExpVatCat IS NOT DISTINCT FROM vc.VatCat), 0) AS Withheld, "
            "i.LowVat, i.InvDate, i.SeriesID, i.DiscPerc "
            "FROM INVOICES i "
            "CROSS JOIN (SELECT NULL AS VatCat UNION SELECT VatID FROM VAT) vc "
            "WHERE i.InvID IN %1 AND ((i.Expences <> 0 AND i.ExpVatCat IS NOT DISTINCT FROM vc.VatCat) "
            "OR EXISTS (SELECT 1 FROM INVLINES l WHERE l.InvID = i.InvID AND l.VatCat = vc.VatCat) "
            "OR EXISTS (SELECT 1 FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID "
            "WHERE ea.InvId = i.InvID AND e.ExpVatCat IS NOT DISTINCT FROM vc.VatCat))");
    // Three sources are stacked, each with 0 in the columns it does not feed, then summed by
    // document and category. A line of 100, a charge row of 5 and a document charge of 10 in one
    // category give NetAmount 100, Taxes 5, Expences 10 and Amount 115. The key list appears three
    // times, which InvoiceVatRowsValues must match.
    return QStringLiteral(
        "SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, t.Withheld, "
        "i.LowVat, i.InvDate, i.SeriesID, i.DiscPerc "
        "FROM (SELECT InvID, VatCat, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount, "
        "SUM(Amount) AS Amount, SUM(Expences) AS Expences, SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes, "
        "SUM(Withheld) AS Withheld "
        "FROM (SELECT l.InvID, l.VatCat, l.Qty, qv_round(l.Qty * l.Price, -2) AS fAmount, l.Amount AS NetAmount, l.Amount, "
        "0 AS Expences, COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue, "
        "0 AS Taxes, 0 AS Withheld "
        "FROM INVLINES l WHERE l.InvID IN %1 "
        "UNION ALL "
        "SELECT ea.InvId, e.ExpVatCat, 0, 0, 0, ea.ExpVal, 0, 0, ea.ExpVal, "
        "CASE WHEN ea.ExpReducesAmount = 0 THEN ea.ExpVal ELSE 0 END "
        "FROM EXPENSESANAL ea JOIN EXPENSES e ON e.ExpID = ea.ExpID WHERE ea.InvId IN %1 "
        "UNION ALL "
        "SELECT i.InvID, i.ExpVatCat, 0, 0, 0, i.Expences, i.Expences, 0, 0, 0 "
        "FROM INVOICES i WHERE i.Expences <> 0 AND i.InvID IN %1) u "
        "GROUP BY InvID, VatCat) t "
        "JOIN INVOICES i ON i.InvID = t.InvID");
}

} // namespace

// Works from the inside out: sums, then rate and RetailVatMode, then the document discount, then
// VAT. With NetAmount 100, Expences 10, Amount 110, DiscPerc 10 and VatPerc 20, Disc is 10,
// NetAmount 90, Amount 100 and VatAmount 18 + 2 = 20. In RetailVatMode 1 the lines' VAT is what
// the discounted fAmount exceeds NetAmount by: 120 against 100 gives 20. vrates reads vkept, so
// that must come first in the WITH.
QString InvoiceVatRowsSql(const Dialect& dialect, const QString& keys)
{
    // The view's arithmetic on its sums, the same on both engines.
    return QStringLiteral(
               "WITH vkept AS (%1), %2 "
               "SELECT InvID, VatCat, Qty, fAmount, NetAmount, Amount, Expences, discvalue, Taxes, LowVat, VatPerc, "
               "RetailVatMode, DiscPerc, "
               "CASE WHEN RetailVatMode = 1 AND VatPerc <> 0 "
               "THEN qv_round(fAmount - discvalue - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - NetAmount "
               "+ qv_round(Expences * VatPerc / 100, -2), -2) "
               "+ qv_round(Taxes * VatPerc / 100, -2) "
               "ELSE qv_round(NetAmount * VatPerc / 100, -2) + qv_round(Expences * VatPerc / 100, -2) "
               "+ qv_round(Taxes * VatPerc / 100, -2) "
               "END AS VatAmount, "
               "qv_round(Expences * VatPerc / 100, -2) AS ExpVatAmount, "
               "PayAmount "
               "FROM (SELECT d.InvID, d.VatCat, d.Qty, d.fAmount, d.NetAmount - d.Disc AS NetAmount, "
               "d.Amount - d.Disc AS Amount, d.Expences, d.discvalue, d.Taxes, d.LowVat, d.VatPerc, d.RetailVatMode, "
               "d.DiscPerc, d.Amount - d.Disc - d.Withheld AS PayAmount "
               "FROM (SELECT r.InvID, r.VatCat, r.Qty, r.fAmount, r.NetAmount, r.Amount, r.Expences, r.discvalue, r.Taxes, "
               "r.Withheld, r.LowVat, r.VatPerc, r.RetailVatMode, r.DiscPerc, "
               "qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS Disc "
               "FROM (SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, "
               "t.Taxes, t.Withheld, t.LowVat, %3 AS VatPerc, s.RetailVatMode, COALESCE(t.DiscPerc, 0) AS DiscPerc "
               "FROM vkept t %4 LEFT JOIN SERIES s ON s.SeriesID = t.SeriesID) r) d) v")
        .arg(invoiceVatSumsSql(dialect).arg(keys), VatRatesCte(dialect, QStringLiteral("vrates"), QStringLiteral("vkept")),
             VatRateOf(QStringLiteral("t"), QStringLiteral("vrates")),
             VatRateJoin(dialect, QStringLiteral("t"), QStringLiteral("vrates")));
}

QVariantList InvoiceVatRowsValues(const Dialect& dialect, const QVariantList& keyValues)
{
    if (dialect.engine() == Engine::SQLite)
        return keyValues;
    // Keys 7 and 9 are bound as 7, 9, 7, 9, 7, 9, the whole list once for each place it stands in
    // the text.
    return keyValues + keyValues + keyValues;
}

} // namespace qv
