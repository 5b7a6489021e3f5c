#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/ui/ColumnChoice.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LongNames.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

using namespace qv;

namespace {

QStandardItem* amount(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A list of documents as the program shows them: the date, the customer's
// name, the VAT number and the total; then, hidden at first, the MARK and the
// myDATA state.
struct DocumentsGrid {
    enum Column { Date, Name, Vat, Total, Mark, State };
    DocumentsGrid()
    {
        rows.setHorizontalHeaderLabels({QStringLiteral("Ημερ/νία"), QStringLiteral("Επωνυμία"), QStringLiteral("Α.Φ.Μ."),
                                        QStringLiteral("Συνολ. Αξία"), QStringLiteral("Μ.Αρ.Κ."),
                                        QStringLiteral("Κατάσταση myDATA")});
        for (const QString& name : {test::EightyCharacterName, QStringLiteral("ΑΛΦΑ Ο.Ε.")})
            rows.appendRow({new QStandardItem(QStringLiteral("12/03/2026")), new QStandardItem(name),
                            new QStandardItem(QStringLiteral("800000051")), amount(QStringLiteral("1.234.567,89")),
                            new QStandardItem(QString()), new QStandardItem(QStringLiteral("Αναμονή"))});
        grid.setModel(&rows);
        grid.horizontalHeader()->setStretchLastSection(true);
        grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6); // a line a row
        KeepWholeTextInTip(&grid);
    }
    // Every shown column but the name within the grid's room.
    testing::AssertionResult othersInSight()
    {
        QHeaderView* header = grid.horizontalHeader();
        for (int c = 0; c < rows.columnCount(); ++c) {
            if (header->isSectionHidden(c) || c == Name)
                continue;
            if (!test::ColumnReadsWhole(&grid, c))
                return testing::AssertionFailure() << "column " << c << " is cut";
            if (header->sectionViewportPosition(c) + header->sectionSize(c) > grid.viewport()->width())
                return testing::AssertionFailure() << "column " << c << " is out of sight";
        }
        return testing::AssertionSuccess();
    }
    // New values read into the MARK and the state, longer than what they showed.
    void sent()
    {
        for (int row = 0; row < rows.rowCount(); ++row) {
            rows.setItem(row, Mark, new QStandardItem(QStringLiteral("400001923874561")));
            rows.setItem(row, State, new QStandardItem(QStringLiteral("2.Διαβίβαση σύνοψης και ακύρωσης")));
        }
        Q_EMIT rows.layoutChanged(); // as a list's model tells a new read
        QApplication::processEvents();
    }
    QStandardItemModel rows;
    QTableView grid;
};

class ColumnWidths : public testing::Test {
protected:
    void SetUp() override { AppHome::setOverride(home.path()); }
    void TearDown() override { AppHome::setOverride(QString()); }
    test::TestHome home;
};

} // namespace

// The name takes the room the other columns leave: a long one is cut (whole
// in its tip) so that the VAT number and the total stay in sight on a
// laptop's screen and in a narrower window, and a wider window gives the name
// the room it gains.
TEST_F(ColumnWidths, TheNameTakesTheRoomLeftAndTheOthersStayInSight)
{
    DocumentsGrid d;
    d.grid.setColumnHidden(DocumentsGrid::Mark, true);
    d.grid.setColumnHidden(DocumentsGrid::State, true);
    GiveRoomLeftTo(&d.grid, DocumentsGrid::Name);
    FitColumnsToContent(&d.grid);
    QHeaderView* header = d.grid.horizontalHeader();
    d.grid.resize(450, 300);
    d.grid.show();
    QApplication::processEvents();
    ASSERT_LT(d.grid.viewport()->width(), d.grid.fontMetrics().horizontalAdvance(test::EightyCharacterName))
        << "the case needs a name wider than the grid";
    for (const int width : {450, 360, 700, 2400}) {
        SCOPED_TRACE(width);
        d.grid.resize(width, 300);
        QApplication::processEvents();
        EXPECT_TRUE(d.othersInSight());
        EXPECT_GE(header->sectionSize(DocumentsGrid::Name), header->sectionSizeHint(DocumentsGrid::Name));
        EXPECT_EQ(header->length(), d.grid.viewport()->width()) << "the name takes the room left";
        if (width == 2400)
            EXPECT_TRUE(test::ColumnReadsWhole(&d.grid, DocumentsGrid::Name));
        else
            EXPECT_TRUE(test::ReadsFromItsStartAndWholeInItsTip({&d.grid, 0, DocumentsGrid::Name}, test::EightyCharacterName));
    }
    // Too narrow for the others even beside the name's title: the grid
    // scrolls, and the name keeps a readable width (two thirds of the grid).
    d.grid.resize(260, 300);
    QApplication::processEvents();
    ASSERT_GT(header->length() - header->sectionSize(DocumentsGrid::Name) + header->sectionSizeHint(DocumentsGrid::Name),
              d.grid.viewport()->width());
    EXPECT_GE(header->sectionSize(DocumentsGrid::Name), d.grid.viewport()->width() * 2 / 3);
}

