#include "shell/db/SqlFilter.h"

namespace qv {

void SqlFilter::add(const QString& condition, const QVariantList& values)
{
    m_conditions << condition;
    m_values += values;
}

void SqlFilter::add(const SqlFilter& other, const QString& joiner)
{
    if (other.isEmpty())
        return;
    add(QLatin1Char('(') + other.where(joiner) + QLatin1Char(')'), other.values());
}

QString SqlFilter::where(const QString& joiner) const { return m_conditions.join(joiner); }

} // namespace qv
