#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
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

} // namespace qv::test