// A code cut reads as another code: where the room is short the name and the
// state give way, and the date, the VAT number and the MARK keep their values
// whole at every width, the total in sight where the texts leave it room.
TEST_F(ColumnWidths, ACodeKeepsItsValuesWholeWhereTheTextsGiveWay)
{
    DocumentsGrid d;
    d.sent();
    FitColumnsToContent(&d.grid);
    d.grid.resize(900, 300);
    d.grid.show();
    int stateGaveWay = 0;
    for (int width = 900; width >= 420; width -= 20) {
        SCOPED_TRACE(width);
        d.grid.resize(width, 300);
        QApplication::processEvents();
        for (const int code : {DocumentsGrid::Date, DocumentsGrid::Vat, DocumentsGrid::Mark, DocumentsGrid::Total})
            EXPECT_TRUE(test::ColumnReadsWhole(&d.grid, code)) << "column " << code;
        if (!test::ColumnReadsWhole(&d.grid, DocumentsGrid::State))
            ++stateGaveWay;
    }
    EXPECT_GT(stateGaveWay, 0) << "the case needs widths where the texts give way";
}

// A column shown from the titles' menu, or over a layout the user arranged
// or kept, follows its values as they are read: a MARK shown while the
// documents had none reads whole once they have one, as does a longer state.
// A width the user set by hand stays, in the window and in the kept layout.
// A layout kept before the widths set by hand were noted loads as it was,
// and its columns follow their values.
TEST_F(ColumnWidths, AColumnShownFollowsItsValuesUnlessTheUserSizedItByHand)
{
    const auto open = [](DocumentsGrid& d, const QString& keptLayout) {
        if (keptLayout.isEmpty() || !RestoreHeaderLayout(d.grid.horizontalHeader(), keptLayout)) {
            d.grid.setColumnHidden(DocumentsGrid::Mark, true);
            d.grid.setColumnHidden(DocumentsGrid::State, true);
        }
        GiveRoomLeftTo(&d.grid, DocumentsGrid::Name);
        if (keptLayout.isEmpty())
            FitColumnsToContent(&d.grid);
        else
            KeepValuesWhole(&d.grid);
        OfferColumnChoice(&d.grid);
        d.grid.resize(1300, 300);
        d.grid.show();
        QApplication::processEvents();
    };
    DocumentsGrid d;
    open(d, {});
    QHeaderView* header = d.grid.horizontalHeader();
    // No document has its MARK yet when the user shows it and the state.
    for (const QString& title : {QStringLiteral("Μ.Αρ.Κ."), QStringLiteral("Κατάσταση myDATA")}) {
        QMenu* menu = test::OpenTitlesMenu(header, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(test::ClickMenuEntry(menu, title));
    }
    ASSERT_TRUE(ColumnsArrangedByUser(&d.grid));
    d.sent();
    EXPECT_TRUE(test::ColumnReadsWhole(&d.grid, DocumentsGrid::Mark));
    EXPECT_TRUE(test::ColumnReadsWhole(&d.grid, DocumentsGrid::State));
    EXPECT_TRUE(test::ColumnReadsWhole(&d.grid, DocumentsGrid::Total));

    // The user narrows the state by hand: it stays so as values are read, and in the layout kept.
    test::DragColumnEdge(header, DocumentsGrid::State, -60);
    const int byHand = header->sectionSize(DocumentsGrid::State);
    ASSERT_FALSE(test::ColumnReadsWhole(&d.grid, DocumentsGrid::State));
    d.sent();
    EXPECT_EQ(header->sectionSize(DocumentsGrid::State), byHand);
    SaveHeaderLayout(header, QStringLiteral("documents"));
    DocumentsGrid next;
    open(next, QStringLiteral("documents"));
    next.sent();
    EXPECT_EQ(next.grid.horizontalHeader()->sectionSize(DocumentsGrid::State), byHand);
    EXPECT_TRUE(test::ColumnReadsWhole(&next.grid, DocumentsGrid::Mark));

    // A layout kept before, the MARK as wide as its title: it follows its values.
    {
        DocumentsGrid before;
        QHeaderView* titles = before.grid.horizontalHeader();
        titles->resizeSection(DocumentsGrid::Mark, titles->sectionSizeHint(DocumentsGrid::Mark));
        WritePrivateFile(HeaderLayoutFile(QStringLiteral("before")), titles->saveState().toBase64());
    }
    DocumentsGrid reopened;
    open(reopened, QStringLiteral("before"));
    reopened.sent();
    EXPECT_TRUE(test::ColumnReadsWhole(&reopened.grid, DocumentsGrid::Mark));
    EXPECT_TRUE(test::ColumnReadsWhole(&reopened.grid, DocumentsGrid::Total));
}
