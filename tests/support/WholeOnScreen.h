#pragma once

#include "masterdata/ui/GridFooter.h"
#include "tests/support/LongNames.h"
#include "tests/support/WindowManager.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStringList>
#include <QTableView>
#include <QWidget>

namespace qv::test {

// What a shop would find cut or out of sight in a window on its screen, one
// line each; empty when the window reads whole:
// - its frame (a work window's in the main window's frame) within the
//   screen's work area (the main window's);
// - a text box too narrow for its text showing the text's start, and the
//   whole text in its tip;
// - a window's title whole in its title bar: read back from what the window
//   manager drew where one draws it (titles, a TitleBarReader), offscreen at
//   least as wide as its title in its own font, bold; its buttons' texts
//   whole, and no strip left empty under its last row of fields or buttons;
// - in every grid it shows: every column of figures whole and in sight with
//   the grid scrolled to its start, and every figure of a footer under it
//   whole and in sight; no column under its readable width (ReadableWidth)
//   where the columns up to the last one of figures can all have theirs in
//   the grid's room. Where they cannot (fifteen columns in a window narrowed
//   to two thirds of the screen), no grid shows them all readable with its
//   figures in sight: the texts give way below their readable widths, a
//   column of codes keeps its values whole, and a title cut reads whole in
//   its tip.
QStringList NotWholeOnScreen(QWidget* window, TitleBarReader* titles = nullptr);
// The same of one grid: its figures whole and in sight, no column under its
// readable width where all can have theirs (else what is cut as above), its
// footers' figures whole and in sight.
QStringList GridNotWhole(QTableView* grid);

namespace whole_detail {

inline QString rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString gridName(const QTableView* grid)
{
    return grid->objectName().isEmpty() ? QStringLiteral("a grid") : grid->objectName();
}

inline QString columnName(const QTableView* grid, int column)
{
    return QStringLiteral("«%1»").arg(grid->model()->headerData(column, Qt::Horizontal).toString());
}

// What the style takes of a cell's width beside its text (its margins and the grid line).
inline int cellMargins(const QTableView* grid)
{
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return (grid->showGrid() ? 1 : 0) + 2 * margin;
}

// The room the style leaves a cell's text.
inline int textRoom(const QTableView* grid, int column)
{
    return grid->horizontalHeader()->sectionSize(column) - cellMargins(grid);
}

// The rows read for a column's widths and kinds: a page of a list.
inline constexpr int RowsRead = 100;

// A column of figures: its values aligned right, as the lists align amounts and numbers.
inline bool figures(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    if (model->rowCount(grid->rootIndex()) == 0)
        return false;
    const QVariant alignment = model->index(0, column, grid->rootIndex()).data(Qt::TextAlignmentRole);
    return alignment.isValid() && (alignment.toInt() & Qt::AlignRight);
}

// A column's values in the rows read: the widest, and whether any holds a
// letter (a text; values without one are figures or codes).
struct ColumnValues {
    int widest = 0;
    bool letters = false;
};

inline ColumnValues valuesOf(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    const QFontMetrics metrics = grid->fontMetrics();
    ColumnValues values;
    for (int r = 0; r < std::min(model->rowCount(grid->rootIndex()), RowsRead); ++r) {
        const QString text = model->index(r, column, grid->rootIndex()).data().toString();
        values.widest = std::max(values.widest, metrics.horizontalAdvance(text));
        values.letters = values.letters || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    }
    return values;
}

} // namespace whole_detail

// The least width at which a shop reads a column: its title whole, and its
// values whole where they are figures or codes (no letter in them: a VAT
// number, a MARK, a date, which cut read as others); a text at least as far
// as sixteen average characters of the grid's font (a name's first words),
// the rest read in its tip.
inline int ReadableWidth(const QTableView* grid, int column)
{
    using namespace whole_detail;
    const ColumnValues shown = valuesOf(grid, column);
    const int values = (figures(grid, column) || !shown.letters)
                           ? shown.widest
                           : std::min(shown.widest, 16 * grid->fontMetrics().averageCharWidth());
    return std::max(values + cellMargins(grid), grid->horizontalHeader()->sectionSizeHint(column));
}

namespace whole_detail {

inline void checkGrid(QTableView* grid, QStringList& found)
{
    if (!grid->isVisible() || !grid->model())
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int scrolled = header->offset();
    header->setOffset(0);
    const int room = grid->viewport()->width();
    const auto inSight = [&](int column) {
        const int left = header->sectionViewportPosition(column);
        return left >= 0 && left + header->sectionSize(column) <= room;
    };
    const QString name = gridName(grid);
    const int rows = std::min(grid->model()->rowCount(grid->rootIndex()), RowsRead);
    QList<TGridFooter*> footers;
    for (TGridFooter* footer : grid->window()->findChildren<TGridFooter*>())
        if (footer->isVisible() && footer->grid() == grid)
            footers << footer;
    // Whether the shown columns up to the last one of figures or of a
    // footer's figure (else all of them) can have their readable widths in
    // the grid's room.
    int need = 0;
    int needUpToFigures = 0;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        need += ReadableWidth(grid, c);
        if (figures(grid, c) || std::any_of(footers.begin(), footers.end(), [c](TGridFooter* f) { return !f->text(c).isEmpty(); }))
            needUpToFigures = need;
    }
    const bool allReadable = (needUpToFigures > 0 ? needUpToFigures : need) <= room;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int width = header->sectionSize(c);
        if (const int readable = ReadableWidth(grid, c); width < readable) {
            const ColumnValues values = valuesOf(grid, c);
            if (allReadable)
                found << QStringLiteral("%1: %2 is %3 px, under its readable %4").arg(name, columnName(grid, c))
                             .arg(width).arg(readable);
            else if (!values.letters && !figures(grid, c) && values.widest > textRoom(grid, c))
                found << QStringLiteral("%1: %2 cuts its codes (%3 px of %4)").arg(name, columnName(grid, c))
                             .arg(width).arg(values.widest + cellMargins(grid));
            else if (const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                     width < header->sectionSizeHint(c) && TitleTip(header, c) != WrappingTip(title))
                found << QStringLiteral("%1: %2 is cut to %3 px, its title whole in no tip").arg(name, columnName(grid, c))
                             .arg(width);
        }
        if (!figures(grid, c))
            continue;
        if (!inSight(c))
            found << QStringLiteral("%1: the figures of %2 are out of sight (%3 to %4 of %5 px)")
                         .arg(name, columnName(grid, c))
                         .arg(header->sectionViewportPosition(c))
                         .arg(header->sectionViewportPosition(c) + header->sectionSize(c))
                         .arg(room);
        for (int r = 0; r < rows; ++r) {
            const QString text = grid->model()->index(r, c, grid->rootIndex()).data().toString();
            if (grid->fontMetrics().horizontalAdvance(text) > textRoom(grid, c)) {
                found << QStringLiteral("%1: %2 cuts «%3»").arg(name, columnName(grid, c), text);
                break;
            }
        }
    }
    // The footers under it.
    for (TGridFooter* footer : footers) {
        QFont bold = footer->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int c = 0; c < header->count(); ++c) {
            const QString text = footer->text(c);
            if (text.isEmpty() || header->isSectionHidden(c)) // a hidden column's is not drawn
                continue;
            if (!inSight(c))
                found << QStringLiteral("%1: the footer's «%2» is out of sight").arg(name, text);
            else if (metrics.horizontalAdvance(text) > header->sectionSize(c) - 2)
                found << QStringLiteral("%1: the footer's «%2» is cut").arg(name, text);
        }
    }
    header->setOffset(scrolled);
}

