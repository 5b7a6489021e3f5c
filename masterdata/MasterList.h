#pragma once

#include "shell/db/SqlFilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace qv {

class Database;
class TemporaryRows;

// One column of a master list: the name it has in the list's rows, the SQL
// expression that gives it (the name itself unless a join needs a prefix), the
// grid title, and how it is shown.
struct ListColumn {
    enum class Kind { Text, Integer, Number, Date, DateTime, Check, YesNo, Choice };

    ListColumn(QString field, QString title, Kind kind = Kind::Text)
        : field(std::move(field)), title(std::move(title)), kind(kind)
    {
    }
    // Read but not shown in the grid (an export takes it by name).
    ListColumn& hidden() { shown = false; return *this; }
    // Given by an SQL expression of the list's source (a joined column).
    ListColumn& from(QString sql) { expression = std::move(sql); return *this; }
    ListColumn& withDecimals(int n) { decimals = n; return *this; }
    // A stored position shown as its text (Kind::Choice; a flag is 0 or 1).
    ListColumn& withTexts(QStringList t) { kind = Kind::Choice; texts = std::move(t); return *this; }
    // Its sum (ListSpec::totals) adds this expression instead: rows the list
    // shows but does not count give it 0.
    ListColumn& summing(QString sql) { sumExpression = std::move(sql); return *this; }

    QString field;
    QString title;
    Kind kind = Kind::Text;
    bool shown = true;
    QString expression;     // empty: the field itself
    int decimals = -1;      // Number: fixed decimals, -1 as stored
    QStringList texts;      // Choice: the text of each stored position
    QString sumExpression;  // empty: the column's own

    QString sqlExpression() const { return expression.isEmpty() ? field : expression; }
    QString sqlSumExpression() const { return sumExpression.isEmpty() ? sqlExpression() : sumExpression; }
};

// Clicking a title toggles ascending and descending order, or always sorts
// ascending (the lists built with one prebuilt index per direction).
enum class SortScheme { Toggle, AlwaysAscending };

// What one master list reads: its rows' source, columns, key and sort scheme.
struct ListSpec {
    QString from;                 // "MTRUNITS", or a join, or "(SELECT ...) r" with "?" placeholders
    QVariantList fromValues;      // the values of from's placeholders, bound before the filter's
    QList<ListColumn> columns;    // in grid order
    QStringList keyFields;        // the fields that name a row (most lists: one)
    SortScheme scheme = SortScheme::Toggle;
    QString defaultOrder;         // the field a list is read in before any title click; empty: the key
    QString activeField;          // a row whose flag here is false is shown grey; empty: none
    QString alertField;           // a row whose flag here is true is painted red; empty: none
    bool defaultDescending = false; // that field newest or largest first
    QStringList thenBy;           // in the default order: fields after defaultOrder, in its direction
    QStringList totals;           // fields whose sums are read with the row count (MasterList::total)
    // The field that names a row (a name, a description): the column that takes
    // the grid's room left and is the last text to give way; empty: the text
    // whose values are widest.
    QString nameField;

    const ListColumn* column(const QString& field) const;

    // The list of a master table by its code ("Κωδικός", a number, the key)
    // and description ("Περιγραφή"); a member adds its further columns.
    static ListSpec codeAndDescription(const QString& table, const QString& codeField, const QString& descriptionField);
};

// A row's key, in the order of ListSpec::keyFields.
using ListKey = QVariantList;

// The list data module of a master: reads the list one screen of rows at a
// time in the chosen order, keeps the current row, and finds a row by its key.
// The order is the sort column (nulls first when ascending) and then the key,
// so paging is stable.
class MasterList {
public:
    static constexpr int PageSize = 100;

    MasterList(Database& db, ListSpec spec);
    ~MasterList();
    MasterList(const MasterList&) = delete;
    MasterList& operator=(const MasterList&) = delete;

    const ListSpec& spec() const { return m_spec; }
    // How a source is read: a query each time (a table, a join: the rows as
    // they are now), or evaluated once when the list opens, into a temporary
    // table that every later count, sum, page, search and export reads until
    // the list is closed or given another source (a report's run: a costly
    // query over rows that do not change while it is shown). A kept list's
    // columns are then the table's fields by name, text ones in the Greek
    // collation, and its filters name them so.
    enum class SourceRead { EachTime, Kept };
    // Reads from another source of the same columns (a report run with other
    // choices); the list is closed and must be opened again.
    void setSource(QString from, QVariantList values, SourceRead read = SourceRead::EachTime);
    Database& database() const { return m_db; }

