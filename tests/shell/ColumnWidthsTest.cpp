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
#include <QMap>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <cmath>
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
    // scrolls, and the name keeps its readable width.
    d.grid.resize(260, 300);
    QApplication::processEvents();
    ASSERT_GT(header->length() - header->sectionSize(DocumentsGrid::Name) + header->sectionSizeHint(DocumentsGrid::Name),
              d.grid.viewport()->width());
    EXPECT_EQ(header->sectionSize(DocumentsGrid::Name), ColumnMinimumWidth(&d.grid, DocumentsGrid::Name));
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
        FitColumnsToContent(&d.grid);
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

namespace {

// The kinds of columns a grid of the program shows.
enum class Kind { Figures, Codes, LongText, ShortText, Empty };

QString randomWord(QRandomGenerator& random, int from, int to)
{
    static const QString letters = QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψωάέίόύ");
    QString word;
    const int length = int(random.bounded(from, to + 1));
    for (int i = 0; i < length; ++i)
        word += letters.at(int(random.bounded(letters.size())));
    return word;
}

QString randomValue(QRandomGenerator& random, Kind kind)
{
    switch (kind) {
    case Kind::Figures: {
        const double value = double(random.bounded(0, 1000000000)) / 100.0 / std::pow(10.0, random.bounded(0, 6));
        return QLocale(QLocale::Greek, QLocale::Greece).toString(value, 'f', 2);
    }
    case Kind::Codes:
        switch (random.bounded(3)) {
        case 0: return QStringLiteral("%1/%2/2024").arg(random.bounded(1, 29), 2, 10, QLatin1Char('0')).arg(random.bounded(1, 13), 2, 10, QLatin1Char('0'));
        case 1: return QString::number(800000000 + random.bounded(99999999));
        default: return QString::number(400001000000000LL + random.bounded(999999999));
        }
    case Kind::LongText: {
        QString text;
        while (text.size() < 30 + int(random.bounded(80)))
            text += randomWord(random, 2, 12) + QLatin1Char(' ');
        return text.trimmed();
    }
    case Kind::ShortText:
        return randomWord(random, 2, 14);
    case Kind::Empty:
        return QString();
    }
    return {};
}

// A grid of random shape, as the program's windows show them: columns of
// figures, codes, long and short texts and empty ones in any order, under
// titles of any length; one long text naming the row (or none named).
struct RandomGrid {
    RandomGrid(QRandomGenerator& random)
    {
        const int columns = int(random.bounded(2, 13));
        const int rowCount = int(random.bounded(1, 31));
        QStringList titles;
        for (int c = 0; c < columns; ++c) {
            kinds << Kind(random.bounded(5));
            titles << randomWord(random, 2, 9) + (random.bounded(3) == 0 ? QStringLiteral(" ") + randomWord(random, 2, 9) : QString());
        }
        rows.setHorizontalHeaderLabels(titles);
        for (int r = 0; r < rowCount; ++r) {
            QList<QStandardItem*> items;
            for (int c = 0; c < columns; ++c)
                items << (kinds[c] == Kind::Figures ? amount(randomValue(random, kinds[c]))
                                                    : new QStandardItem(randomValue(random, kinds[c])));
            rows.appendRow(items);
        }
        grid.setModel(&rows);
        grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
        if (random.bounded(2) == 0)
            grid.horizontalHeader()->setStretchLastSection(true); // as SetUpListGrid has it
        for (int c = 0; c < columns; ++c)
            if (kinds[c] == Kind::LongText && name < 0 && random.bounded(3) > 0)
                name = c;
        if (name >= 0)
            GiveRoomLeftTo(&grid, name);
        // A footer's sum under some figures.
        for (int c = 0; c < columns; ++c)
            if (kinds[c] == Kind::Figures && random.bounded(3) == 0) {
                floors.insert(c, grid.fontMetrics().horizontalAdvance(QStringLiteral("9.999.999,99 €")) + 10);
                KeepColumnWidthAtLeast(&grid, c, floors.value(c));
            }
        KeepWholeTextInTip(&grid);
        FitColumnsToContent(&grid);
    }
    QList<Kind> kinds;
    QMap<int, int> floors; // a footer's sum under the column
    int name = -1;
    QStandardItemModel rows;
    QTableView grid;
};

} // namespace

