#pragma once

#include "shell/core/Rounding.h"
#include "shell/db/StoredValues.h"
#include "shell/db/TypedRows.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace qv {

// A member's value read from a typed row, as StoredAs<T>::from reads it from
// the driver's QVariant.
template <class T>
T ReadStored(const TypedRows& rows, int column)
{
    if constexpr (std::is_same_v<T, int>)
        return rows.integer(column);
    else if constexpr (std::is_same_v<T, qint64>)
        return rows.longInteger(column);
    else if constexpr (std::is_same_v<T, double>)
        return rows.number(column);
    else if constexpr (std::is_same_v<T, bool>)
        return !rows.isNull(column) && rows.flag(column);
    else if constexpr (std::is_same_v<T, QString>)
        return rows.text(column);
    else if constexpr (std::is_same_v<T, std::optional<int>>)
        return rows.optInteger(column);
    else if constexpr (std::is_same_v<T, std::optional<double>>)
        return rows.optNumber(column);
    else
        return StoredAs<T>::from(rows.value(column));
}

// A statement with its values in order, ready for Database::exec.
struct SqlStatement {
    QString sql;
    QVariantList values;
};

// The texts of a column map's inserts under a condition, one for each
// condition text (a table is written under a few), kept for the map's life
// and shared by every thread. A copy starts empty: the builder's copies are
// maps still being made.
class ConditionalInsertTexts {
public:
    ConditionalInsertTexts() = default;
    ConditionalInsertTexts(const ConditionalInsertTexts&) {}
    ConditionalInsertTexts& operator=(const ConditionalInsertTexts&) { return *this; }

    // The text made for the condition, made by make the first time.
    template <class Make>
    QString text(const QString& condition, Make make) const
    {
        std::lock_guard lock(m_lock);
        for (const auto& [made, text] : m_texts)
            if (made.constData() == condition.constData() || made == condition)
                return text;
        m_texts.emplace_back(condition, make());
        return m_texts.back().second;
    }

private:
    mutable std::mutex m_lock;
    mutable std::list<std::pair<QString, QString>> m_texts;
};

// The columns of one table and the members of the record that holds a row of
// it: each column has a name, a getter that gives the stored value and a
// setter that takes a read value back (StoredAs<T> of the member's type). From
// that one list come the column list, the INSERT, the UPDATE of only the
// columns that changed, and the reader of rows by column name. Declare one per
// table, once (a function-local static), in the order of the table:
//
//     const ColumnMap<TCustomer>& customers()
//     {
//         static const ColumnMap<TCustomer> map = ColumnMap<TCustomer>(QStringLiteral("CUSTOMERS"))
//             .key("CustID", &TCustomer::CustID)
//             .column("CustName", &TCustomer::CustName)
//             .column("VatNum", &TCustomer::VatNum)
//             .amount("Balance", &TCustomer::Balance);
//         return map;
//     }
//
// Reading is strict: a column of the map that the row lacks is an error.
template <class Record>
class ColumnMap {
public:
    using Getter = std::function<QVariant(const Record&)>;
    using Setter = std::function<void(Record&, const QVariant&)>;
    using TypedSetter = std::function<void(Record&, const TypedRows&, int)>;

    explicit ColumnMap(QString table) : m_table(std::move(table)) {}

