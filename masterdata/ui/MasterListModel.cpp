/*
 * Presents a MasterList to Qt's table view and sets up the grids that show it. m_shown translates
 * grid columns to list columns, and every cell is read from the list when the view asks, so the
 * model keeps no rows of its own. Whatever changes the list's contents has to run inside reset, or
 * the view goes on with old row counts. The free functions prepare the grid, title its row numbers
 * and keep the current row of grid and list together.
 */
#include "masterdata/ui/MasterListModel.h"

#include "masterdata/ListExport.h"
#include "masterdata/MasterList.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/ColumnChoice.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QStyleOption>
#include <QStylePainter>
#include <QTableView>

namespace qv {

// Worked out once from the list's columns: with three columns of which the second is not shown,
// m_shown is 0 and 2, so grid column 1 is list column 2.
MasterListModel::MasterListModel(MasterList& list, QObject* parent) : QAbstractTableModel(parent), m_list(list)
{
    const QList<ListColumn>& columns = m_list.spec().columns;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].shown)
            m_shown << i;
}

// A valid parent means a cell, and the cells of a table have no children, hence 0.
int MasterListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.rowCount(); }

int MasterListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

// Does no range check, so the column must be within columnCount(); fieldOf checks and answers an
// empty name instead.
const ListColumn& MasterListModel::columnAt(int column) const { return m_list.spec().columns[m_shown[column]]; }

QString MasterListModel::fieldOf(int column) const
{
    return column >= 0 && column < m_shown.size() ? columnAt(column).field : QString();
}

QVariant MasterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_shown.size())
        return {};
    const ListColumn& column = columnAt(index.column());
    using K = ListColumn::Kind;
    switch (role) {
    case Qt::DisplayRole: {
        // A check column shows its mark alone; its value goes out under CheckStateRole.
        if (column.kind == K::Check)
            return {};
        const QVariantList& row = m_list.row(index.row());
        const int at = m_shown[index.column()];
        // A row with fewer values than the list has columns gives an empty value here instead of a
        // read past its end.
        return ListDisplayText(column, at < row.size() ? row[at] : QVariant());
    }
    case Qt::CheckStateRole:
        // Any value for this role makes the view draw a check box, so the other kinds must answer
        // none.
        if (column.kind != K::Check)
            return {};
        return dbv::toBool(m_list.value(index.row(), column.field)) ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
        // An inactive row is drawn grey, a negative amount red.
        const QString& active = m_list.spec().activeField;
        // Tested before the sign, so a negative amount in an inactive row is grey and not red.
        if (!active.isEmpty() && !dbv::toBool(m_list.value(index.row(), active)))
            return QColor(131, 131, 131);
        if (column.kind != K::Number && column.kind != K::Integer)
            return {};
        const QVariant value = m_list.value(index.row(), column.field);
        return !value.isNull() && value.toDouble() < 0 ? QVariant(QColor(Qt::red)) : QVariant();
    }
    case Qt::BackgroundRole: {
        // A row the list marks for attention (a receipt paid but not transmitted).
        const QString& alert = m_list.spec().alertField;
        // The column plays no part in this test, so the whole row gets the colour.
        if (alert.isEmpty() || !dbv::toBool(m_list.value(index.row(), alert)))
            return {};
        return QColor(255, 120, 120);
    }
    case Qt::TextAlignmentRole:
        if (column.kind == K::YesNo || column.kind == K::Check)
            return int(Qt::AlignCenter);
        if (column.kind == K::Integer || column.kind == K::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant MasterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row titles come from the base class, which numbers them from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_shown.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columnAt(section).title;
    // m_bold starts at -1, which no section equals, so no title is bold until a column is set.
    if (role == Qt::FontRole && section == m_bold) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

// All titles are announced as changed, because the column that was bold before must be redrawn
// too. With no columns the last section would be -1, which max raises to 0.
void MasterListModel::setBoldColumn(int column)
{
    m_bold = column;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void SetUpListGrid(QTableView* grid, MasterListModel* model, bool numberedRows)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    // The view must not sort by itself: the order of the rows belongs to the list, and the model
    // has no sort of its own.
    grid->setSortingEnabled(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(numberedRows);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    if (numberedRows)
        SetRowNumbersTitle(grid, RowNumbersTitle);
    OfferColumnChoice(grid);
    KeepWholeTextInTip(grid);
    // The one rule of the grids' widths, the row's name the last text to give way.
    for (int column = 0; column < model->columnCount(); ++column)
        if (!model->fieldOf(column).isEmpty() && model->fieldOf(column) == model->list().spec().nameField)
            GiveRoomLeftTo(grid, column);
    // Comes last, once the model's columns are in place and the name column has been marked to
    // take the room left.
    FitColumnsToContent(grid);
}

namespace {

// Draws the corner button of a grid as a header section with its text.
class CornerTitlePainter : public QObject {
public:
    using QObject::QObject;
    // Only painting is taken over; returning true keeps the button from painting itself on top,
    // and all other events go on to it, so it still works as a button.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        QStyleOptionHeader option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        QStylePainter painter(button);
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }
};

} // namespace

void SetRowNumbersTitle(QTableView* grid, const QString& title)
{
    // The view offers no access to its corner button, so it is looked up among the direct
    // children; a button deeper inside the grid cannot be taken for it. If none is found, the grid
    // is left as it was.
    auto* corner = grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (!corner)
        return;
    corner->setText(title);
    if (!corner->findChild<CornerTitlePainter*>())
        corner->installEventFilter(new CornerTitlePainter(corner));
    // The numbers' column is at least as wide as its title.
    grid->verticalHeader()->setMinimumWidth(grid->fontMetrics().horizontalAdvance(title) + 12);
}

// -1 stands for no current row and is also what a row past the end becomes: with 5 rows, 0 to 4
// are accepted and 5 gives -1.
void SelectListRow(QTableView* grid, MasterListModel& model, MasterList& list, int row)
{
    if (row < 0 || row >= model.rowCount()) {
        list.setCurrentRow(-1);
        return;
    }
    const QModelIndex index = model.index(row, 0);
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
    // The list is set after the grid, so it ends on this row whatever the grid's selection signals
    // have set off.
    list.setCurrentRow(row);
}

} // namespace qv
