/*
 * Paints one line of texts under a grid, taking each position from the grid's header at every
 * paint. Nothing about the columns is cached, so a resize, move or scroll needs only a repaint.
 * Texts are kept by model column, and each also reserves width in the grid until clear gives it
 * back.
 */
#include "masterdata/ui/GridFooter.h"

#include "masterdata/ListExport.h"
#include "masterdata/MasterList.h"
#include "masterdata/ui/MasterListModel.h"
#include "shell/ui/HeaderLayout.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace qv {

TGridFooter::TGridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    QHeaderView* header = grid->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

// The text is measured in bold because it is painted in bold. One 50 pixels wide keeps its column
// at 56 or more.
void TGridFooter::setText(int modelColumn, const QString& text)
{
    m_texts.insert(modelColumn, text);
    // A sum cut at its column's edge reads as another amount: the column
    // keeps room for it, now and when the grid's columns are fitted again.
    KeepColumnWidthAtLeast(m_grid, modelColumn, boldMetrics().horizontalAdvance(text) + TextMargins);
    update();
}

void TGridFooter::setRowHeaderText(const QString& text)
{
    m_rowHeader = text;
    update();
}

// The widths are released first, since the keys of m_texts are what tells which columns were held.
void TGridFooter::clear()
{
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        KeepColumnWidthAtLeast(m_grid, it.key(), 0);
    m_texts.clear();
    m_rowHeader.clear();
    update();
}

QFont TGridFooter::boldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QFontMetrics TGridFooter::boldMetrics() const { return QFontMetrics(boldFont()); }

QSize TGridFooter::sizeHint() const { return {100, fontMetrics().height() + 6}; }

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setFont(boldFont());
    QHeaderView* header = m_grid->horizontalHeader();
    // The grid's cells start after its frame and row header.
    const int offset = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0))).x();
    if (!m_rowHeader.isEmpty() && m_grid->verticalHeader()->isVisible())
        painter.drawText(QRect(0, 0, offset, height()).adjusted(2, 0, -2, 0), Qt::AlignCenter, m_rowHeader);
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        // The text of a hidden column stays stored and is drawn again once the column is shown.
        if (header->isSectionHidden(it.key()))
            continue;
        // The header turns the model column into its place on screen, moves and scrolling
        // included. With offset 30, position 100 and size 80 the cell runs from 130 to 210, and
        // the text gets 132 to 206.
        const QRect cell(offset + header->sectionViewportPosition(it.key()), 0, header->sectionSize(it.key()),
                         height());
        painter.drawText(cell.adjusted(TextMargins / 3, 0, -TextMargins * 2 / 3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         it.value());
    }
}

// Starts from clear, so an empty list leaves a blank line and no old sums. That also drops the row
// header text, which therefore has to be set after this call. A total whose column is not shown
// gets no text.
void TGridFooter::showTotals(const MasterListModel& model, MasterList& list)
{
    clear();
    if (list.rowCount() == 0)
        return;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString field = model.fieldOf(column);
        if (list.spec().totals.contains(field))
            setText(column, list.totalText(field));
    }
}

} // namespace qv