// A text box whose text is longer than its room shows the text's start, and
// the whole text in its tip (a name, an activity, an address of a hundred
// characters in an edit window).
inline void checkLongTexts(QWidget* window, QStringList& found)
{
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisible() || box->echoMode() != QLineEdit::Normal || box->text().isEmpty()
            || qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<QAbstractSpinBox*>(box->parentWidget())
            || box->width() >= box->fontMetrics().horizontalAdvance(box->text()))
            continue;
        if (const testing::AssertionResult read = ReadsFromItsStartAndWholeInItsTip(ShownIn{box}, box->text()); !read)
            found << QStringLiteral("the box %1 «%2»: %3")
                         .arg(box->objectName(), box->text(), QString::fromUtf8(read.message()));
    }
}

inline void checkButtons(QWidget* window, QStringList& found)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty() || button->inherits("QToolButton"))
            continue;
        if (button->width() < button->sizeHint().width())
            found << QStringLiteral("the button «%1» is cut (%2 of %3 px)")
                         .arg(button->text())
                         .arg(button->width())
                         .arg(button->sizeHint().width());
    }
}

// Under the window's lowest row of fields or buttons, no more than its
// layout's margin: a strip left empty under the buttons reads as a fault.
inline void checkNoStrip(QWidget* window, QStringList& found)
{
    QLayout* layout = window->layout();
    if (!layout)
        return;
    int bottom = 0;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow())
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    const int strip = window->height() - bottom - layout->contentsMargins().bottom();
    if (bottom > 0 && strip > layout->spacing() + 2)
        found << QStringLiteral("a strip of %1 px is left empty under its last row").arg(strip);
}

} // namespace whole_detail