    // The key: written by the insert, the row an update or a delete is for;
    // an update never changes it.
    template <class T>
    ColumnMap& key(const char* name, T Record::*member)
    {
        m_keyIndex = int(m_columns.size());
        return add(name, memberGetter(member), memberSetter(member), Role::Key, typedSetter(member));
    }
    // A written column held by a member.
    template <class T>
    ColumnMap& column(const char* name, T Record::*member)
    {
        return add(name, memberGetter(member), memberSetter(member), Role::Written, typedSetter(member));
    }
    // A written column held by a member of a member (a place, an address).
    template <class Part, class T>
    ColumnMap& column(const char* name, Part Record::*part, T Part::*member)
    {
        return add(
            name, [part, member](const Record& r) { return StoredAs<T>::to(r.*part.*member); },
            [part, member](Record& r, const QVariant& v) { r.*part.*member = StoredAs<T>::from(v); }, Role::Written,
            [part, member](Record& r, const TypedRows& rows, int i) { r.*part.*member = ReadStored<T>(rows, i); });
    }
    // An amount, stored rounded to the cent.
    ColumnMap& amount(const char* name, double Record::*member)
    {
        return add(
            name, [member](const Record& r) { return QVariant(RoundValue(r.*member, -2)); },
            [member](Record& r, const QVariant& v) { r.*member = v.toDouble(); }, Role::Written,
            [member](Record& r, const TypedRows& rows, int i) { r.*member = rows.number(i); });
    }
    // A written column with a conversion of its own.
    ColumnMap& column(const char* name, Getter get, Setter set)
    {
        return add(name, std::move(get), std::move(set), Role::Written);
    }
    // The same, with its reading from typed rows (else the value as a QVariant goes to set).
    ColumnMap& column(const char* name, Getter get, Setter set, TypedSetter typed)
    {
        return add(name, std::move(get), std::move(set), Role::Written, std::move(typed));
    }
    // A column read with the row (from a join or a view) and never written.
    template <class T>
    ColumnMap& readOnly(const char* name, T Record::*member)
    {
        return add(name, memberGetter(member), memberSetter(member), Role::ReadOnly, typedSetter(member));
    }

    const QString& table() const { return m_table; }
    // The key column: its name, a record's stored key, and setting the key
    // member from a value the database drew (an identity column).
    const QString& keyName() const { return keyColumn().name; }
    QVariant keyValue(const Record& r) const { return keyColumn().get(r); }
    void setKey(Record& r, const QVariant& value) const { keyColumn().set(r, value); }

    // The written columns, in the order of the map (the key among them).
    QStringList names() const
    {
        QStringList out;
        for (const Column& c : m_columns)
            if (c.role != Role::ReadOnly)
                out << c.name;
        return out;
    }
    // "a.Col1, a.Col2, ..." of the written columns, for a SELECT.
    QString columnList(const QString& alias = {}) const
    {
        const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
        QStringList out;
        for (const QString& name : names())
            out << prefix + name;
        return out.join(QStringLiteral(", "));
    }
    // "a.Col1, a.Col2, ..." of every column of the map, read-only ones too: a
    // SELECT of the table itself when the map reads columns it never writes.
    QString allColumnList(const QString& alias = {}) const
    {
        const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
        QStringList out;
        for (const Column& c : m_columns)
            out << prefix + c.name;
        return out.join(QStringLiteral(", "));
    }
    // The stored values of the written columns, in the order of names().
    QVariantList values(const Record& r) const
    {
        QVariantList out;
        out.reserve(m_writtenCount);
        appendValues(r, out);
        return out;
    }
    // Every written column stores the same for both.
    bool sameStored(const Record& a, const Record& b) const
    {
        for (const Column& c : m_columns)
            if (c.role != Role::ReadOnly && c.get(a) != c.get(b))
                return false;
        return true;
    }

    SqlStatement insert(const Record& r) const
    {
        return {m_insertOne, values(r)};
    }

