/*
 * Turns the values ticked in column titles into an SQL filter, and translates between stored
 * values and the texts shown for them. OfferedColumnValues reads the distinct values once, in its
 * constructor; textsOf and valuesOf then work from that snapshot.
 */
#include "masterdata/ColumnValueFilters.h"

#include "masterdata/ListExport.h"

namespace qv {

SqlFilter ColumnValuesFilter(const ListSpec& spec, const ColumnValueChoices& choices, const QString& except)
{
    QStringList fields = choices.keys();
    // QHash returns its keys in no fixed order, so without sorting equal choices could give
    // different statement texts.
    fields.sort();
    SqlFilter f;
    for (const QString& field : fields)
        if (field != except && spec.column(field))
            f.add(ValuesFilter(spec, field, choices.value(field)));
    return f;
}

OfferedColumnValues::OfferedColumnValues(Database& db, const ListSpec& spec, const ListColumn& shown,
                                         const SqlFilter& others)
    : m_shown(shown)
{
    for (const QVariant& v : DistinctListValues(db, spec, shown.field, others, Limit)) {
        const QString text = textOf(v);
        // Tested before the value is added below, since that creates the entry. Two values shown
        // alike give one text with two values behind it.
        if (!m_values.contains(text))
            m_texts << text;
        m_values[text] << v;
    }
}

QString OfferedColumnValues::textOf(const QVariant& value) const
{
    return value.isNull() ? QString() : ListDisplayText(m_shown, value);
}

QStringList OfferedColumnValues::textsOf(const QVariantList& values) const
{
    QStringList texts;
    for (const QVariant& v : values)
        texts << textOf(v);
    return texts;
}

QVariantList OfferedColumnValues::valuesOf(const QStringList& texts) const
{
    QVariantList values;
    for (const QString& text : texts)
        values << m_values.value(text);
    return values;
}

} // namespace qv
