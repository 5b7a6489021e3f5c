/*
 * Reads the schema of a company database into a SchemaCatalogue and lists where it falls short of
 * the one the program carries. SchemaCatalogue::read words the engine's answers through
 * NormalisedSql, while parse takes the carried file's texts as they were written, so a change to
 * the normalising also calls for making the carried files again. carried() loads each engine's
 * file once and shares it between threads behind one mutex, with a test's override taking
 * precedence. CompareCatalogues then looks up each expected object in the actual catalogue by its
 * lower-case key, and CatalogueDifferenceText words a difference for the user.
 */
#include "shell/schema/SchemaCatalogue.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/SchemaFunctions.h"
#include "shell/schema/ViewWording.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>
#include <utility>

namespace qv {

// ---- normalised texts ---------------------------------------------------------

namespace {

// Tells where NormalisedSql must keep a blank: two such characters side by side would read as one
// word. The dollar sign counts because names may hold it.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Decides whether a quoted name can lose its quotes. It must start with an ASCII letter or
// underscore, so "2ND", a name with a blank and an empty name stay quoted.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

// One pass over the text, in which blanks and comments only set a flag and the next piece decides
// whether a blank is written. So "select a , b -- x" becomes "SELECT A,B". Read, the index and
// view readers below and the checksums build on this exact form.
QString NormalisedSql(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A blank is owed, not yet written. Any run of spaces and comments therefore counts as one,
    // and one at the start or the end of the text leaves nothing.
    bool blank = false;
    auto append = [&](QStringView piece) {
        // One blank where two words would otherwise run together; none
        // beside anything else, however the text was spaced.
        // Nor where two signs would read as a comment's start ("- -1").
        if (blank && !out.isEmpty()
            && ((isWordChar(out.back()) && isWordChar(piece.front()))
                || (out.back() == QLatin1Char('-') && piece.front() == QLatin1Char('-'))
                || (out.back() == QLatin1Char('/') && piece.front() == QLatin1Char('*'))))
            out += QLatin1Char(' ');
        blank = false;
        out += piece;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            blank = true;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // Stops at the line's end without consuming it; the next round takes it as an ordinary
            // blank.
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            blank = true;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            blank = true;
        } else if (c == QLatin1Char('\'')) {
            // A quoted text as it stands, its doubled quotes included.
            qsizetype j = i + 1;
            // A doubled quote is stepped over as a pair: in 'it''s' the scan passes the inner two
            // and stops at the last one.
            while (j < n) {
                if (text[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('\''))
                        j += 2;
                    else
                        break;
                } else {
                    ++j;
                }
            }
            // When the quote is never closed, j has reached n, and the smaller of the two bounds
            // keeps the piece within the text.
            append(QStringView(text).mid(i, std::min(j + 1, n) - i));
            i = j + 1;
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            // The name with its doubled quotes made single, used for the test of plainness; when
            // quotes are needed, the original spelling is appended instead.
            QString name;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += text[j++];
            }
            // "InvId" in quotes and INVID without them come out the same, while "Inv Id" keeps its
            // quotes and its letter case.
            if (isPlainName(name))
                append(name.toUpper());
            else
                append(QStringView(text).mid(i, std::min(j + 1, n) - i));
            i = j + 1;
        } else {
            // Held in a variable because the view handed to append points at it.
            const QChar upper = c.toUpper();
            append(QStringView(&upper, 1));
            ++i;
        }
    }
    // A loop, since "SELECT 1; ;" has lost its blank by now and ends in two semicolons.
    while (out.endsWith(QLatin1Char(';')))
        out.chop(1);
    return out;
}

