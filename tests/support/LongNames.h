#pragma once

#include "shell/ui/LongTexts.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QToolTip>
#include <gtest/gtest.h>

namespace qv::test {

// A counterparty's name of 80 characters, longer than any list or box of the
// program gives a name room for on a laptop's screen.
inline const QString EightyCharacterName =
    QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΜΕ ΕΔΡΑ ΣΤΗ ΡΟΔΟ");

// A text of 1 to 139 characters drawn at random from Greek and Latin letters
// with and without accents, digits, spaces and the marks names and
// addresses hold, markup's among them.
inline QString RandomText(QRandomGenerator& random)
{
    static const QString letters =
        QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθάέήίόύώϊΐ abcdefwxyzWMQ0123456789.,-&()'\"<>");
    QString text;
    const int length = int(random.bounded(1, 140));
    for (int i = 0; i < length; ++i)
        text += letters.at(int(random.bounded(letters.size())));
    return text;
}

// Where a box's cursor is drawn: at the box's left while its text shows
// from its start.
inline int DrawnCursorX(QLineEdit* box)
{
    box->grab();
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// Takes a tip off the screen at once (Qt's own hiding waits for a timer,
// and a tip still shown would read as the next cell's).
inline void HideTipNow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("qtooltip_label"))
            window->hide();
}

// The tip a user reads when the mouse rests on a grid's cell; empty for none.
inline QString CellTip(QTableView* grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    HideTipNow();
    QHelpEvent event(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    HideTipNow();
    return tip;
}

// The tip a user reads when the mouse rests on a column's title; empty for none.
inline QString TitleTip(QHeaderView* titles, int column)
{
    const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
    HideTipNow();
    QHelpEvent event(QEvent::ToolTip, at, titles->viewport()->mapToGlobal(at));
    QApplication::sendEvent(titles->viewport(), &event);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    HideTipNow();
    return tip;
}

// With QV_SCREENSHOTS set, pictures a window with the tip of a grid's cell
// over it, under the cell's start where the mouse rests (kept inside the
// picture: the test screen is smaller than the window).
inline void SaveScreenshotWithCellTip(QWidget* window, QTableView* grid, int row, int column, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QRect cell = grid->visualRect(index);
    const QPoint at(cell.left() + 8, cell.center().y());
    HideTipNow();
    QHelpEvent event(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (tip->objectName() != QLatin1String("qtooltip_label") || !tip->isVisible())
            continue;
        QPixmap picture = window->grab();
        QPoint place = grid->viewport()->mapTo(window, at + QPoint(2, cell.height()));
        place.setX(std::max(0, std::min(place.x(), picture.width() - tip->width())));
        QPainter painter(&picture);
        painter.drawPixmap(place, tip->grab());
        painter.end();
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    HideTipNow();
}

// Where a text is shown: a text box, a drop-down, or a grid's cell.
struct ShownIn {
    QWidget* widget = nullptr; // the box, the drop-down or the grid
    int row = -1;              // the grid's cell
    int column = -1;
};

// A text too long for where it is shown reads from its start, and whole in
// the tip a user reads there: a box's or a drop-down's tooltip holds it (above
// the box's hint), a grid's cell shows it whole in a tip when the mouse rests
// on it (above the cell's own tip).
inline testing::AssertionResult ReadsFromItsStartAndWholeInItsTip(const ShownIn& where, const QString& text)
{
    QApplication::processEvents();
    if (auto* box = qobject_cast<QLineEdit*>(where.widget)) {
        if (box->text() != text)
            return testing::AssertionFailure() << "the box shows " << box->text().toStdString();
        if (box->width() >= box->fontMetrics().horizontalAdvance(text))
            return testing::AssertionFailure() << "the box holds the text whole: nothing to tell";
        if (DrawnCursorX(box) >= box->width() / 4)
            return testing::AssertionFailure() << "the box shows the text's end";
        if (!box->toolTip().startsWith(text))
            return testing::AssertionFailure() << "the tip is " << box->toolTip().toStdString();
        return testing::AssertionSuccess();
    }
    if (auto* box = qobject_cast<QComboBox*>(where.widget)) {
        if (box->currentText() != text)
            return testing::AssertionFailure() << "the drop-down shows " << box->currentText().toStdString();
        if (box->width() >= box->fontMetrics().horizontalAdvance(text))
            return testing::AssertionFailure() << "the drop-down holds the text whole: nothing to tell";
        if (box->lineEdit() && DrawnCursorX(box->lineEdit()) >= box->width() / 4)
            return testing::AssertionFailure() << "the drop-down shows the text's end";
        if (!box->toolTip().startsWith(text))
            return testing::AssertionFailure() << "the tip is " << box->toolTip().toStdString();
        return testing::AssertionSuccess();
    }
    if (auto* grid = qobject_cast<QTableView*>(where.widget)) {
        const QModelIndex index = grid->model()->index(where.row, where.column);
        if (index.data().toString() != text)
            return testing::AssertionFailure() << "the cell shows " << index.data().toString().toStdString();
        if (grid->isColumnHidden(where.column))
            return testing::AssertionFailure() << "the column is hidden";
        if (grid->columnWidth(where.column) >= grid->fontMetrics().horizontalAdvance(text))
            return testing::AssertionFailure() << "the column holds the text whole: nothing to tell";
        // Drawn from its left, elided at its end, a cell's text shows its start.
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        if (grid->textElideMode() != Qt::ElideRight
            || (alignment.isValid() && (alignment.toInt() & (Qt::AlignRight | Qt::AlignHCenter))))
            return testing::AssertionFailure() << "the cell shows the text's end";
        // The whole text, wrapping, above the tip the cell had (a hint).
        const QString tip = CellTip(grid, where.row, where.column);
        if (!tip.startsWith(WrappingTip(text).chopped(QStringLiteral("</p></qt>").size())))
            return testing::AssertionFailure() << "the tip is «" << tip.toStdString() << "»";
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not a box, a drop-down or a grid";
}

} // namespace qv::test
