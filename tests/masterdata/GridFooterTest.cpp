/*
 * Checks that a footer sum widens its grid column enough to be read whole. One column is taken
 * through its life: fitted to its cells, given a sum, fitted again once shown, given a longer sum,
 * narrowed by hand and fitted without a sum. Each step starts from the width the previous one
 * left, so their order matters.
 */
#include "masterdata/ui/GridFooter.h"
#include "shell/ui/HeaderLayout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A sum cut at its column's edge reads as another amount ("30,00 €" for
// "1.280,00 €"): its column keeps room for it whenever the program sizes the
// columns, a later run's sum included, and the user may still make it narrower.
TEST(GridFooter, ASumIsReadWholeHoweverTheColumnsAreFitted)
{
    QStandardItemModel rows;
    rows.setHorizontalHeaderLabels({QStringLiteral("Περιγραφή"), QStringLiteral("Αξία")});
    rows.appendRow({new QStandardItem(QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24%")), new QStandardItem(QStringLiteral("1,00"))});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QTableView(&window);
    grid->setModel(&rows);
    auto* footer = new TGridFooter(grid, &window);
    layout->addWidget(grid);
    layout->addWidget(footer);
    window.resize(900, 300);
    QHeaderView* header = grid->horizontalHeader();

    QFont bold = footer->font();
    bold.setBold(true);
    // The width of the text in the footer's font made bold, plus 6 pixels of room.
    const auto needed = [&](const QString& text) { return QFontMetrics(bold).horizontalAdvance(text) + 6; };

    FitColumnsToContent(grid);
    // The width the cells alone ask for, kept as the baseline and reused below as the user's
    // narrower choice.
    const int fitted = header->sectionSize(1);
    const QString sum = QStringLiteral("1.234.567,89 €");
    ASSERT_LT(fitted, needed(sum)) << "the case needs a sum wider than its column's cells";

    footer->setText(1, sum);
    EXPECT_GE(header->sectionSize(1), needed(sum)) << "at once";
    window.show();
    QApplication::processEvents();
    FitColumnsToContent(grid);
    EXPECT_GE(header->sectionSize(1), needed(sum)) << "when the shown grid's columns are fitted again";

    const QString longer = QStringLiteral("-12.345.678,90 €");
    footer->clear();
    footer->setText(1, longer);
    EXPECT_GE(header->sectionSize(1), needed(longer)) << "a later run's longer sum";

    // The longer sum is still set here, so a footer that forced its width on each resize would
    // fail.
    header->resizeSection(1, fitted);
    EXPECT_EQ(header->sectionSize(1), fitted) << "the user's own width stays";

    footer->clear();
    FitColumnsToContent(grid);
    EXPECT_LT(header->sectionSize(1), needed(sum)) << "without a sum the column fits its cells again";
}

} // namespace
