/*
 * Collects SQL conditions together with their bound values, both in the order added, so that
 * positional marks and values stay matched.
 */
#include "shell/db/SqlFilter.h"

namespace qv {

void SqlFilter::add(const QString& condition, const QVariantList& values)
{
    m_conditions << condition;
    m_values += values;
}

void SqlFilter::add(const SqlFilter& other, const QString& joiner)
{
    // An empty group would leave "()" in the text.
    if (other.isEmpty())
        return;
    add(QLatin1Char('(') + other.where(joiner) + QLatin1Char(')'), other.values());
}

void SqlFilter::addIn(const QString& expression, const QList<int>& values)
{
    // An empty list adds no condition, so it restricts nothing.
    if (values.isEmpty())
        return;
    QStringList marks;
    QVariantList bound;
    for (int v : values) {
        marks << QStringLiteral("?");
        bound << v;
    }
    add(QStringLiteral("%1 IN (%2)").arg(expression, marks.join(QStringLiteral(", "))), bound);
}

QString SqlFilter::where(const QString& joiner) const { return m_conditions.join(joiner); }

} // namespace qv
