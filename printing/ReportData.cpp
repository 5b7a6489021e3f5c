/*
 * Stores report tables and answers lookups by row and field name. Field names resolve without
 * regard to case through an index the constructor fills. ReportData keeps at most one set per name
 * and holds each by pointer, so a reference to one stays good while others are added.
 */
#include "printing/ReportData.h"

#include "shell/core/Errors.h"

namespace qv {

ReportDataSet::ReportDataSet(QString name, QStringList fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].toUpper(), i);
}

int ReportDataSet::fieldIndex(const QString& field) const
{
    return m_index.value(field.toUpper(), -1);
}

void ReportDataSet::addRow(QVariantList values)
{
    while (values.size() < m_fields.size())
        values.append(QVariant());
    m_rows.push_back(std::move(values));
}

QVariant ReportDataSet::value(int row, int field) const
{
    // A closed set, a row outside the data or field -1 reads as null instead of failing.
    if (!m_open || row < 0 || row >= int(m_rows.size()) || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[size_t(row)][field];
}

QVariant ReportDataSet::value(int row, const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw Error(QStringLiteral("Το σύνολο δεδομένων \"%1\" δεν έχει πεδίο \"%2\".").arg(m_name, field));
    return value(row, i);
}

void ReportDataSet::setValue(int row, const QString& field, QVariant value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw Error(QStringLiteral("Το σύνολο δεδομένων \"%1\" δεν έχει πεδίο \"%2\".").arg(m_name, field));
    // Unlike reading, writing does not ask whether the set is open; a row out of range changes
    // nothing.
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)][i] = std::move(value);
}

ReportDataSet& ReportData::add(ReportDataSet set)
{
    // Adding replaces an earlier set whose name differs at most in case.
    remove(set.name());
    m_sets.push_back(std::make_shared<ReportDataSet>(std::move(set)));
    return *m_sets.back();
}

const ReportDataSet* ReportData::find(const QString& name) const
{
    for (const auto& s : m_sets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

ReportDataSet* ReportData::find(const QString& name)
{
    return const_cast<ReportDataSet*>(std::as_const(*this).find(name));
}

void ReportData::remove(const QString& name)
{
    std::erase_if(m_sets, [&](const auto& s) { return s->name().compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace qv
