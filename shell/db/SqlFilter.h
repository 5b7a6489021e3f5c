#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qv {

// A WHERE text built from conditions with "?" placeholders, and the values
// that go with them in order. Search windows fill one from their fields.
class SqlFilter {
public:
    void add(const QString& condition, const QVariantList& values = {});
    void add(const SqlFilter& other, const QString& joiner = QStringLiteral(" AND "));
    // "expression IN (?, ?, ...)" with the values; nothing for no values.
    void addIn(const QString& expression, const QList<int>& values);
    bool isEmpty() const { return m_conditions.isEmpty(); }
    // The conditions joined (" AND " unless told otherwise); empty when none.
    QString where(const QString& joiner = QStringLiteral(" AND ")) const;
    const QVariantList& values() const { return m_values; }

private:
    QStringList m_conditions;
    QVariantList m_values;
};

} // namespace qv
