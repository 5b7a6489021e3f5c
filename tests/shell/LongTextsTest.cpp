#include "shell/ui/LongTexts.h"
#include "tests/support/LongNames.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A grid of one column of texts, as a list shows its names.
struct OneColumnGrid {
    OneColumnGrid()
    {
        rows.setHorizontalHeaderLabels({QStringLiteral("Επωνυμία")});
        grid.setModel(&rows);
        grid.horizontalHeader()->setStretchLastSection(false);
        // A line a row, as the lists have it.
        grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
        KeepWholeTextInTip(&grid);
        grid.resize(1200, 400);
        grid.show();
    }
    int add(QStandardItem* item)
    {
        rows.appendRow(item);
        return rows.rowCount() - 1;
    }
    QStandardItemModel rows;
    QTableView grid;
};

} // namespace

// Whatever a grid's cell holds and however narrow its column, the cell shows
// the text from its start, and the tip a user reads there holds the whole
// text exactly when the column cuts it, in a grid whose texts wrap or not.
TEST(LongTexts, AGridsCellShowsTheWholeTextInItsTipExactlyWhenItCutsIt)
{
    OneColumnGrid g;
    QRandomGenerator random(20260412);
    int cut = 0;
    for (int i = 0; i < 200; ++i) {
        g.rows.removeRows(0, g.rows.rowCount());
        const QString text = test::RandomText(random).trimmed();
        if (text.isEmpty())
            continue;
        g.add(new QStandardItem(text));
        g.grid.setWordWrap(random.bounded(2) == 0);
        const int width = g.grid.fontMetrics().horizontalAdvance(text);
        // Well inside or well outside the column: a pixel of the margin is no rule's.
        const bool wide = random.bounded(2) == 0;
        g.grid.setColumnWidth(0, wide ? width + 30 + int(random.bounded(200)) : std::max(20, width - 20 - int(random.bounded(200))));
        if (!wide && g.grid.columnWidth(0) >= width)
            continue;
        SCOPED_TRACE(text.toStdString() + " in " + std::to_string(g.grid.columnWidth(0))
                     + (g.grid.wordWrap() ? " wrapping" : ""));
        EXPECT_EQ(IsCellTextCut(&g.grid, g.rows.index(0, 0)), !wide);
        if (wide)
            EXPECT_EQ(test::CellTip(&g.grid, 0, 0), QString());
        else
            EXPECT_TRUE(test::ReadsFromItsStartAndWholeInItsTip({&g.grid, 0, 0}, text));
        cut += wide ? 0 : 1;
    }
    EXPECT_GT(cut, 50);
}

// What the grid shows whole needs no tip; a tip the model gives its cell (a
// hint, a refusal's reasons) stays, under the whole text when the cell is cut.
TEST(LongTexts, ATextShownWholeHasNoTipAndACellsOwnTipStaysUnderIt)
{
    const QString name = test::EightyCharacterName;
    struct Case {
        const char* what;
        bool wrapped;    // the grid's texts wrap, the row as tall as the text needs
        bool checkMark;  // the cell also holds a check mark
        QString ownTip;  // the model's tip of the cell
        int extraWidth;  // the column's width beyond the text's
        QString tip;     // what the user reads
    };
    const Case cases[] = {
        {"a name that fits", false, false, {}, 30, {}},
        {"a name cut", false, false, {}, -200, WrappingTip(name)},
        {"a name wrapped in a row as tall as it needs", true, false, {}, -200, {}},
        {"a name that fits but for its check mark", false, true, {}, 4, WrappingTip(name)},
        {"a cell cut with a tip of its own", false, false, QStringLiteral("Άκυρο ΑΦΜ"), -200,
         WrappingTip(name + QStringLiteral("\nΆκυρο ΑΦΜ"))},
        {"a cell cut with a tip of its own that wraps", false, false, WrappingTip(QStringLiteral("Άκυρο ΑΦΜ\nΛάθος ΦΠΑ")), -200,
         WrappingTip(name + QStringLiteral("\nΆκυρο ΑΦΜ\nΛάθος ΦΠΑ"))},
        {"a cell shown whole with a tip of its own", false, false, QStringLiteral("Άκυρο ΑΦΜ"), 30, QStringLiteral("Άκυρο ΑΦΜ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneColumnGrid g;
        auto* item = new QStandardItem(name);
        if (c.checkMark) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
        }
        if (!c.ownTip.isEmpty())
            item->setToolTip(c.ownTip);
        g.add(item);
        g.grid.setWordWrap(c.wrapped);
        g.grid.setColumnWidth(0, g.grid.fontMetrics().horizontalAdvance(name) + 2 * 4 + c.extraWidth);
        if (c.wrapped) {
            WrapColumnTexts(&g.grid, 0);
            QApplication::processEvents();
            ASSERT_GE(g.grid.rowHeight(0), 2 * g.grid.fontMetrics().lineSpacing()) << "the name wraps";
        }
        EXPECT_EQ(test::CellTip(&g.grid, 0, 0), c.tip);
    }
}