// Whatever the columns, their values and the room, the rule of the grids
// holds: figures and codes read whole; a width the user set by hand stays;
// every column in sight and readable where their readable widths fit the
// room, the name taking what is left; the texts give way fairly down to their
// readable widths, and below them the name last; and where the columns up to
// the last one of figures can be in sight with titles cut, every figure is.
TEST_F(ColumnWidths, TheRuleHoldsForGridsOfEveryShapeAtEveryWidth)
{
    QRandomGenerator random(20240510);
    const int average = QFontMetrics(QTableView().font()).averageCharWidth();
    // The shapes met: all readable in sight, a text cut under its readable
    // width, the name cut under its own, figures kept in sight by cut titles,
    // a column sized by hand.
    int allReadable = 0, textsCut = 0, nameCut = 0, titlesCut = 0, sizedByHand = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        RandomGrid g(random);
        QTableView& grid = g.grid;
        QHeaderView* header = grid.horizontalHeader();
        grid.resize(int(random.bounded(250, 1600)), 300);
        grid.show();
        QApplication::processEvents();
        // The user sizes a column by hand, now and then.
        QMap<int, int> byHand;
        if (random.bounded(4) == 0) {
            const int column = int(random.bounded(g.rows.columnCount()));
            const int before = header->sectionSize(column);
            if (header->sectionViewportPosition(column) + before < grid.viewport()->width() - 10) {
                test::DragColumnEdge(header, column, random.bounded(2) ? int(random.bounded(10, 60)) : -int(random.bounded(10, 30)));
                QApplication::processEvents();
                if (header->sectionSize(column) != before)
                    byHand.insert(column, header->sectionSize(column));
            }
        }
        // A width from a tenth of what the columns would take whole to more than that.
        int whole = 0;
        for (int c = 0; c < g.rows.columnCount(); ++c)
            whole += std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView&>(grid).sizeHintForColumn(c));
        grid.resize(std::max(120, int(whole * (0.1 + 1.1 * random.generateDouble()))), 300);
        // Laid out again as scroll bars come and go.
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();

        const int room = grid.viewport()->width();
        QList<int> order; // the columns in the order shown
        for (int v = 0; v < header->count(); ++v)
            order << header->logicalIndex(v);
        const auto inSight = [&](int c) { return header->sectionViewportPosition(c) + header->sectionSize(c) <= room; };
        const auto values = [&](int c) { return static_cast<QAbstractItemView&>(grid).sizeHintForColumn(c); };
        const auto title = [&](int c) { return header->sectionSizeHint(c); };
        const auto isText = [&](int c) {
            return g.kinds[c] == Kind::LongText || g.kinds[c] == Kind::ShortText || g.kinds[c] == Kind::Empty;
        };
        int lastFigures = -1;
        for (int v = 0; v < order.size(); ++v)
            if (g.kinds[order[v]] == Kind::Figures)
                lastFigures = v;

        for (int c = 0; c < g.rows.columnCount(); ++c) {
            if (byHand.contains(c)) {
                EXPECT_EQ(header->sectionSize(c), byHand.value(c)) << "column " << c << " sized by hand";
                continue;
            }
            if (!isText(c))
                EXPECT_TRUE(test::ColumnReadsWhole(&grid, c)) << "column " << c << " of figures or codes is cut";
        }
        // Their readable widths fit: every column in sight and readable, the room all taken.
        int readable = 0;
        for (int c : order)
            readable += byHand.contains(c) ? byHand.value(c) : ColumnMinimumWidth(&grid, c);
        if (readable <= room) {
            ++allReadable;
            for (int c : order) {
                EXPECT_TRUE(inSight(c)) << "column " << c << " out of sight";
                if (!byHand.contains(c))
                    EXPECT_GE(header->sectionSize(c), ColumnMinimumWidth(&grid, c)) << "column " << c;
            }
            if (byHand.size() < order.size())
                EXPECT_EQ(header->length(), room) << "the room left is taken; rows " << g.rows.rowCount() << " height " << grid.viewport()->height();

        }
        // Every column in sight: no text keeps more than its readable width
        // while another is cut under it, and the name is cut under its
        // readable width only where every other text is cut to its title.
        const int name = g.name >= 0 && !byHand.contains(g.name) ? g.name : -1;
        if (header->length() <= room) {
            bool cutUnderReadable = false;
            for (int c : order)
                if (isText(c) && c != name && !byHand.contains(c) && header->sectionSize(c) < ColumnMinimumWidth(&grid, c))
                    cutUnderReadable = true;
            textsCut += cutUnderReadable ? 1 : 0;
            nameCut += name >= 0 && header->sectionSize(name) < ColumnMinimumWidth(&grid, name) ? 1 : 0;
            for (int c : order)
                if (header->sectionSize(c) < title(c) - 1 && !byHand.contains(c)) {
                    ++titlesCut;
                    break;
                }
            for (int c : order) {
                if (!isText(c) || byHand.contains(c))
                    continue;
                if (cutUnderReadable)
                    EXPECT_LE(header->sectionSize(c), ColumnMinimumWidth(&grid, c) + 1) << "column " << c << " keeps more";
                if (c != name && name >= 0 && header->sectionSize(name) < ColumnMinimumWidth(&grid, name))
                    EXPECT_LE(header->sectionSize(c), title(c) + 1) << "column " << c << " keeps more than the name";
            }
        }
        // The columns up to the last one of figures fit with titles cut: every figure is in sight.
        if (lastFigures >= 0) {
            int least = 0;
            for (int v = 0; v <= lastFigures; ++v) {
                const int c = order[v];
                const int cutTitle = std::min(title(c), 5 * average);
                least += byHand.contains(c) ? byHand.value(c)
                         : isText(c)        ? cutTitle
                                            : std::max({values(c), cutTitle, g.floors.value(c)});
            }
            if (least + 40 <= room)
                for (int v = 0; v <= lastFigures; ++v)
                    if (g.kinds[order[v]] == Kind::Figures)
                        EXPECT_TRUE(inSight(order[v])) << "the figures of column " << order[v] << " are out of sight";
        }
        sizedByHand += byHand.isEmpty() ? 0 : 1;
        grid.hide();
    }
    EXPECT_GT(allReadable, 20);
    EXPECT_GT(textsCut, 5);
    EXPECT_GT(nameCut, 2);
    EXPECT_GT(titlesCut, 5);
    EXPECT_GT(sizedByHand, 20);
    std::printf("shapes: %d all readable, %d texts cut, %d names cut, %d titles cut, %d sized by hand\n", allReadable,
                textsCut, nameCut, titlesCut, sizedByHand);
}