namespace {

// The pieces of a list at its top level: "A,COALESCE(B,X''),C" -> three.
QStringList topLevelItems(const QString& list)
{
    QStringList items;
    int depth = 0;
    bool quoted = false;
    QChar quote;
    QString current;
    for (const QChar c : list) {
        // A doubled quote closes the text and opens it again at the next character, so a comma
        // after it is still taken as quoted.
        if (quoted) {
            current += c;
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece has no comma after it and is added here.
    if (!current.isEmpty())
        items << current;
    return items;
}

// Where the parenthesis opened at `open` closes (quotes respected), or -1.
qsizetype closingParenthesis(const QString& text, qsizetype open)
{
    int depth = 0;
    bool quoted = false;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == quote)
                quoted = false;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// The columns and condition of a normalised "CREATE [UNIQUE] INDEX ... ON
// T(...) [WHERE ...]", as SQLite keeps its text (it answers no expression
// for an indexed expression).
void readIndexText(const QString& normalised, CatalogueIndex& index)
{
    const qsizetype on = normalised.indexOf(QStringLiteral(" ON "));
    const qsizetype open = on < 0 ? -1 : normalised.indexOf(QLatin1Char('('), on);
    const qsizetype close = open < 0 ? -1 : closingParenthesis(normalised, open);
    if (close < 0)
        return;
    index.columns = topLevelItems(normalised.mid(open + 1, close - open - 1));
    // Normalising leaves no blank between the parenthesis and WHERE, so the condition's word is
    // expected right at the start.
    const QString rest = normalised.mid(close + 1).trimmed();
    if (rest.startsWith(QLatin1String("WHERE")))
        index.where = rest.mid(5).trimmed();
}

// A normalised "CREATE VIEW name AS ..." from its name on ("AS SELECT ...");
// a definition given back by the server (PostgreSQL) stays as it is.
QString viewDefinition(const QString& normalised)
{
    // Matches the head in its normalised form: words in upper case with single blanks, and a name,
    // quoted or plain, that may carry a schema before it.
    static const QRegularExpression head(QStringLiteral(
        "^CREATE (?:TEMP |TEMPORARY )?VIEW (?:IF NOT EXISTS )?(?:\"(?:[^\"]|\"\")*\"|[A-Z0-9_$]+)(?:\\.(?:\"(?:[^\"]|\"\")*\"|[A-Z0-9_$]+))?"));
    const QRegularExpressionMatch m = head.match(normalised);
    return m.hasMatch() ? normalised.mid(m.capturedEnd()).trimmed() : normalised;
}

// A column's type normalised, a blank kept after its length for reading
// ("CHARACTER VARYING(25) COLLATE GREEK_CI_AS"): NormalisedSql leaves none
// after a parenthesis, so putting one back is the same whatever the text was.
QString normalisedType(const QString& type)
{
    // The loop below runs from the end backwards, so that an inserted blank does not shift the
    // places still to be looked at. "varchar(25) collate x" is first "VARCHAR(25)COLLATE X" and
    // then gets its blank back.
    QString t = NormalisedSql(type);
    for (qsizetype i = t.size() - 2; i >= 0; --i)
        if (t[i] == QLatin1Char(')') && isWordChar(t[i + 1]))
            t.insert(i + 1, QLatin1Char(' '));
    return t;
}

// Callers pass a normalised text, so that two function bodies differing only in spacing, comments
// or the case of words have the same checksum.
QString checksum(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// ---- the objects ----------------------------------------------------------------

QString CatalogueColumn::definition() const
{
    QString d = type;
    if (notNull)
        d += QStringLiteral(" NOT NULL");
    if (!defaultValue.isEmpty())
        d += QStringLiteral(" DEFAULT ") + defaultValue;
    // The number is the column's place in the key, counted from 1, so a change in the order of a
    // composite key shows as a difference.
    if (primaryKey > 0)
        d += QStringLiteral(" PRIMARY KEY %1").arg(primaryKey);
    return d;
}

// Compares the parts that definition() words and leaves the name out, as CompareCatalogues has
// already matched it without regard to case.
bool CatalogueColumn::sameDefinition(const CatalogueColumn& other) const
{
    return type == other.type && notNull == other.notNull && defaultValue == other.defaultValue
           && primaryKey == other.primaryKey;
}

// The pointer leads into the table's own list and holds only until that list changes; null when
// there is no such column.
const CatalogueColumn* CatalogueTable::column(const QString& wanted) const
{
    for (const CatalogueColumn& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Needs the columns in place when the index has no name: a constraint on SENDMAIL gives
// "sendmail(invid,custid)". The same constraint over other columns therefore counts as another
// index, not as a changed one.
QString CatalogueIndex::key() const
{
    return name.isEmpty() ? (table + QLatin1Char('(') + columns.join(QLatin1Char(',')) + QLatin1Char(')')).toLower()
                          : name.toLower();
}

QString CatalogueIndex::object() const
{
    return name.isEmpty() ? table + QStringLiteral("(UNIQUE ") + columns.join(QLatin1Char(',')) + QLatin1Char(')') : name;
}

// This text is what CompareCatalogues compares, so a property left out of it would not be seen as
// a difference.
QString CatalogueIndex::definition() const
{
    QString d = unique ? QStringLiteral("UNIQUE ON ") : QStringLiteral("ON ");
    d += table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QLatin1Char(')');
    if (nullsEqual)
        d += QStringLiteral(" NULLS NOT DISTINCT");
    if (!where.isEmpty())
        d += QStringLiteral(" WHERE ") + where;
    return d;
}

// The number of arguments is part of the key ("vatpercent/3"), which keeps apart functions that
// share a name but take a different number.
QString CatalogueFunction::key() const { return QStringLiteral("%1/%2").arg(name.toLower()).arg(arity); }

QString CatalogueFunction::object() const { return QStringLiteral("%1(%2)").arg(name).arg(arity); }

QString CatalogueFunction::definition() const
{
    // The three texts are put in by one call, so that a "%1" within an argument list or result is
    // not taken for a place to fill.
    return QStringLiteral("(%1) RETURNS %2 BODY %3").arg(arguments, result, bodyChecksum);
}

// ---- reading a company's -----------------------------------------------------------

SchemaCatalogue SchemaCatalogue::read(Database& db)
{
    SchemaCatalogue catalogue;
    catalogue.engine = db.engine();
    // Every row is (part, owner, name, a, b, c, n, k, seq): see
    // Dialect::catalogueQuery. Columns and an index's columns come in any
    // order: they are put in theirs (seq) at the end.
    QMap<QString, QList<std::pair<int, CatalogueColumn>>> columns;
    QMap<QString, CatalogueIndex> indexes;
    QMap<QString, QList<std::pair<int, QString>>> indexColumns;
    QSqlQuery q = db.exec(db.dialect().catalogueQuery());
    while (q.next()) {
        const QString part = q.value(0).toString();
        const QString owner = q.value(1).toString();
        const QString name = q.value(2).toString();
        const QString a = q.value(3).toString();
        const QString b = q.value(4).toString();
        const QString c = q.value(5).toString();
        // The meaning depends on the part: for a column, whether it refuses NULL; for an index,
        // two flags; for a function, its number of arguments; for the server, its major version.
        const int n = q.value(6).toInt();
        const int k = q.value(7).toInt();
        const int seq = q.value(8).toInt();
        if (part == QLatin1String("c")) {
            // Creates the table at its first column and keeps the engine's spelling of the name,
            // while the lower-case key is used for finding it.
            catalogue.tables[owner.toLower()].name = owner;
            columns[owner.toLower()] << std::pair(seq, CatalogueColumn{name, normalisedType(a), n != 0, NormalisedSql(b), k});
        } else if (part == QLatin1String("v")) {
            catalogue.views.insert(owner.toLower(), CatalogueView{owner, viewDefinition(NormalisedSql(b)), c});
        } else if (part == QLatin1String("i")) {
            // One row a column; a constraint's index (k) has no name of its own.
            const QString indexName = k != 0 ? QString() : name;
            // Uses the name from the row even for a constraint's index, as two constraints of one
            // table would otherwise fall into the same slot.
            const QString slot = owner.toLower() + QLatin1Char('/') + name.toLower();
            CatalogueIndex& index = indexes[slot];
            // An empty table name marks an index just created by the lookup above; its later rows
            // add only their columns.
            if (index.table.isEmpty()) {
                index.name = indexName;
                index.table = owner;
                // The flags share one number: 1 is unique, 2 is nulls held equal, so 3 means both.
                index.unique = (n & 1) != 0;
                index.nullsEqual = (n & 2) != 0;
                index.where = NormalisedSql(a);
                // SQLite answers no indexed expression: its text tells them.
                if (!b.isEmpty())
                    readIndexText(NormalisedSql(b), index);
            }
            // An index read from its text already has its columns; adding the rows' ones too would
            // list them twice.
            if (b.isEmpty())
                indexColumns[slot] << std::pair(seq, NormalisedSql(c));
        } else if (part == QLatin1String("f")) {
            // In a function's row the owner is the function's name, the name holds its arguments,
            // and the next two hold its result and its body.
            const CatalogueFunction f{owner, n, NormalisedSql(name), NormalisedSql(a), checksum(NormalisedSql(b))};
            catalogue.functions.insert(f.key(), f);
        } else if (part == QLatin1String("s")) {
            catalogue.serverMajor = n;
        }
    }
    // An answer that ended half way (PostgreSQL: a view or an index another
    // workstation dropped while the read worded it) is no catalogue.
    if (q.lastError().isValid())
        throw DbError(q.lastError().text(), q.lastError().nativeErrorCode());
    // Looks at the sequence number alone, since the columns paired with it have no order of their
    // own.
    auto bySeq = [](const auto& x, const auto& y) { return x.first < y.first; };
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        std::sort(it->begin(), it->end(), bySeq);
        for (const auto& [seq, column] : *it)
            catalogue.tables[it.key()].columns << column;
    }
    for (auto it = indexes.begin(); it != indexes.end(); ++it) {
        // Empty for an index whose columns came from its text, which then stay as readIndexText
        // left them.
        QList<std::pair<int, QString>> listed = indexColumns.value(it.key());
        std::sort(listed.begin(), listed.end(), bySeq);
        for (const auto& [seq, column] : listed)
            it->columns << column;
        // Only now are the columns complete and in order, as key() needs for an index without a
        // name.
        catalogue.indexes.insert(it->key(), *it);
    }
    return catalogue;
}

// ---- the carried form ---------------------------------------------------------------

QString SchemaCatalogue::fileName(Engine engine)
{
    return QStringLiteral("catalogue-%1.jsonl").arg(engineName(engine));
}

namespace {

// Compact JSON writes a line break within a text as an escape, so each array stays on one line,
// and parse can split the file at line breaks.
QByteArray line(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n'; }

} // namespace

// The maps run in the order of their keys, so the same catalogue gives the same bytes each time. A
// table's line must come before its columns' lines, or parse refuses them.
QByteArray SchemaCatalogue::text() const
{
    QByteArray out;
    out += "# The schema of a new company on " + engineName(engine).toUtf8()
           + ", as the program's creation and its upgrade commands make it.\n"
             "# Written by the program: see \"The catalogue\" in docs/developing/database.md to make it again.\n";
    out += line({QStringLiteral("engine"), engineName(engine)});
    // Left out when the version is not known; parse then leaves it at 0 too.
    if (serverMajor != 0)
        out += line({QStringLiteral("server"), serverMajor});
    for (const CatalogueTable& t : tables) {
        out += line({QStringLiteral("table"), t.name});
        for (const CatalogueColumn& c : t.columns)
            out += line({QStringLiteral("column"), t.name, c.name, c.type, c.notNull, c.defaultValue, c.primaryKey});
    }
    for (const CatalogueView& v : views)
        out += line({QStringLiteral("view"), v.name, v.definition, v.columns});
    for (const CatalogueIndex& i : indexes)
        out += line({QStringLiteral("index"), i.name, i.table, QJsonArray::fromStringList(i.columns), i.unique,
                     i.nullsEqual, i.where});
    for (const CatalogueFunction& f : functions)
        out += line({QStringLiteral("function"), f.name, f.arity, f.arguments, f.result, f.bodyChecksum});
    return out;
}

// Strict about form: a line that is no JSON array, has an unknown kind or the wrong number of
// values raises an error rather than being passed over.
SchemaCatalogue SchemaCatalogue::parse(const QByteArray& text)
{
    SchemaCatalogue catalogue;
    int number = 0;
    for (const QByteArray& raw : text.split('\n')) {
        // Counts comments and empty lines as well, so that the error names the line as an editor
        // shows it.
        ++number;
        const QByteArray l = raw.trimmed();
        if (l.isEmpty() || l.startsWith('#'))
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(l, &error);
        const QJsonArray a = doc.array();
        auto faulty = [&] {
            return Error(QStringLiteral("Λάθος στον κατάλογο του σχήματος της βάσης, γραμμή %1.").arg(number));
        };
        if (error.error != QJsonParseError::NoError || !doc.isArray() || a.isEmpty())
            throw faulty();
        const QString kind = a.at(0).toString();
        auto s = [&](int i) { return a.at(i).toString(); };
        if (kind == QLatin1String("engine") && a.size() == 2) {
            catalogue.engine = engineFromName(s(1));
        } else if (kind == QLatin1String("server") && a.size() == 2) {
            catalogue.serverMajor = a.at(1).toInt();
        } else if (kind == QLatin1String("table") && a.size() == 2) {
            catalogue.tables[s(1).toLower()].name = s(1);
        } else if (kind == QLatin1String("column") && a.size() == 7) {
            // A column whose table has not been told yet is an error; creating the table here
            // would leave it without its name.
            auto table = catalogue.tables.find(s(1).toLower());
            if (table == catalogue.tables.end())
                throw faulty();
            // Columns have no sequence number in the file: their order there is the table's order.
            table->columns << CatalogueColumn{s(2), s(3), a.at(4).toBool(), s(5), a.at(6).toInt()};
        } else if (kind == QLatin1String("view") && a.size() == 4) {
            catalogue.views.insert(s(1).toLower(), CatalogueView{s(1), s(2), s(3)});
        } else if (kind == QLatin1String("index") && a.size() == 7 && a.at(3).isArray()) {
            // The columns follow in the loop below and must be in before key() is asked.
            CatalogueIndex index{s(1), s(2), {}, a.at(4).toBool(), a.at(5).toBool(), s(6)};
            for (const QJsonValue& column : a.at(3).toArray())
                index.columns << column.toString();
            catalogue.indexes.insert(index.key(), index);
        } else if (kind == QLatin1String("function") && a.size() == 6) {
            const CatalogueFunction f{s(1), a.at(2).toInt(), s(3), s(4), s(5)};
            catalogue.functions.insert(f.key(), f);
        } else {
            throw faulty();
        }
    }
    return catalogue;
}

namespace {

// PostgreSQL folds names to lower case: the carried catalogue of PostgreSQL
// tells them as the program spells them, those of SQLite's catalogue (the
// same objects), the functions as their creation writes them.
void spellAsTheProgram(SchemaCatalogue& pg, const SchemaCatalogue& sqlite)
{
    // A name that SQLite's catalogue does not have is given back as it came.
    auto spelled = [](const auto& map, const QString& name) {
        const auto it = map.find(name.toLower());
        return it == map.end() ? name : it->name;
    };
    for (CatalogueTable& t : pg.tables) {
        const auto lite = sqlite.tables.find(t.name.toLower());
        t.name = spelled(sqlite.tables, t.name);
        // A table with no counterpart there keeps the names of its columns as the server folded
        // them.
        if (lite == sqlite.tables.end())
            continue;
        for (CatalogueColumn& c : t.columns)
            if (const CatalogueColumn* named = lite->column(c.name))
                c.name = named->name;
    }
    for (CatalogueView& v : pg.views)
        v.name = spelled(sqlite.views, v.name);
    for (CatalogueIndex& i : pg.indexes) {
        i.table = spelled(sqlite.tables, i.table);
        if (!i.name.isEmpty())
            i.name = spelled(sqlite.indexes, i.name);
    }
    const auto pgDialect = Dialect::create(Engine::PostgreSQL);
    static const QRegularExpression created(QStringLiteral("FUNCTION\\s+(\\w+)\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    // Functions have no counterpart to take a spelling from, so it is picked out of the statements
    // that create them: "FUNCTION VatPercent(" gives vatpercent its capitals back.
    QMap<QString, QString> functionNames;
    for (const QString& statement : SchemaFunctionStatements(*pgDialect) + pgDialect->databaseSetup())
        for (auto it = created.globalMatch(statement); it.hasNext();) {
            const QString name = it.next().captured(1);
            functionNames.insert(name.toLower(), name);
        }
    for (CatalogueFunction& f : pg.functions)
        f.name = functionNames.value(f.name.toLower(), f.name);
}

SchemaCatalogue loadCarried(Engine engine)
{
    QFile file(QStringLiteral(":/schema/") + SchemaCatalogue::fileName(engine));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Δεν βρέθηκε ο κατάλογος του σχήματος της βάσης: %1").arg(SchemaCatalogue::fileName(engine)));
    SchemaCatalogue catalogue = SchemaCatalogue::parse(file.readAll());
    // Calls back into carried(), which is why the caller must not hold the mutex here. SQLite's
    // own load does not call back, so this goes one level deep.
    if (engine == Engine::PostgreSQL)
        spellAsTheProgram(catalogue, SchemaCatalogue::carried(Engine::SQLite));
    return catalogue;
}

} // namespace

namespace {

// Guards both the overrides and the catalogues kept inside carried().
QMutex g_carriedMutex;
// What a test plays instead of the carried catalogue, by engine.
std::unique_ptr<SchemaCatalogue> g_carriedOverride[2];

int carriedSlot(Engine engine) { return engine == Engine::PostgreSQL ? 1 : 0; }

} // namespace

// A loaded catalogue is kept until the program ends, so its reference stays good; an override's
// lasts only as long as its ScopedCarriedCatalogue. When loading fails, nothing is kept and the
// next call tries again.
const SchemaCatalogue& SchemaCatalogue::carried(Engine engine)
{
    static std::unique_ptr<SchemaCatalogue> kept[2];
    const int slot = carriedSlot(engine);
    {
        QMutexLocker lock(&g_carriedMutex);
        // Asked before the kept one, so that an override takes effect even after the real
        // catalogue has been loaded.
        if (g_carriedOverride[slot])
            return *g_carriedOverride[slot];
        if (kept[slot])
            return *kept[slot];
    }
    // Loaded outside the lock: PostgreSQL's asks for SQLite's.
    auto loaded = std::make_unique<SchemaCatalogue>(loadCarried(engine));
    QMutexLocker lock(&g_carriedMutex);
    // Two threads may have loaded at the same time. The first one stored wins and the other is
    // dropped, as replacing it would break references already given out.
    if (!kept[slot])
        kept[slot] = std::move(loaded);
    return *kept[slot];
}

// The engine is noted before the catalogue is moved away, and the destructor needs it to find the
// slot again.
ScopedCarriedCatalogue::ScopedCarriedCatalogue(SchemaCatalogue catalogue) : m_engine(catalogue.engine)
{
    QMutexLocker lock(&g_carriedMutex);
    g_carriedOverride[carriedSlot(m_engine)] = std::make_unique<SchemaCatalogue>(std::move(catalogue));
}

ScopedCarriedCatalogue::~ScopedCarriedCatalogue()
{
    QMutexLocker lock(&g_carriedMutex);
    // Goes back to the carried catalogue, not to an earlier override, so two for the same engine
    // must not be nested.
    g_carriedOverride[carriedSlot(m_engine)].reset();
}

// ---- the comparison ------------------------------------------------------------------

QString CatalogueDifference::object() const
{
    using K = Kind;
    // Columns are told with their table and functions with their number of arguments. An index
    // needs nothing added, as its name was already made by CatalogueIndex::object().
    switch (kind) {
    case K::MissingColumn:
    case K::ColumnType:
        return table + QLatin1Char('.') + name;
    case K::MissingFunction:
    case K::FunctionDefinition:
        return QStringLiteral("%1(%2)").arg(name).arg(arity);
    default:
        return name;
    }
}

// Walks the expected side only, which is why an administrator's own objects never come up.
QList<CatalogueDifference> CompareCatalogues(const SchemaCatalogue& expected, const SchemaCatalogue& actual)
{
    using K = CatalogueDifference::Kind;
    QList<CatalogueDifference> differences;
    for (const CatalogueTable& e : expected.tables) {
        const auto a = actual.tables.find(e.name.toLower());
        if (a == actual.tables.end()) {
            differences << CatalogueDifference{K::MissingTable, {}, e.name, -1, {}, {}};
            continue;
        }
        // Finds the company's columns by lower-case name without a scan for each one. The pointers
        // lead into `actual`, which does not change during the comparison.
        QHash<QString, const CatalogueColumn*> held;
        held.reserve(a->columns.size());
        for (const CatalogueColumn& c : a->columns)
            held.insert(c.name.toLower(), &c);
        for (const CatalogueColumn& c : e.columns) {
            const CatalogueColumn* found = held.value(c.name.toLower());
            if (!found)
                differences << CatalogueDifference{K::MissingColumn, e.name, c.name, -1, c.definition(), {}};
            else if (!c.sameDefinition(*found))
                differences << CatalogueDifference{K::ColumnType, e.name, c.name, -1, c.definition(), found->definition()};
        }
    }
    for (const CatalogueView& e : expected.views) {
        const auto a = actual.views.find(e.name.toLower());
        if (a == actual.views.end())
            differences << CatalogueDifference{K::MissingView, {}, e.name, -1, e.definition, {}};
        else if (e.definition != a->definition)
            differences << CatalogueDifference{K::ViewDefinition, {}, e.name, -1, e.definition, a->definition};
    }
    for (const CatalogueIndex& e : expected.indexes) {
        // An index is matched by its key, so one of the same name but on another table is found
        // here and told as a changed definition.
        const auto a = actual.indexes.find(e.key());
        if (a == actual.indexes.end())
            differences << CatalogueDifference{K::MissingIndex, e.table, e.object(), -1, e.definition(), {}};
        else if (e.definition().compare(a->definition(), Qt::CaseInsensitive) != 0)
            differences << CatalogueDifference{K::IndexDefinition, e.table, e.object(), -1, e.definition(),
                                               a->definition()};
    }
    for (const CatalogueFunction& e : expected.functions) {
        const auto a = actual.functions.find(e.key());
        if (a == actual.functions.end())
            differences << CatalogueDifference{K::MissingFunction, {}, e.name, e.arity, e.definition(), {}};
        else if (e.definition() != a->definition())
            differences << CatalogueDifference{K::FunctionDefinition, {}, e.name, e.arity, e.definition(),
                                               a->definition()};
    }
    return differences;
}

QList<CatalogueDifference> CompanySchemaDifferences(Database& db)
{
    // Read first and once: the expected views are worded with its help, and the same reading is
    // then compared.
    const SchemaCatalogue actual = SchemaCatalogue::read(db);
    return CompareCatalogues(ExpectedCatalogue(db, actual), actual);
}

QString CatalogueDifferenceText(const CatalogueDifference& d, std::optional<int> command)
{
    using K = CatalogueDifference::Kind;
    const bool view = d.kind == K::MissingView || d.kind == K::ViewDefinition;
    // Ends the sentence with where the object comes from: the upgrade by its number if one is
    // given, otherwise the program for a view and the creation of the database for the rest.
    const QString source = command ? QStringLiteral("της αναβάθμισης %1").arg(*command)
                           : view  ? QStringLiteral("του προγράμματος")
                                   : QStringLiteral("της δημιουργίας της βάσης");
    const QString object = d.object();
    switch (d.kind) {
    case K::MissingTable:
        return QStringLiteral("Η βάση δεν έχει τον πίνακα %1 %2.").arg(object, source);
    case K::MissingColumn:
        return QStringLiteral("Η βάση δεν έχει τη στήλη %1 %2.").arg(object, source);
    case K::ColumnType:
        // The database's definition comes before the program's: "is this and not that".
        return QStringLiteral("Η στήλη %1 της βάσης είναι %2 και όχι %3 %4.").arg(object, d.actual, d.expected, source);
    case K::MissingView:
        return QStringLiteral("Η βάση δεν έχει την προβολή %1 %2.").arg(object, source);
    case K::ViewDefinition:
        return QStringLiteral("Η προβολή %1 της βάσης διαφέρει από αυτή %2.").arg(object, source);
    case K::MissingIndex:
        return QStringLiteral("Η βάση δεν έχει το ευρετήριο %1 %2.").arg(object, source);
    case K::IndexDefinition:
        return QStringLiteral("Το ευρετήριο %1 της βάσης διαφέρει από αυτό %2.").arg(object, source);
    case K::MissingFunction:
        return QStringLiteral("Η βάση δεν έχει τη συνάρτηση %1 %2.").arg(object, source);
    case K::FunctionDefinition:
        return QStringLiteral("Η συνάρτηση %1 της βάσης διαφέρει από αυτή %2.").arg(object, source);
    }
    // Reached only by a value that is none of the kinds listed above.
    return {};
}

} // namespace qv
