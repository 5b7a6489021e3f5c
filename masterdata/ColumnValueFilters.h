#pragma once

#include "masterdata/MasterList.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

namespace qv {

// The values chosen in a list's column titles, by field: a row passes when
// each of those fields holds one of its chosen values.
using ColumnValueChoices = QHash<QString, QVariantList>;

// The filter of the choices, the fields in name order (the same choices give
// the same text, so a statement is prepared once). A field given as except is
// left out: what that column's own title offers goes by the others alone.
SqlFilter ColumnValuesFilter(const ListSpec& spec, const ColumnValueChoices& choices, const QString& except = {});

// What a column's title offers to filter by, in a list read a screen at a
// time: the column's values over the rows a filter leaves (at most Limit of
// them), under the texts the grid shows them with; values shown alike are one
// entry, an empty value the empty text.
class OfferedColumnValues {
public:
    static constexpr int Limit = 1000;

    OfferedColumnValues(Database& db, const ListSpec& spec, const ListColumn& shown, const SqlFilter& others);

    const QStringList& texts() const { return m_texts; }
    // The texts of values chosen before, as the filter's dialog ticks them.
    QStringList textsOf(const QVariantList& values) const;
    // The stored values behind the texts the user ticked.
    QVariantList valuesOf(const QStringList& texts) const;

private:
    QString textOf(const QVariant& value) const;

    ListColumn m_shown;
    QStringList m_texts;
    QHash<QString, QVariantList> m_values;
};

} // namespace qv
