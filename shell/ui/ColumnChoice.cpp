/*
 * Builds a menu of checkable actions, one for each column of a grid, and applies each tick to the
 * grid's header. Right clicks on the header build a fresh menu, so its ticks and enabled actions
 * match the columns at that moment. Each change, from a single column or from the action that
 * shows all, goes through setColumnShown.
 */
#include "shell/ui/ColumnChoice.h"

#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace qv {

namespace {

int shownColumns(const QHeaderView* header) { return header->count() - header->hiddenSectionCount(); }

void setColumnShown(QTableView* grid, int column, bool shown)
{
    QHeaderView* header = grid->horizontalHeader();
    // A column already in the wanted state is left alone, so showing all columns touches just the
    // hidden ones.
    if (shown == !header->isSectionHidden(column))
        return;
    if (shown)
        ShowColumnWithRoom(grid, column);
    else if (shownColumns(header) > 1)
        header->hideSection(column);
    MarkColumnsArrangedByUser(grid);
}

QString titleOf(const QTableView* grid, int column)
{
    const QString title = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Positions count from 0, so an untitled column in third place reads "Στήλη 3".
    return title.isEmpty() ? QStringLiteral("Στήλη %1").arg(grid->horizontalHeader()->visualIndex(column) + 1) : title;
}

} // namespace

QMenu* ColumnChoiceMenu(QTableView* grid, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnColumns"));
    QHeaderView* header = grid->horizontalHeader();
    const bool lastShown = shownColumns(header) == 1;
    for (int visual = 0; visual < header->count(); ++visual) {
        // The menu follows the order on screen, while the model and the header's hiding work with
        // logical columns; the action keeps the logical one.
        const int column = header->logicalIndex(visual);
        QAction* action = menu->addAction(titleOf(grid, column));
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        action->setEnabled(!(lastShown && action->isChecked()));
        QObject::connect(action, &QAction::toggled, grid,
                         [grid, column](bool shown) { setColumnShown(grid, column, shown); });
    }
    menu->addSeparator();
    QAction* all = menu->addAction(AllColumnsCaption);
    all->setObjectName(QStringLiteral("aAllColumns"));
    all->setEnabled(header->hiddenSectionCount() > 0);
    QObject::connect(all, &QAction::triggered, grid, [grid] {
        QHeaderView* header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            setColumnShown(grid, header->logicalIndex(visual), true);
    });
    return menu;
}

void OfferColumnChoice(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QWidget::customContextMenuRequested, grid, [grid](const QPoint& at) {
        QMenu* menu = ColumnChoiceMenu(grid, grid);
        // popup() returns at once, so the menu has to outlive this call and delete itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(grid->horizontalHeader()->viewport()->mapToGlobal(at));
    });
}

} // namespace qv
