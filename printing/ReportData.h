#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace qv {

// One named table that a report template reads: its fields in order and its
// rows. A closed data set reads as empty; every field it names exists, so a
// template may refer to any of them whether the set has rows or not.
class ReportDataSet {
public:
    ReportDataSet(QString name, QStringList fields);

    const QString& name() const { return m_name; }
    const QStringList& fields() const { return m_fields; }
    // The field's position (any case), -1 when the set has no such field.
    int fieldIndex(const QString& field) const;

    // Appends a row holding the values of the fields in their order (missing
    // trailing values are null).
    void addRow(QVariantList values);
    void clear() { m_rows.clear(); }
    int rowCount() const { return m_open ? int(m_rows.size()) : 0; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    QVariant value(int row, int field) const;
    // Raises qv::Error when the set has no such field.
    QVariant value(int row, const QString& field) const;
    // A value of a row read already; raises qv::Error as value() does.
    void setValue(int row, const QString& field, QVariant value);

private:
    QString m_name;
    QStringList m_fields;
    QHash<QString, int> m_index; // upper-case field name -> position
    std::vector<QVariantList> m_rows;
    bool m_open = true;
};

// Everything a template is filled from: the named data sets and the report's
// variables (names compared without regard to case).
class ReportData {
public:
    ReportDataSet& add(ReportDataSet set);
    const ReportDataSet* find(const QString& name) const;
    ReportDataSet* find(const QString& name);
    void remove(const QString& name);
    void clear() { m_sets.clear(); }

    void setVariable(const QString& name, const QVariant& value) { m_variables.insert(name.toUpper(), value); }
    bool hasVariable(const QString& name) const { return m_variables.contains(name.toUpper()); }
    QVariant variable(const QString& name) const { return m_variables.value(name.toUpper()); }

private:
    std::vector<std::shared_ptr<ReportDataSet>> m_sets;
    QVariantMap m_variables;
};

} // namespace qv
