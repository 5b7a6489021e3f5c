#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace qv::test {

// Whether a grid's cell shows its text whole: its column leaves the text the
// room the style draws it in (the cell less its margins and the grid line).
inline bool CellReadsWhole(const QTableView* grid, int row, int column)
{
    const QString text = grid->model()->index(row, column).data().toString();
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int room = grid->horizontalHeader()->sectionSize(column) - (grid->showGrid() ? 1 : 0) - 2 * margin;
    return room >= grid->fontMetrics().horizontalAdvance(text);
}

// Every row's text in a column whole.
inline bool ColumnReadsWhole(const QTableView* grid, int column)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (!CellReadsWhole(grid, row, column))
            return false;
    return true;
}

// Drags the right edge of a column's title by dx pixels, as a user widens or
// narrows the column.
inline void DragColumnEdge(QHeaderView* header, int column, int dx)
{
    const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(dx, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

// Drags a column's edge until the column is `width` pixels wide, as a user
// sizes it by hand (the program keeps such a width).
inline void SizeColumnByHand(QHeaderView* header, int column, int width)
{
    DragColumnEdge(header, column, width - header->sectionSize(column));
}

// Drags a column's title to where another one's stands, as a user moves a column.
inline void DragColumnTitle(QHeaderView* header, int column, int onto)
{
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    const QPoint to(header->sectionViewportPosition(onto) + 4, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from + (to - from) / 2);
    QTest::mouseMove(header->viewport(), to);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
}

// Right-clicks a column's title, as a user opens the titles' menu: the menu
// shown, or null when none is.
inline QMenu* OpenTitlesMenu(QHeaderView* header, int column)
{
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The texts of a menu's entries, each after "[x] " when checked, "[ ] " when
// it can be checked and is not, "(off) " after that when it is disabled.
inline QStringList MenuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        QString entry = action->isCheckable() ? (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                                              : QString();
        if (!action->isEnabled())
            entry += QStringLiteral("(off) ");
        entries << entry + action->text();
    }
    return entries;
}

// Clicks the entry of an open menu that reads text, as a user picks it (the
// menu closes); false when the menu has no such entry.
inline bool ClickMenuEntry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text && !action->isSeparator()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

} // namespace qv::test
