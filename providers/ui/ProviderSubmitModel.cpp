/*
 * Presents two sources as one flat table: the provider module's listing on top and the unstaged
 * documents beneath it. The module announces a changed listing by signal and the model resets; the
 * unstaged rows are handed in through setUnstaged, which resets it too. data() decides by row
 * number which source answers, and Columns() ties each column to the field it is read from. The
 * module is not owned here, only watched through a QPointer.
 */
#include "providers/ui/ProviderSubmitModel.h"

#include "providers/ProviderListing.h"
#include "providers/ProviderModule.h"
#include "shell/core/GreekFigures.h"

#include <QBrush>
#include <QColor>

namespace qv {

const QList<ProviderSubmitModel::Column>& ProviderSubmitModel::Columns()
{
    static const QList<Column> columns = {
        {"sInfo", "Κατάστ. MyData", false},
        {"MyData_DHinvCode", "Παραστατικό", false},
        {"invoiceTypeName", "Κωδ. Παραστατικού", false},
        {"MyData_DHissueDate", "Ημερομηνία", false},
        {"CustName", "Επωνυμία", false},
        {"NETVALUE", "Καθ. Αξία", true},
        {"VATVALUE", "Αξία ΦΠΑ", true},
        {"GROSSVALUE", "Συνολ. Αξία", true},
        {"MyData_DHResponseErrors", "Μηνύματα διαβίβασης", false},
    };
    return columns;
}

ProviderSubmitModel::ProviderSubmitModel(TProviderModule* data, QObject* parent) : QAbstractTableModel(parent), m_data(data)
{
    // A new listing may differ in row count and in every cell, so the views are told to reread
    // everything.
    connect(data, &TProviderModule::listingChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ProviderSubmitModel::rowCount(const QModelIndex& parent) const
{
    // A destroyed module turns the QPointer null, and the table then has no rows. A valid parent
    // also gives 0, since a table's cells have no children.
    return parent.isValid() || !m_data ? 0 : m_data->RecordCount() + m_unstaged.count();
}

void ProviderSubmitModel::setUnstaged(QList<TUnstagedDocument> documents)
{
    beginResetModel();
    m_unstaged.set(std::move(documents));
    endResetModel();
}

int ProviderSubmitModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Columns().size()); }

QVariant ProviderSubmitModel::data(const QModelIndex& index, int role) const
{
    if (!m_data || !index.isValid() || index.row() >= rowCount())
        return {};
    const Column& column = Columns()[index.column()];
    const QString field = QLatin1String(column.field);
    // Rows from RecordCount() on belong to the unstaged documents: with 5 listed, row 6 is their
    // index 1.
    if (index.row() >= m_data->RecordCount())
        return m_unstaged.data(index.row() - m_data->RecordCount(), field, column.amount, role);
    const TProviderDocumentRow& row = m_data->rows()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        if (field == QLatin1String("sInfo"))
            return ProviderStateText(row.sInfo ? QVariant(*row.sInfo) : QVariant());
        if (field == QLatin1String("MyData_DHissueDate"))
            return row.MyData_DHissueDate.isValid() ? row.MyData_DHissueDate.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        const QVariant v = row.value(column.field);
        if (v.isNull())
            return QString();
        return column.amount ? GreekFigure(v.toDouble()) : v.toString();
    }
    case Qt::TextAlignmentRole:
        return int((column.amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return row.hasErrors() ? QVariant(QBrush(QColor(Qt::red))) : QVariant();
    case Qt::ToolTipRole:
        return row.MyData_DHResponseErrors;
    default:
        return {};
    }
}

QVariant ProviderSubmitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = Columns()[section];
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(column.title);
    // Amount titles are centred, although the figures under them are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return int((column.amount ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

} // namespace qv