    // The INSERT of one row only while the condition holds (its values
    // follow the row's): it answers no row written when it does not, in the
    // same statement (INSERT ... SELECT ... WHERE).
    // Its text is made once for each condition: a writer that passes the
    // same condition each time passes the same text, which its connection
    // finds its prepared statement by at once (a text made afresh is looked
    // up by hashing it whole: thousands of characters for a wide table).
    SqlStatement insertWhere(const Record& r, const QString& condition, const QVariantList& conditionValues) const
    {
        QVariantList all;
        all.reserve(m_writtenCount + conditionValues.size());
        appendValues(r, all);
        all << conditionValues;
        return {m_conditional.text(condition,
                                   [&] {
                                       return QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (")
                                              + m_writtenList + QStringLiteral(") SELECT ") + m_rowMarks
                                              + QStringLiteral(" WHERE ") + condition;
                                   }),
                all};
    }

    // One INSERT of several rows (VALUES (...), (...)); the text depends only on
    // the number of rows, so a writer that sends rows in a few fixed counts
    // keeps a few prepared statements.
    template <class It>
    SqlStatement insertRows(It first, It last) const
    {
        const qsizetype count = qsizetype(std::distance(first, last));
        QString sql;
        sql.reserve(m_insertHead.size() + count * (m_rowMarks.size() + 4));
        sql += m_insertHead;
        QVariantList all;
        all.reserve(count * m_writtenCount);
        for (It it = first; it != last; ++it) {
            if (it != first)
                sql += QLatin1String(", ");
            sql += QLatin1Char('(');
            sql += m_rowMarks;
            sql += QLatin1Char(')');
            appendValues(*it, all);
        }
        return {sql, all};
    }

    // The INSERT of a row whose key the database draws (an identity column):
    // every written column but the key, answering the key drawn
    // (db.scalar(statement.sql, statement.values)).
    SqlStatement insertDrawingKey(const Record& r) const
    {
        const Column& key = keyColumn();
        QStringList columns, marks;
        QVariantList values;
        for (const Column& c : m_columns) {
            if (c.role != Role::Written)
                continue;
            columns << c.name;
            marks << QStringLiteral("?");
            values << c.get(r);
        }
        return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                    .arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), key.name),
                values};
    }

    // The UPDATE of the row with now's key (and the extra condition, whose
    // values follow) that writes only the columns whose stored value differs
    // from before, so what others wrote to the other columns meanwhile stays.
    // With no difference it sets the key to itself: run, it still tells
    // whether the row is there. sameStored() says whether to run it at all.
    SqlStatement update(const Record& now, const Record& before, const QString& condition = {},
                        const QVariantList& conditionValues = {}) const
    {
        const Column& key = keyColumn();
        QStringList sets;
        QVariantList values;
        for (const Column& c : m_columns) {
            if (c.role != Role::Written)
                continue;
            const QVariant value = c.get(now);
            if (value != c.get(before)) {
                sets << c.name + QStringLiteral(" = ?");
                values << value;
            }
        }
        if (sets.isEmpty())
            sets << key.name + QStringLiteral(" = ") + key.name;
        values << key.get(now) << conditionValues;
        QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(m_table, sets.join(QStringLiteral(", ")), key.name);
        if (!condition.isEmpty())
            sql += QStringLiteral(" AND ") + condition;
        return {sql, values};
    }

    // The DELETE of the row with the record's key.
    SqlStatement remove(const Record& r) const
    {
        const Column& key = keyColumn();
        return {QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, key.name), {key.get(r)}};
    }

    // Every column of the map (read-only ones too) from a row; a column the
    // row lacks raises DbError.
    void read(const DbRow& row, Record& r) const
    {
        for (const Column& c : m_columns)
            c.set(r, row.value(c.name));
    }
    Record read(const DbRow& row) const
    {
        Record r{};
        read(row, r);
        return r;
    }
    // The first row of an executed query; nothing when it has none.
    std::optional<Record> readFirst(QSqlQuery query) const
    {
        if (!query.next())
            return std::nullopt;
        const std::vector<int> at = positions(query.record());
        Record r{};
        readAt(query, at, r);
        query.finish(); // the rest is not read
        return r;
    }
    // Every row of an executed query; the columns are looked up once.
    QList<Record> readAll(QSqlQuery query) const
    {
        QList<Record> out;
        std::vector<int> at;
        while (query.next()) {
            if (at.empty())
                at = positions(query.record());
            Record r{};
            readAt(query, at, r);
            out.append(std::move(r));
        }
        return out;
    }
    // The first of typed rows (TypedRows); nothing when there is none (the
    // rest is let go).
    std::optional<Record> readFirst(TypedRows rows) const
    {
        if (!rows.next())
            return std::nullopt;
        const std::vector<int> at = positions(rows);
        Record r{};
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i].typed(r, rows, at[i]);
        return r;
    }
    // The same from typed rows (TypedRows), without a QVariant per value for
    // the members of plain types; room is made for the rows expected at once
    // (a large record moved at every growth of the list costs more than its read).
    QList<Record> readAll(TypedRows rows, qsizetype expected = 0) const
    {
        QList<Record> out;
        out.reserve(expected);
        std::vector<int> at;
        while (rows.next()) {
            if (at.empty())
                at = positions(rows);
            Record r{};
            for (size_t i = 0; i < m_columns.size(); ++i)
                m_columns[i].typed(r, rows, at[i]);
            out.append(std::move(r));
        }
        return out;
    }

