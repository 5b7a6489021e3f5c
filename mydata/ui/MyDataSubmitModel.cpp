/*
 * Presents two sources as one table: the rows of the data module's listing come first, then the
 * documents that could not be staged. data() answers the reasons for both kinds of row, passes the
 * other roles of an unstaged row to m_unstaged, and formats listing rows itself. Columns() drives
 * cells and titles alike, by field name and by the flag that marks amounts.
 */
#include "mydata/ui/MyDataSubmitModel.h"

#include "mydata/MyDataSubmitDM.h"
#include "shell/core/GreekFigures.h"
#include "shell/ui/LongTexts.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace qv {

const QList<MyDataSubmitModel::Column>& MyDataSubmitModel::Columns()
{
    // The position in this list is the column number seen by the view. The reasons must stay last,
    // because ReasonsColumn() takes the final entry.
    static const QList<Column> columns = {
        {"sInfo", false},          {"MyData_DHinvCode", false},      {"invoiceTypeName", false},
        {"MyData_DHissueDate", false}, {"MyData_DHMark", false},     {"MyData_DHCanceledMark", false},
        {"CustName", false},       {"NETVALUE", true},               {"VATVALUE", true},
        {"WITHHELDVALUE", true},   {"FEESVALUE", true},              {"STAMPDUTYVALUE", true},
        {"DEDUCTIONSVALUE", true}, {"GROSSVALUE", true},             {"MyData_DHresponseErrors", false},
    };
    return columns;
}

MyDataSubmitModel::MyDataSubmitModel(TMyDataSubmitDM* data, QObject* parent) : QAbstractTableModel(parent), m_data(data)
{
    // A full reset makes the views drop their indexes and ask for the row count again. With this
    // as the context object, the connection ends when the model is destroyed.
    connect(data, &TMyDataSubmitDM::listingChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int MyDataSubmitModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, hence 0 for a valid parent. m_data is a QPointer and turns null when
    // the data module is destroyed; the table is then empty, unstaged documents included.
    return parent.isValid() || !m_data ? 0 : m_data->RecordCount() + m_unstaged.count();
}

void MyDataSubmitModel::setUnstaged(QList<TUnstagedDocument> documents)
{
    beginResetModel();
    m_unstaged.set(std::move(documents));
    endResetModel();
}

int MyDataSubmitModel::ReasonsColumn() { return int(Columns().size()) - 1; }

int MyDataSubmitModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Columns().size()); }

QString MyDataSubmitModel::fieldOf(int column) const
{
    return column >= 0 && column < Columns().size() ? QLatin1String(Columns()[column].field) : QString();
}

void MyDataSubmitModel::setBoldColumn(int column)
{
    m_boldColumn = column;
    // All titles are announced as changed, because the one that loses the bold must be redrawn as
    // well as the one that gains it.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString MyDataSubmitModel::reasonsOf(int row) const
{
    // With 10 listing rows, row 12 is the unstaged document at index 2. The row and m_data are not
    // checked here; data() does so before it calls.
    if (row >= m_data->RecordCount())
        return m_unstaged.at(row - m_data->RecordCount()).reason;
    return m_data->rows()[size_t(row)].MyData_DHresponseErrors;
}

QVariant MyDataSubmitModel::data(const QModelIndex& index, int role) const
{
    if (!m_data || !index.isValid() || index.row() >= rowCount())
        return {};
    const Column& column = Columns()[index.column()];
    const QString field = QLatin1String(column.field);
    // The reasons read whole: every cell's tip wraps them, and their own
    // column shows them a line each (the grid wraps it, WrapColumnTexts).
    if (role == Qt::ToolTipRole)
        return WrappingTip(reasonsOf(index.row()));
    // Answered before the two kinds of row part, so both show their reasons the same way.
    if (role == Qt::DisplayRole && index.column() == ReasonsColumn())
        return reasonsOf(index.row()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    if (index.row() >= m_data->RecordCount())
        return m_unstaged.data(index.row() - m_data->RecordCount(), field, column.amount, role);
    // Unstaged rows have returned by now, so the index lies within the listing.
    const TMyDataListingRow& row = m_data->rows()[size_t(index.row())];

    switch (role) {
    case Qt::DisplayRole: {
        if (field == QLatin1String("sInfo"))
            return MyDataStateText(row.sInfo);
        if (field == QLatin1String("MyData_DHissueDate"))
            return row.MyData_DHissueDate.isValid() ? row.MyData_DHissueDate.toString(QStringLiteral("dd/MM/yyyy"))
                                                    : QString();
        const QVariant v = row.value(field);
        if (v.isNull())
            return QString();
        if (column.amount)
            return GreekFigure(v.toDouble());
        return v.toString();
    }
    case Qt::TextAlignmentRole:
        return int((column.amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (row.hasErrors())
            return QBrush(QColor(Qt::red));
        return {};
    default:
        return {};
    }
}

QVariant MyDataSubmitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range go to Qt's default, which numbers rows from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = Columns()[section];
    switch (role) {
    case Qt::DisplayRole: {
        const QString label = MyDataListingLabel(QLatin1String(column.field));
        return label.isEmpty() ? QLatin1String(column.field) : label;
    }
    case Qt::TextAlignmentRole:
        return int((column.amount ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole:
        // A section is at least 0 here, so a bold column of -1 matches no title.
        if (section == m_boldColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

} // namespace qv