namespace {

// A listing that counts what its cells are asked for, column by column.
class CountingListing : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++reads[index.column()];
        return QStandardItemModel::data(index, role);
    }
    mutable QMap<int, int> reads;
};

} // namespace

// A send run tells its rows changed one by one: each change measures the
// columns and rows it touched, not the whole grid (which cost about 10 ms a
// row); a value that outgrows its column widens it.
TEST_F(ColumnWidths, AChangeOfValuesMeasuresOnlyTheColumnsAndRowsItTouched)
{
    CountingListing listing;
    listing.setHorizontalHeaderLabels({QStringLiteral("Επόμενη ενέργεια"), QStringLiteral("Πελάτης"),
                                       QStringLiteral("Καθ.Αξία"), QStringLiteral("Σύνολο")});
    for (int row = 0; row < 300; ++row)
        listing.appendRow({new QStandardItem(QStringLiteral("1.Διαβίβαση σύνοψης")), new QStandardItem(test::EightyCharacterName),
                           amount(QStringLiteral("1.000,00")), amount(QStringLiteral("1.240,00"))});
    QTableView grid;
    grid.setModel(&listing);
    FitColumnsToContent(&grid);
    grid.resize(900, 400);
    grid.show();
    QApplication::processEvents();
    QApplication::processEvents();
    QHeaderView* header = grid.horizontalHeader();
    const int before = header->sectionSize(0);

    listing.reads.clear();
    listing.item(150, 0)->setText(QStringLiteral("4.Καμία (Ακυρωμένη) μετά από ακύρωση στο myDATA"));
    QApplication::processEvents();
    EXPECT_EQ(listing.reads.value(1), 0) << "the name was read again";
    EXPECT_EQ(listing.reads.value(2), 0) << "the net amount was read again";
    EXPECT_EQ(listing.reads.value(3), 0) << "the total was read again";
    EXPECT_LE(listing.reads.value(0), 10) << "the state of other rows was read again";
    EXPECT_GT(header->sectionSize(0), before) << "the longer state widens its column";
    EXPECT_TRUE(test::ColumnReadsWhole(&grid, 3));
    EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), grid.viewport()->width());
}

