#pragma once

#include "shell/db/Dialect.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

class Database;

// What a company database holds of the program's schema, read from the
// engine's own catalogue: tables with their columns, views, indexes and, on
// PostgreSQL, functions. The program carries the catalogue of a new company
// on each engine (compiled in, resources/schema/catalogue-<engine>.jsonl) and
// compares a company with it: what the carried one lacks is someone else's
// (an administrator's table, view, column or index) and never a difference.
//
// Every text is normalised (NormalisedSql) so that the same definition reads
// the same whatever history made it: a view made by the creation script and
// the same view made again by an upgrade compare equal. Names compare without
// regard to case (PostgreSQL folds them to lower case); the carried catalogue
// keeps the program's spelling for what it tells.

// A column: its declared type (PostgreSQL: as the server names it, with the
// collation when it is not the type's own), whether it refuses NULL, its
// default, and its place in the table's primary key (0: none).
struct CatalogueColumn {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue; // empty: none
    int primaryKey = 0;

    // "VARCHAR(50) COLLATE GREEK_CI_AS NOT NULL DEFAULT 0 PRIMARY KEY 1"
    QString definition() const;
    bool sameDefinition(const CatalogueColumn& other) const;
};

struct CatalogueTable {
    QString name;
    QList<CatalogueColumn> columns; // in the table's order
    const CatalogueColumn* column(const QString& name) const;
};

// A view: its definition (SQLite: its text after the name; PostgreSQL: as the
// server gives it back) and, on PostgreSQL, its columns with their types.
struct CatalogueView {
    QString name;
    QString definition;
    QString columns;
};

// An index made by CREATE INDEX (by its name), or the one of a table's UNIQUE
// constraint (no name: known by its table and columns). The primary key's
// index is the columns' primaryKey.
struct CatalogueIndex {
    QString name;
    QString table;
    QStringList columns; // names or expressions, normalised
    bool unique = false;
    bool nullsEqual = false; // PostgreSQL's NULLS NOT DISTINCT
    QString where;           // a partial index's condition

    QString key() const;
    // The name, or TABLE(UNIQUE A,B) for a constraint's.
    QString object() const;
    // "UNIQUE ON INVOICES (A,B) WHERE ..."
    QString definition() const;
};

// A function of the schema (PostgreSQL): known by its name and number of
// arguments; its body is compared by its checksum.
struct CatalogueFunction {
    QString name;
    int arity = 0;
    QString arguments;
    QString result;
    QString bodyChecksum; // SHA-256 of the normalised body, in hex

    QString key() const;
    QString object() const; // "VatPercent(3)"
    QString definition() const;
};

struct SchemaCatalogue {
    Engine engine = Engine::SQLite;
    // PostgreSQL: the server's major version, whose words its view
    // definitions are in (0: not known).
    int serverMajor = 0;
    QMap<QString, CatalogueTable> tables;       // by name in lower case
    QMap<QString, CatalogueView> views;         // by name in lower case
    QMap<QString, CatalogueIndex> indexes;      // by key()
    QMap<QString, CatalogueFunction> functions; // by key()

    // The company's catalogue in one statement; the engine's own objects
    // (sqlite_*, pg_catalog, information_schema, an extension's) are not in
    // it, nor anything outside the connection's schema.
    static SchemaCatalogue read(Database& db);
    // The catalogue of a new company on the engine, as this program carries
    // it (read once). Raises qv::Error when the resource is missing or faulty.
    static const SchemaCatalogue& carried(Engine engine);
    // The file of the carried catalogue: its name in resources/schema/.
    static QString fileName(Engine engine);

    // The form it is carried in: one JSON array a line, in a fixed order, so
    // that a change reads as the lines it changes. parse raises qv::Error.
    QByteArray text() const;
    static SchemaCatalogue parse(const QByteArray& text);
};

// One way a company's schema falls short of the program's.
struct CatalogueDifference {
    enum class Kind {
        MissingTable,
        MissingColumn,
        ColumnType, // its type, nullability, default or place in the key
        MissingView,
        ViewDefinition,
        MissingIndex,
        IndexDefinition,
        MissingFunction,
        FunctionDefinition,
    };
    Kind kind = Kind::MissingTable;
    // The table of a column or an index; empty for the others.
    QString table;
    // The table, column, view, index or function as the program names it;
    // the index of a table's UNIQUE constraint, which has no name of its
    // own, as CatalogueIndex::object() tells it ("SENDMAIL(UNIQUE INVID,CUSTID)").
    QString name;
    // A function's number of arguments (-1 for the others).
    int arity = -1;
    // The program's definition and the database's (empty when missing).
    QString expected;
    QString actual;

    // The object as a user reads it: "INVOICES", "INVOICES.InvVersion",
    // "V_INVOICES", "IX_VAT", "SENDMAIL(UNIQUE INVID,CUSTID)", "VatPercent(3)".
    QString object() const;
    bool operator==(const CatalogueDifference&) const = default;
};

// What actual lacks or holds otherwise than expected, in a fixed order
// (tables with their columns, views, indexes, functions; each by name).
// What actual holds beyond expected is not a difference. A missing table's
// columns are not listed apart; its indexes are. A view compares by its
// definition, as both were worded: a company's with ExpectedCatalogue, which
// this server words, whatever its version.
QList<CatalogueDifference> CompareCatalogues(const SchemaCatalogue& expected, const SchemaCatalogue& actual);

// The company's differences from the catalogue this program carries, its
// views as this server words the program's own texts (ExpectedCatalogue):
// one statement, and two more on PostgreSQL where a view is worded otherwise
// than the carried file says.
QList<CatalogueDifference> CompanySchemaDifferences(Database& db);

// A difference the upgrade could not mend, in Greek, naming the object and the
// program's command that makes it (nothing: the creation of the database).
QString CatalogueDifferenceText(const CatalogueDifference& difference, std::optional<int> command);

// Tests play a catalogue carried otherwise (worded by another version of the
// server, or seen as one): while one lives, SchemaCatalogue::carried of its
// engine answers it.
class ScopedCarriedCatalogue {
public:
    explicit ScopedCarriedCatalogue(SchemaCatalogue catalogue);
    ~ScopedCarriedCatalogue();
    ScopedCarriedCatalogue(const ScopedCarriedCatalogue&) = delete;
    ScopedCarriedCatalogue& operator=(const ScopedCarriedCatalogue&) = delete;

private:
    Engine m_engine;
};

// A statement or expression in a form that does not depend on how it was
// written: comments dropped, blanks between words made one and the rest
// dropped, words in upper case, a quoted name that needs no quotes unquoted,
// a trailing ";" dropped. Quoted texts stay as they stand.
QString NormalisedSql(const QString& text);

} // namespace qv
