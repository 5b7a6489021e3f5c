/*
 * Answers what a grid cell shows, and how, for one document that could not be staged.
 */
#include "mydata/ui/UnstagedRows.h"
#include "shell/core/GreekFigures.h"

#include <QBrush>
#include <QColor>

namespace qv {

// row must lie between 0 and count() - 1.
QVariant TUnstagedRows::data(int row, const QString& field, bool amount, int role) const
{
    const TUnstagedDocument& doc = at(row);
    switch (role) {
    case Qt::DisplayRole: {
        if (field == QLatin1String("sInfo"))
            return TUnstagedDocument::NotStaged;
        if (field == QLatin1String("MyData_DHissueDate"))
            return doc.issueDate.isValid() ? doc.issueDate.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        const QVariant v = doc.value(field);
        if (v.isNull())
            return QString();
        return amount ? GreekFigure(v.toDouble()) : v.toString();
    }
    case Qt::TextAlignmentRole:
        return int((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(QColor(Qt::red));
    case Qt::ToolTipRole:
        return doc.reason;
    default:
        return {};
    }
}

} // namespace qv