private:
    enum class Role { Key, Written, ReadOnly };
    struct Column {
        QString name;
        Getter get;
        Setter set;
        Role role;
        TypedSetter typed;
        QByteArray latin1; // the name as the engines answer it, for typed reads
    };

    template <class T>
    static Getter memberGetter(T Record::*member)
    {
        return [member](const Record& r) { return StoredAs<T>::to(r.*member); };
    }
    template <class T>
    static Setter memberSetter(T Record::*member)
    {
        return [member](Record& r, const QVariant& v) { r.*member = StoredAs<T>::from(v); };
    }

    template <class T>
    static TypedSetter typedSetter(T Record::*member)
    {
        return [member](Record& r, const TypedRows& rows, int i) { r.*member = ReadStored<T>(rows, i); };
    }

    // A column without a typed setter of its own reads the value as a QVariant.
    ColumnMap& add(const char* name, Getter get, Setter set, Role role, TypedSetter typed = {})
    {
        if (!typed)
            typed = [set](Record& r, const TypedRows& rows, int i) { set(r, rows.value(i)); };
        m_columns.push_back(Column{QString::fromLatin1(name), std::move(get), std::move(set), role, std::move(typed),
                                   QByteArray(name)});
        if (role != Role::ReadOnly) {
            if (!m_writtenList.isEmpty()) {
                m_writtenList += QStringLiteral(", ");
                m_rowMarks += QStringLiteral(", ");
            }
            m_writtenList += m_columns.back().name;
            m_rowMarks += QLatin1Char('?');
            ++m_writtenCount;
            m_insertHead = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + m_writtenList +
                           QStringLiteral(") VALUES ");
            m_insertOne = m_insertHead + QLatin1Char('(') + m_rowMarks + QLatin1Char(')');
        }
        return *this;
    }

    // The stored values of the written columns, in the order of names(), after what out holds.
    void appendValues(const Record& r, QVariantList& out) const
    {
        for (const Column& c : m_columns)
            if (c.role != Role::ReadOnly)
                out << c.get(r);
    }

    const Column& keyColumn() const
    {
        if (m_keyIndex < 0)
            throw DbError(QStringLiteral("%1: the column map has no key").arg(m_table));
        return m_columns[size_t(m_keyIndex)];
    }

    std::vector<int> positions(const QSqlRecord& record) const
    {
        // The row's names in a table, each name at its first place as
        // QSqlRecord::indexOf finds it, so that a map of many columns is not
        // looked up name by name along the whole row.
        QHash<QString, int> place;
        place.reserve(record.count());
        for (int i = record.count() - 1; i >= 0; --i)
            place.insert(record.fieldName(i).toLower(), i);
        std::vector<int> at;
        at.reserve(m_columns.size());
        for (const Column& c : m_columns) {
            const auto found = place.constFind(c.name.toLower());
            const int i = found != place.cend() ? *found : record.indexOf(c.name);
            if (i < 0)
                throw MissingColumnError(c.name);
            at.push_back(i);
        }
        return at;
    }

    std::vector<int> positions(const TypedRows& rows) const
    {
        std::vector<int> at;
        at.reserve(m_columns.size());
        for (const Column& c : m_columns) {
            const int i = rows.indexOf(c.latin1.constData(), c.name, int(at.size()));
            if (i < 0)
                throw MissingColumnError(c.name);
            at.push_back(i);
        }
        return at;
    }

    void readAt(const QSqlQuery& query, const std::vector<int>& at, Record& r) const
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i].set(r, query.value(at[i]));
    }

    QString m_table;
    std::vector<Column> m_columns;
    int m_keyIndex = -1;
    // The written columns' names and a row's marks ("?, ?, ..."), joined as
    // the map is made: the INSERT of every save needs them.
    QString m_writtenList;
    QString m_rowMarks;
    // "INSERT INTO <table> (<written columns>) VALUES ", the INSERT of one
    // row, and the number of those columns.
    QString m_insertHead;
    QString m_insertOne;
    ConditionalInsertTexts m_conditional;
    qsizetype m_writtenCount = 0;
};

} // namespace qv