inline QStringList GridNotWhole(QTableView* grid)
{
    QStringList found;
    whole_detail::checkGrid(grid, found);
    return found;
}

inline QStringList NotWholeOnScreen(QWidget* window, TitleBarReader* titles)
{
    using namespace whole_detail;
    QStringList found;
    if (!window || !window->isVisible())
        return {QStringLiteral("not shown")};
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->mdiArea()) {
        const QRect area = sub->mdiArea()->viewport()->rect();
        if (!area.contains(sub->geometry()))
            found << QStringLiteral("its frame %1 runs past the main window's frame %2").arg(rect(sub->geometry()), rect(area));
        if (QWidget* main = sub->mdiArea()->window(); main->screen()
                                                     && !main->screen()->availableGeometry().contains(main->frameGeometry()))
            found << QStringLiteral("the main window's frame %1 runs past the work area").arg(rect(main->frameGeometry()));
    } else if (window->isWindow()) {
        const QRect area = window->screen()->availableGeometry();
        if (titles) {
            // The frame and the title as the window manager drew them.
            titles->settle(window);
            if (const std::optional<DrawnFrame> drawn = titles->frameOf(window); drawn && !area.contains(drawn->frame))
                found << QStringLiteral("its frame %1 runs past the work area %2").arg(rect(drawn->frame), rect(area));
            if (const QString cut = titles->titleCut(window); !cut.isEmpty())
                found << cut;
        } else {
            if (!area.contains(window->frameGeometry()))
                found << QStringLiteral("its frame %1 runs past the work area %2").arg(rect(window->frameGeometry()), rect(area));
            // No title bar is drawn offscreen: the title needs at least its text, bold.
            QFont bold = window->font();
            bold.setBold(true);
            if (const int text = QFontMetrics(bold).horizontalAdvance(window->windowTitle()); window->width() < text)
                found << QStringLiteral("its title «%1» is cut: %2 px wide, its text alone %3")
                             .arg(window->windowTitle())
                             .arg(window->width())
                             .arg(text);
        }
        checkNoStrip(window, found);
    }
    checkButtons(window, found);
    checkLongTexts(window, found);
    for (QTableView* grid : window->findChildren<QTableView*>())
        checkGrid(grid, found);
    return found;
}

} // namespace qv::test