    // Reads the row count again and forgets the rows read; the order stays.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Drops the sort (back to the default order) and reads again.
    void resetOrder();

    // A filter on the rows (its values bound); empty for all rows.
    void setFilter(SqlFilter filter) { m_filter = std::move(filter); }
    const SqlFilter& filter() const { return m_filter; }

    int rowCount() const { return m_open ? m_count : 0; }
    // The sum of a field of ListSpec::totals over the filtered rows, read
    // with the count; 0 for a closed or empty list. An amount (a number of
    // two decimals) is added in whole cents, as integers, by the database:
    // exact whatever the number of rows, where a sum of doubles was off by
    // cents past 10^15 (the nearest double then; its text: totalText).
    double total(const QString& field) const;
    // The sum as the column shows it (ListDisplayText), to the cent for an amount.
    QString totalText(const QString& field) const;
    // An amount's sum in whole cents; nothing for a field that is no amount.
    std::optional<qint64> totalCents(const QString& field) const;
    // The values of a row in the order of spec().columns, read with its page.
    const QVariantList& row(int index);
    QVariant value(int index, const QString& field);
    ListKey keyAt(int index);

    // Sorts by a field as the scheme says; false (nothing changes) when the
    // list has no such column.
    bool sortBy(const QString& field);
    QString sortField() const { return m_sortField; }
    bool sortDescending() const { return m_descending; }

    // The position of the row with this key in the current order; nothing
    // when it is not in the list. A key of fewer values than the key fields
    // finds the first row whose leading key fields hold them.
    std::optional<int> indexOf(const ListKey& key);
    // The position of the first row, in the current order, whose field holds
    // this value; nothing when none does.
    std::optional<int> indexOfValue(const QString& field, const QVariant& value);

    int currentRow() const { return m_current; }
    void setCurrentRow(int row) { m_current = row; }
    // The key of the current row; nothing when the list is closed or empty.
    std::optional<ListKey> currentKey();

    // The list is open and has rows.
    bool isExportReady() const { return m_open && m_count > 0; }

    // Every row in the current order, in one read.
    QList<QVariantList> allRows();

private:
    QString selectList() const;
    std::optional<int> firstIndexWhere(const QStringList& fields, const QVariantList& values);
    QString whereClause() const;
    QString orderBy() const;
    QVariantList boundValues() const;
    void loadPage(int page);
    // The rows in the current order, from the read's LIMIT clause on (empty: all).
    QList<QVariantList> readRows(const QString& limit);
    // Evaluates the source into its temporary table and reads from there.
    void keepRows();

    Database& m_db;
    ListSpec m_spec;
    SqlFilter m_filter;
    bool m_open = false;
    int m_count = 0;
    int m_current = -1;
    QString m_sortField;
    bool m_descending = false;
    QHash<int, QList<QVariantList>> m_pages;
    // A total as read: the floating sum, or an amount's whole cents.
    struct Total {
        double value = 0;
        std::optional<qint64> cents;
    };
    QHash<QString, Total> m_totals;
    SourceRead m_read = SourceRead::EachTime;
    ListSpec m_source;                      // a kept list's spec as given, while its table is read
    std::unique_ptr<TemporaryRows> m_rows;  // a kept list's table
};

// A filter of the rows whose expression holds text anywhere, Greek case
// ignored; quotes, "%" and "_" in the text are taken literally.
SqlFilter ContainsText(const Database& db, const QString& expression, const QString& text);

// The values a field of a list holds over the rows of a filter, each once, in
// order (at most limit of them; NULL among them when a row has none): what a
// column's title offers to filter by.
QVariantList DistinctListValues(Database& db, const ListSpec& spec, const QString& field, const SqlFilter& filter,
                                int limit);
// The rows whose field holds one of the values (a NULL value: the rows
// without one); no values lets no row through. Values bound.
SqlFilter ValuesFilter(const ListSpec& spec, const QString& field, const QVariantList& values);

} // namespace qv
