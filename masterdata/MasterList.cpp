/*
 * Shows a query as a numbered list without holding all of it. open() counts the matching rows and
 * sums the totals; after that row() reads a page when an index in it is asked for. Paging and the
 * search for a key's position share the same source, filter and order, so an index means the same
 * row in both. A source marked Kept is first copied to temporary rows, and m_spec points to these
 * until close(). setSource() closes the list, so open() must follow.
 */
#include "masterdata/MasterList.h"

#include "masterdata/ListExport.h"
#include "shell/core/GreekFigures.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/TemporaryRows.h"

namespace qv {

// Gives a pointer into columns, good until that list changes, or null for an unknown name. The
// fields in totals, keyFields and thenBy must name columns, because the code below dereferences
// the result for them.
const ListColumn* ListSpec::column(const QString& field) const
{
    for (const ListColumn& c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

ListSpec ListSpec::codeAndDescription(const QString& table, const QString& codeField, const QString& descriptionField)
{
    ListSpec spec;
    spec.from = table;
    spec.columns = {
        ListColumn(codeField, QStringLiteral("Κωδικός"), ListColumn::Kind::Integer),
        ListColumn(descriptionField, QStringLiteral("Περιγραφή")),
    };
    spec.keyFields = {codeField};
    spec.nameField = descriptionField;
    return spec;
}

namespace {

// A column whose values are amounts: numbers shown with two decimals.
bool summedInCents(const ListColumn& column) { return column.kind == ListColumn::Kind::Number && column.decimals == 2; }

} // namespace

MasterList::MasterList(Database& db, ListSpec spec)
    : m_db(db), m_spec(std::move(spec)), m_sortField(m_spec.defaultOrder), m_descending(m_spec.defaultDescending)
{
}

MasterList::~MasterList() = default;

void MasterList::open()
{
    // Done before any SQL is built, since it rewrites m_spec. A later open() finds m_rows set and
    // works on the same copy; after close() the next open() reads the source afresh.
    if (m_read == SourceRead::Kept && !m_rows)
        keepRows();
    m_pages.clear();
    m_totals.clear();
    QStringList counted{QStringLiteral("COUNT(*) AS RowsCounted")};
    for (const QString& field : m_spec.totals) {
        const ListColumn& column = *m_spec.column(field);
        // Every stored amount is a whole number of cents (RoundValue), so its
        // cents are added as integers (BIGINT on both engines: SQLite's SUM of
        // integers, PostgreSQL's of bigint as numeric, exact).
        counted << (summedInCents(column) ? QStringLiteral("CAST(SUM(CAST(ROUND((%1) * 100) AS BIGINT)) AS BIGINT) AS %2")
                                     : QStringLiteral("SUM(%1) AS %2"))
                       .arg(column.sqlSumExpression(), field);
    }
    const DbRow counts = FirstRow(m_db.exec(
        QStringLiteral("SELECT %1 FROM %2%3").arg(counted.join(QStringLiteral(", ")), m_spec.from, whereClause()),
        boundValues()));
    m_count = counts.integer("RowsCounted");
    for (const QString& field : m_spec.totals) {
        Total total;
        if (summedInCents(*m_spec.column(field))) {
            // SUM over no rows is NULL, which reads as 0 here. Amounts of 12.34 and 0.10 come as
            // 1244 cents and give the value 12.44.
            total.cents = counts.value(field).toLongLong();
            total.value = double(*total.cents) / 100;
        } else {
            total.value = counts.value(field).toDouble();
        }
        m_totals.insert(field, total);
    }
    m_open = true;
    // Pulls the current row back when the list got shorter: position 12 in a list of 10 rows
    // becomes 9, and an empty list gives -1, no current row.
    if (m_current >= m_count)
        m_current = m_count - 1;
}

double MasterList::total(const QString& field) const { return m_open ? m_totals.value(field).value : 0.0; }

std::optional<qint64> MasterList::totalCents(const QString& field) const
{
    const auto found = m_totals.constFind(field);
    if (found == m_totals.cend() || !found->cents)
        return std::nullopt;
    return m_open ? *found->cents : 0;
}

QString MasterList::totalText(const QString& field) const
{
    const ListColumn* column = m_spec.column(field);
    if (!column)
        return {};
    const Total total = m_open ? m_totals.value(field) : Total{};
    if (!total.cents)
        return ListDisplayText(*column, total.value);
    return GreekFigureOfCents(*total.cents);
}

void MasterList::close()
{
    m_open = false;
    m_pages.clear();
    m_totals.clear();
    m_count = 0;
    m_current = -1;
    // keepRows() replaced the source in m_spec, so the caller's own is put back for the next
    // open().
    if (m_rows) {
        m_rows.reset();
        m_spec = m_source;
    }
}

void MasterList::keepRows()
{
    // The filter is left out, so it can change later without a new read of the source. The select
    // list must be built before m_spec changes below, while it still holds the source's
    // expressions.
    m_rows = std::make_unique<TemporaryRows>(m_db, QStringLiteral("SELECT %1 FROM %2").arg(selectList(), m_spec.from),
                                             m_spec.fromValues);
    m_source = m_spec;
    m_spec.from = m_rows->name() + QStringLiteral(" r");
    m_spec.fromValues.clear();
    const QString collation = m_db.dialect().collation();
    // The expressions were worked out when the rows were copied, so a column is now its bare
    // field; text fields name the collation again to sort by the dialect's rules.
    for (ListColumn& c : m_spec.columns)
        c.expression = c.kind == ListColumn::Kind::Text ? c.field + QLatin1Char(' ') + collation : QString();
}

void MasterList::resetOrder()
{
    m_sortField = m_spec.defaultOrder;
    m_descending = m_spec.defaultDescending;
    open();
}

QString MasterList::selectList() const
{
    // The values of a row come back in the order of m_spec.columns; value() and ExportRows() pair
    // them by position.
    QStringList out;
    for (const ListColumn& c : m_spec.columns)
        out << (c.expression.isEmpty() ? c.field : c.expression + QStringLiteral(" AS ") + c.field);
    return out.join(QStringLiteral(", "));
}

void MasterList::setSource(QString from, QVariantList values, SourceRead read)
{
    // Must come before the new source is set: close() may put back the old m_spec, which would
    // overwrite it.
    close();
    m_spec.from = std::move(from);
    m_spec.fromValues = std::move(values);
    m_read = read;
}

// The SQL uses positional marks and FROM stands before WHERE, so the source's values go first.
QVariantList MasterList::boundValues() const { return m_spec.fromValues + m_filter.values(); }

QString MasterList::whereClause() const
{
    return m_filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_filter.where();
}

QString MasterList::orderBy() const
{
    QStringList parts;
    // SQLite takes NULL as the smallest value and PostgreSQL as the largest; with the place of
    // NULLs spelled out, both give the same order.
    const QString direction = m_descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
    if (const ListColumn* c = m_spec.column(m_sortField)) {
        parts << c->sqlExpression() + direction;
        if (m_sortField.compare(m_spec.defaultOrder, Qt::CaseInsensitive) == 0)
            for (const QString& field : m_spec.thenBy)
                parts << m_spec.column(field)->sqlExpression() + direction;
    }
    // The key ends the order so that rows with equal sort values keep a fixed sequence; without
    // it, pages read by separate statements could repeat a row or miss one. It stays ascending
    // even in a descending list.
    for (const QString& key : m_spec.keyFields)
        parts << m_spec.column(key)->sqlExpression();
    return parts.join(QStringLiteral(", "));
}

void MasterList::loadPage(int page)
{
    if (m_pages.size() > 20) // a long scroll keeps only the pages near where it is
        m_pages.clear();
    m_pages.insert(page, readRows(QStringLiteral(" LIMIT %1 OFFSET %2").arg(PageSize).arg(page * PageSize)));
}

QList<QVariantList> MasterList::readRows(const QString& limit)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5")
                                .arg(selectList(), m_spec.from, whereClause(), orderBy(), limit),
                            boundValues());
    QList<QVariantList> rows;
    const int n = int(m_spec.columns.size());
    while (q.next()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << q.value(i);
        rows << values;
    }
    return rows;
}

// The reference points into the page cache and can die at a later call that loads a page, so copy
// what must last. With a PageSize of 100, index 250 would be place 50 of page 2.
const QVariantList& MasterList::row(int index)
{
    static const QVariantList none;
    if (!m_open || index < 0 || index >= m_count)
        return none;
    const int page = index / PageSize;
    if (!m_pages.contains(page))
        loadPage(page);
    const QList<QVariantList>& rows = m_pages[page];
    const int at = index % PageSize;
    return at < rows.size() ? rows[at] : none; // rows deleted by another workstation meanwhile
}

QVariant MasterList::value(int index, const QString& field)
{
    const QVariantList& values = row(index);
    for (int i = 0; i < m_spec.columns.size() && i < values.size(); ++i)
        if (m_spec.columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return values[i];
    return {};
}

ListKey MasterList::keyAt(int index)
{
    ListKey key;
    for (const QString& field : m_spec.keyFields)
        key << value(index, field);
    return key;
}

bool MasterList::sortBy(const QString& field)
{
    const ListColumn* c = m_spec.column(field);
    if (!c)
        return false;
    const bool sameField = m_sortField.compare(c->field, Qt::CaseInsensitive) == 0;
    // Only the Toggle scheme turns a repeated sort round: a new field starts ascending, the second
    // call gives descending, the third ascending again.
    m_descending = m_spec.scheme == SortScheme::Toggle && sameField && !m_descending;
    m_sortField = c->field;
    // The pages hold rows at their old places. Count and totals don't depend on the order, so no
    // open() is needed.
    m_pages.clear();
    return true;
}

std::optional<int> MasterList::indexOf(const ListKey& key)
{
    if (!m_open || key.isEmpty() || key.size() > m_spec.keyFields.size())
        return std::nullopt;
    return firstIndexWhere(m_spec.keyFields.mid(0, key.size()), key);
}

std::optional<int> MasterList::indexOfValue(const QString& field, const QVariant& value)
{
    if (!m_open || !m_spec.column(field) || value.isNull())
        return std::nullopt;
    return firstIndexWhere({field}, {value});
}

std::optional<int> MasterList::firstIndexWhere(const QStringList& fields, const QVariantList& values)
{
    QStringList expressions;
    QStringList match;
    for (const QString& field : fields) {
        expressions << m_spec.column(field)->sqlExpression() + QStringLiteral(" AS ") + field;
        match << field + QStringLiteral(" = ?");
    }
    QVariantList bound = boundValues();
    bound << values;
    // The inner query numbers the rows in the list's own order and the match is tested outside it;
    // tested inside, it would drop the other rows before they were counted. MIN takes the first of
    // several matches and gives NULL when there is none. Positions count from 1, indexes from 0.
    const QVariant position = m_db.scalar(
        QStringLiteral("SELECT MIN(RowPos) FROM (SELECT %1, ROW_NUMBER() OVER (ORDER BY %2) AS RowPos FROM %3%4) ranked "
                       "WHERE %5")
            .arg(expressions.join(QStringLiteral(", ")), orderBy(), m_spec.from, whereClause(),
                 match.join(QStringLiteral(" AND "))),
        bound);
    if (position.isNull())
        return std::nullopt;
    return position.toInt() - 1;
}

std::optional<ListKey> MasterList::currentKey()
{
    if (!m_open || m_current < 0 || m_current >= m_count)
        return std::nullopt;
    return keyAt(m_current);
}

QList<QVariantList> MasterList::allRows()
{
    // One read: page after page, each sorts the rows again to skip the pages before it.
    return m_open ? readRows({}) : QList<QVariantList>{};
}

QVariantList DistinctListValues(Database& db, const ListSpec& spec, const QString& field, const SqlFilter& filter,
                                int limit)
{
    const ListColumn* column = spec.column(field);
    if (!column)
        return {};
    QVariantList bound = spec.fromValues;
    bound << filter.values();
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT %1 AS ShownValue FROM %2%3 ORDER BY 1 LIMIT %4")
                              .arg(column->sqlExpression(), spec.from,
                                   filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where())
                              .arg(limit),
                          bound);
    QVariantList values;
    while (q.next())
        values << q.value(0);
    return values;
}

SqlFilter ValuesFilter(const ListSpec& spec, const QString& field, const QVariantList& values)
{
    const QString expression = spec.column(field)->sqlExpression();
    QStringList marks;
    QVariantList bound;
    bool withNull = false;
    for (const QVariant& v : values) {
        // IN never matches NULL, so a null gets its own test: 3, null and 5 on a column X give (X
        // IN (?, ?) OR X IS NULL), bound to 3 and 5.
        if (v.isNull()) {
            withNull = true;
        } else {
            marks << QStringLiteral("?");
            bound << v;
        }
    }
    QStringList parts;
    if (!marks.isEmpty())
        parts << expression + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (withNull)
        parts << expression + QStringLiteral(" IS NULL");
    // An empty choice means no rows, not all rows.
    if (parts.isEmpty())
        parts << QStringLiteral("1 = 0");
    SqlFilter f;
    f.add(QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')'), bound);
    return f;
}

SqlFilter ContainsText(const Database& db, const QString& expression, const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        // In LIKE, % and _ are wildcards and the backslash is the escape sign set below, so typed
        // ones are escaped to stand for themselves: 5% is bound as %5\%%.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    SqlFilter filter;
    filter.add(db.dialect().likeInsensitive(expression) + QStringLiteral(" ESCAPE '\\'"),
               {QStringLiteral("%") + escaped + QStringLiteral("%")});
    return filter;
}

} // namespace qv