namespace {

// A report's rows as a run reads them anew: a long name and six amounts a row.
class RunRows : public QAbstractTableModel {
public:
    static constexpr int Amounts = 6;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1 + Amounts; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.column() > 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 0 ? QStringLiteral("%1 %2").arg(test::EightyCharacterName).arg(index.row() + 1)
                                   : QStringLiteral("1.234.567,%1").arg(10 + index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return section == 0 ? QStringLiteral("Επωνυμία") : QStringLiteral("Συν.Αξία %1").arg(section);
    }
    void read(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    int m_rows = 2;
};

// Whenever the grid's room changes (a scroll bar come, the row numbers
// widened), whether the columns laid out before already ran past it.
class RoomWatch : public QObject {
public:
    explicit RoomWatch(QTableView* grid) : m_grid(grid) { grid->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Installed after the grid's own helper, this sees the room change first.
        if (event->type() == QEvent::Resize && m_grid->horizontalHeader()->length() > m_grid->viewport()->width())
            overran << QStringLiteral("%1 px of columns in a room of %2 (scroll bar %3, row numbers %4 px)")
                           .arg(m_grid->horizontalHeader()->length())
                           .arg(m_grid->viewport()->width())
                           .arg(m_grid->verticalScrollBar()->isVisible() ? "shown" : "hidden")
                           .arg(m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
        return false;
    }
    QStringList overran;

private:
    QTableView* m_grid;
};

} // namespace

// A run reads more rows than the grid shows: the rows need the scroll bar
// (and, numbered, wider row numbers), which the view brings a turn of the
// event loop later. The columns are laid out in the room left beside them
// from the first, so that the last amount never runs under the scroll bar and
// no sideways bar comes and goes: laid out in the room as it was, the report's
// last column of figures and its footer's sum were out of sight.
TEST_F(ColumnWidths, RowsReadAnewAreLaidOutBesideTheScrollBarTheyBring)
{
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "rows numbered" : "rows not numbered");
        RunRows rows;
        QTableView grid;
        grid.setModel(&rows);
        grid.verticalHeader()->setVisible(numbered);
        FitColumnsToContent(&grid);
        grid.resize(900, 300);
        grid.show();
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_FALSE(grid.verticalScrollBar()->isVisible()) << "two rows need no scroll bar";
        RoomWatch watch(&grid);
        int sideways = 0;
        QObject::connect(grid.horizontalScrollBar(), &QScrollBar::rangeChanged, [&](int, int most) { sideways += most > 0; });

        rows.read(300);
        for (int turn = 0; turn < 10; ++turn)
            QApplication::processEvents();
        ASSERT_TRUE(grid.verticalScrollBar()->isVisible()) << "the case needs rows that scroll";
        EXPECT_TRUE(watch.overran.isEmpty()) << watch.overran.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(sideways, 0) << "a sideways bar came";
        QHeaderView* header = grid.horizontalHeader();
        EXPECT_EQ(header->length(), grid.viewport()->width()) << "the name takes the room left";
        for (int c = 1; c < rows.columnCount(); ++c)
            EXPECT_TRUE(test::ColumnReadsWhole(&grid, c)) << c;
    }
}
