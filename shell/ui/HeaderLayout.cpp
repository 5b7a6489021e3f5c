#include "shell/ui/HeaderLayout.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <utility>

namespace qv {

QString HeaderLayoutFile(const QString& name) { return AppHome::filePath(SafeFileName(name + QStringLiteral(".dat"))); }

namespace {

// The columns whose width the user set by hand (a title's edge dragged), by
// logical index: kept with the layout, never sized by the program again.
const char* const ByHandProperty = "qvColumnsSizedByHand";
// The line of a layout file after the header's state that names them.
const QByteArray ByHandLine = QByteArrayLiteral("sized-by-hand ");

QTableView* gridOf(const QHeaderView* header) { return qobject_cast<QTableView*>(header->parentWidget()); }

QList<int> sizedByHand(const QTableView* grid)
{
    QList<int> columns;
    for (const QVariant& column : grid->property(ByHandProperty).toList())
        columns << column.toInt();
    return columns;
}

void setSizedByHand(QTableView* grid, const QList<int>& columns)
{
    QVariantList list;
    for (int column : columns)
        list << column;
    grid->setProperty(ByHandProperty, list);
}

bool isSizedByHand(const QTableView* grid, int column) { return sizedByHand(grid).contains(column); }

void markSizedByHand(QTableView* grid, int column, bool byHand)
{
    QList<int> columns = sizedByHand(grid);
    if (byHand == columns.contains(column))
        return;
    if (byHand)
        columns << column;
    else
        columns.removeAll(column);
    std::sort(columns.begin(), columns.end());
    setSizedByHand(grid, columns);
}

} // namespace

// The file holds the header's state; a second line names the columns sized
// by hand. A file of before, the state alone, names none: its columns are
// the program's to widen to their values.
bool RestoreHeaderLayout(QHeaderView* header, const QString& name)
{
    QFile file(HeaderLayoutFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    header->restoreState(QByteArray::fromBase64(lines.value(0)));
    if (QTableView* grid = gridOf(header)) {
        QList<int> byHand;
        for (const QByteArray& line : lines.mid(1)) {
            if (!line.startsWith(ByHandLine))
                continue;
            for (const QByteArray& column : line.mid(ByHandLine.size()).split(',')) {
                bool number = false;
                const int logical = column.toInt(&number);
                if (number && logical >= 0)
                    byHand << logical;
            }
        }
        setSizedByHand(grid, byHand);
    }
    return true;
}

void SaveHeaderLayout(const QHeaderView* header, const QString& name)
{
    QByteArray bytes = header->saveState().toBase64();
    if (const QTableView* grid = gridOf(header); grid && !sizedByHand(grid).isEmpty()) {
        QByteArrayList columns;
        for (int column : sizedByHand(grid))
            columns << QByteArray::number(column);
        bytes += '\n' + ByHandLine + columns.join(',');
    }
    WritePrivateFile(HeaderLayoutFile(name), bytes);
}
namespace {

// Rows measured for the widths: the first page a list reads.
constexpr int MeasuredRows = 100;
// A text cut to give way keeps this many average characters (a name's first
// words), or its title where that is wider.
constexpr int ReadableCharacters = 16;
// Where even the titles cannot all be whole, a title cut keeps this many
// average characters ("Επόμε…"), whole in its tip.
constexpr int CutTitleCharacters = 5;

// The grid's column floors (KeepColumnWidthAtLeast), column number to width.
const char* const FloorsProperty = "qvColumnWidthFloors";

int floorOf(const QTableView* grid, int column)
{
    return grid->property(FloorsProperty).toMap().value(QString::number(column)).toInt();
}

int readableWidth(const QTableView* grid) { return ReadableCharacters * grid->fontMetrics().averageCharWidth(); }

// The column that names the row (GiveRoomLeftTo), -1 for none.
const char* const RoomColumnProperty = "qvRoomColumn";

int roomColumnOf(const QTableView* grid)
{
    const QVariant column = grid->property(RoomColumnProperty);
    return column.isValid() ? column.toInt() : -1;
}

// The width a column's values take in the rows shown and measured.
int valuesWidth(const QTableView* grid, int column)
{
    return static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column);
}

// The room the columns have: the grid's viewport as it stands once the view
// has taken in the rows it holds. Rows read anew bring their scroll bar, and
// numbered ones wider numbers, only a turn of the event loop later (the view
// lays its rows out late, then shows the bar); laid out in the room as it was,
// the last columns ran under the scroll bar and a sideways bar came until the
// next layout, a report's last amounts and its footer's sums out of sight.
int roomOf(const QTableView* grid)
{
    int room = grid->viewport()->width();
    // The row numbers as wide as the view will make them for the rows held.
    if (const QHeaderView* numbers = grid->verticalHeader(); !numbers->isHidden()) {
        const int wide = std::min(std::max(numbers->minimumWidth(), numbers->sizeHint().width()), numbers->maximumWidth());
        room -= std::max(0, wide - (numbers->isVisible() ? numbers->width() : 0));
    }
    // The scroll bar the rows need and that has not come yet; one that lies
    // over the rows takes no room.
    const QScrollBar* bar = grid->verticalScrollBar();
    if (grid->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !bar->isVisibleTo(grid)
        && !grid->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar)
        && grid->verticalHeader()->length() > grid->viewport()->height())
        room -= bar->sizeHint().width();
    return std::max(room, 0);
}

// The widest a column of texts is made by the program: two thirds of the room.
int widestFor(const QTableView* grid) { return std::max(roomOf(grid) * 2 / 3, 120); }

// The rows a column's values are read from to tell their kind: a page of a
// list at most, as for the widths.
constexpr int CodeRowsRead = 100;

bool holdsLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// What the rows read tell of a column's values: whether any holds a letter,
// and whether any is not empty.
struct ValueKinds {
    bool letters = false;
    bool any = false;
};

ValueKinds kindsOf(const QTableView* grid, int column, int first, int last)
{
    ValueKinds kinds;
    const QAbstractItemModel* model = grid->model();
    for (int r = first; r <= last && !kinds.letters; ++r) {
        const QString text = model->index(r, column, grid->rootIndex()).data().toString();
        kinds.letters = holdsLetter(text);
        kinds.any = kinds.any || !text.trimmed().isEmpty();
    }
    return kinds;
}

ValueKinds pageKinds(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    const int rows = model ? model->rowCount(grid->rootIndex()) : 0;
    const int first = std::max(0, grid->rowAt(0));
    return rows == 0 ? ValueKinds{} : kindsOf(grid, column, first, std::min(rows, first + CodeRowsRead) - 1);
}

// Whether a column of texts holds codes: no value of the rows read holds a
// letter (a VAT number, a MARK, a date). Cut, a code reads as another one:
// it keeps its values whole, where a name gives way.
bool holdsCodes(const QTableView* grid, int column)
{
    const ValueKinds kinds = pageKinds(grid, column);
    return kinds.any && !kinds.letters;
}

// The least width of a column of the given kind whose title and values take
// `natural` (the wider of the two).
int leastWidth(const QTableView* grid, int column, bool figures, bool codes, int natural)
{
    const int title = grid->horizontalHeader()->sectionSizeHint(column);
    const int least = figures || codes ? natural : std::min(natural, std::max(title, readableWidth(grid)));
    return std::max({least, title, floorOf(grid, column)});
}

// One shown column as the rule lays it out: its widths at each stage of
// giving way, in the order shown.
struct Laid {
    int column = 0;
    bool figures = false;  // amounts, numbers: their values always whole
    bool codes = false;    // a VAT number, a MARK, a date: their values whole
    bool byHand = false;   // the user's width, kept
    bool footer = false;   // a sum stands under it (a floor)
    int natural = 0;       // its title and values
    int readable = 0;      // its title, and a text's first sixteen characters
    int titled = 0;        // its title whole (a text's values cut)
    int cut = 0;           // a title cut too; values of figures and codes whole
    int width = 0;
    bool text() const { return !figures && !codes; }
};

// Takes up to `need` pixels from the columns `within` chooses, down to the
// floor `floorOf` gives each: the widest first, then each as wide as the
// next alike, so that none keeps much while another is cut. Answers the
// pixels taken.
template <class Within, class Floor>
int giveWayFairly(QList<Laid>& laid, int need, const Within& within, const Floor& floorOf)
{
    // What the columns give when none is left wider than `level`.
    const auto given = [&](int level) {
        long long sum = 0;
        for (const Laid& l : laid)
            if (within(l))
                sum += std::max(0, l.width - std::max(level, floorOf(l)));
        return sum;
    };
    if (need <= 0 || given(0) == 0)
        return 0;
    // The highest level at which they give what is needed (0: all they can).
    int low = 0;
    int high = 0;
    for (const Laid& l : laid)
        if (within(l))
            high = std::max(high, l.width);
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (given(mid) >= need)
            low = mid;
        else
            high = mid - 1;
    }
    const int level = low;
    // Each one down to the level gives one pixel less while more was given
    // than needed: a level higher by one gave less than needed, so these
    // pixels are fewer than the columns at the level.
    long long over = std::max<long long>(0, given(level) - need);
    int taken = 0;
    for (Laid& l : laid) {
        if (!within(l))
            continue;
        const int to = std::max(level, floorOf(l));
        if (l.width <= to)
            continue;
        int width = to;
        if (over > 0 && to == level) {
            ++width;
            --over;
        }
        taken += l.width - width;
        l.width = width;
    }
    return taken;
}

// Lays the shown columns out in the grid's room, as the rule of every grid
// says (FitColumnsToContent): each as wide as its title and values, a text
// no wider than two thirds of the room; where they need more than the room,
// the texts give way fairly (the widest first, then alike) down to their
// readable widths; below them the texts other than the name down to their
// titles; and where even the titles cannot all be whole, every title but the
// name's is cut alike (the values of figures and codes staying whole), then
// the name gives way. Every column is so brought into sight where it can be
// with every title whole; else those up to the last one of figures or of a
// footer's sum (the texts after it are scrolled to), titles cut where need be;
// else the most of them up to a column of figures; else the texts keep their
// readable widths and the grid scrolls. The room left over goes to the column
// that names the row (or the widest text).
QList<int> layOutWidths(QList<Laid> laid, int room, int name, int widest)
{
    for (Laid& l : laid) {
        if (l.byHand)
            continue;
        l.width = l.text() ? std::max(std::min(l.natural, widest), l.readable) : l.natural;
    }
    const auto isName = [name](const Laid& l) { return l.column == name && !l.byHand; };
    const auto otherText = [&](const Laid& l) { return l.text() && !l.byHand && l.column != name; };
    using Within = std::function<bool(const Laid&)>;
    using Floor = std::function<int(const Laid&)>;
    const Floor readable = [](const Laid& l) { return l.readable; };
    const Floor titled = [](const Laid& l) { return l.titled; };
    const Floor cut = [](const Laid& l) { return l.cut; };
    const auto text = [](const Laid& l) { return l.text() && !l.byHand; };
    const struct Pass {
        Within within;
        Floor floor;
    } passes[] = {
        // Fairly: the widest first, the name among them.
        {text, readable},
        // Below their readable widths the others first, down to their titles.
        {otherText, titled},
        // Where even the titles cannot all be whole: the titles are cut alike
        // (an empty column's, a long amount's), the values of figures and codes whole.
        {[&](const Laid& l) { return !l.byHand && l.column != name; }, cut},
        {isName, titled},
        {isName, cut},
    };
    constexpr int TitlesWhole = 2;
    constexpr int AllPasses = int(std::size(passes));
    // The columns up to `end` (an index in the order shown) within the room,
    // giving way by the passes up to `last`; the widths then in `widths`.
    const auto fit = [&](int end, int last, QList<Laid>& widths) {
        widths = laid;
        const auto used = [&] {
            int sum = 0;
            for (int i = 0; i <= end; ++i)
                sum += widths[i].width;
            return sum;
        };
        for (int p = 0; p < last; ++p) {
            const int need = used() - room;
            if (need <= 0)
                return true;
            QList<Laid> scope = widths.mid(0, end + 1);
            giveWayFairly(scope, need, passes[p].within, passes[p].floor);
            for (int i = 0; i <= end; ++i)
                widths[i] = scope[i];
        }
        return used() <= room;
    };
    QList<Laid> widths;
    const int lastColumn = int(laid.size()) - 1;
    bool whole = lastColumn >= 0 && fit(lastColumn, TitlesWhole, widths);
    if (!whole && lastColumn >= 0) {
        bool found = false;
        for (int end = lastColumn; end >= 0 && !found; --end)
            if (laid[end].figures || laid[end].footer)
                found = fit(end, AllPasses, widths);
        if (!found)
            fit(lastColumn, 1, widths); // the texts readable, the grid scrolled
    }
    if (whole) {
        int used = 0;
        for (const Laid& l : widths)
            used += l.width;
        // The room left to the name, else to the widest text, else to the widest column.
        int taker = -1;
        for (int i = 0; i < widths.size(); ++i)
            if (isName(widths[i]))
                taker = i;
        for (const bool texts : {true, false})
            for (int i = 0; taker < 0 && i < widths.size(); ++i)
                if (!widths[i].byHand && (!texts || widths[i].text()))
                    for (int j = i; j < widths.size(); ++j)
                        if (!widths[j].byHand && (!texts || widths[j].text())
                            && (taker < 0 || widths[j].width > widths[taker].width))
                            taker = j;
        if (used < room && taker >= 0)
            widths[taker].width += room - used;
    }
    QList<int> result;
    for (const Laid& l : widths)
        result << l.width;
    return result;
}

// Draws a title its section cuts from its start, "…" at the cut (whole in
// its tip, KeepWholeTextInTip): Qt's header clips it, a centred title (an
// amount's) on both sides, so that "Παρακρατήσεις" read "ακρατήσει".
class ElidedTitles : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* title = element == CE_HeaderLabel ? qstyleoption_cast<const QStyleOptionHeader*>(option) : nullptr;
        if (title && !title->text.isEmpty()) {
            QFont font = painter->font();
            if (title->state & State_On)
                font.setBold(true); // as the label is drawn
            const QFontMetrics metrics(font);
            const int room = title->rect.width() - (title->icon.isNull() ? 0 : pixelMetric(PM_SmallIconSize, option, widget) + 4);
            if (metrics.horizontalAdvance(title->text) > room) {
                QStyleOptionHeader cut(*title);
                cut.text = metrics.elidedText(title->text, Qt::ElideRight, std::max(room, 0));
                cut.textAlignment = (title->textAlignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
                QProxyStyle::drawControl(element, &cut, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The name the grid's helper goes by, so that a grid gets one at most (the
// helper has no meta-object of its own for findChild to tell it apart).
const QString FitterName = QStringLiteral("qvColumnFitter");

// What the fitter knows of a column's values from the rows read.
struct Measure {
    bool measured = false;
    int values = 0;
    bool figures = false;
    ValueKinds kinds;
};

// Follows a grid, its rows, its room and its user, and lays its columns out
// by the one rule (layOutWidths): the values measured when the rows are read
// anew (all columns), when values change (the columns and rows changed
// alone), when rows are scrolled into sight (widened to them, never
// narrowed); laid out again whenever the room changes (the window resized,
// maximised, tiled; a scroll bar come or gone), a column is shown or hidden
// or moved, or a footer's sum asks for room. A column whose edge the user
// drags keeps the width given (sized by hand, kept with the layout); the
// layout the user arranges is written at once where it is kept
// (KeepHeaderLayout).
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(FitterName);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        QHeaderView* header = grid->horizontalHeader();
        header->viewport()->installEventFilter(this);
        header->setResizeContentsPrecision(MeasuredRows);
        drawTitlesElided();
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int oldSize, int newSize) {
            if (m_laying)
                return;
            if (m_mouseOnTitles) {
                // The last column that stretches follows the one dragged by itself.
                QHeaderView* titles = m_grid->horizontalHeader();
                if (!(titles->stretchLastSection() && column == lastShownColumn(titles)))
                    markSizedByHand(m_grid, column, true);
                m_draggedEdge = true;
                markArranged();
            } else if ((oldSize == 0) != (newSize == 0)) {
                // A column shown or hidden: the others take or give its room.
                if (newSize > 0)
                    m_measures[column].measured = false;
                later();
            }
        });
        connect(header, &QHeaderView::sectionMoved, this, [this] {
            if (m_mouseOnTitles)
                markArranged();
            later(); // which columns come before the last figures may change
        });
        connect(header, &QHeaderView::sectionCountChanged, this, [this] { measureAllLater(); });
        if (QAbstractItemModel* model = grid->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, [this] { measureAllLater(); });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this] { measureAllLater(); });
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { measureAllLater(); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { measureAllLater(); });
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { later(); });
            // Values changed (a row answered in a send run, a value typed into
            // the editor's lines): the columns and rows they touched alone.
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { changed(topLeft, bottomRight); });
        }
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            m_widenToSight = true;
            later();
        });
    }

    // The titles drawn in the application's style as it stands (a user may choose another one).
    void drawTitlesElided()
    {
        QHeaderView* header = m_grid->horizontalHeader();
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        if (!base)
            return;
        QStyle* before = header->style();
        auto* style = new ElidedTitles(base);
        style->setParent(header);
        header->setStyle(style);
        if (dynamic_cast<ElidedTitles*>(before))
            before->deleteLater();
    }

    static ColumnFitter* of(const QTableView* grid)
    {
        return static_cast<ColumnFitter*>(grid->findChild<QObject*>(FitterName, Qt::FindDirectChildrenOnly));
    }

    bool arranged() const { return m_arranged; }
    // The user arranged the columns: the layout is kept at once where it is
    // kept, once the arrangement at hand is done (a menu's choice and the
    // widths it takes; a drag, at the mouse's release).
    void markArranged()
    {
        m_arranged = true;
        if (m_layoutName.isEmpty())
            return;
        if (m_mouseOnTitles) {
            m_saveAtRelease = true;
            return;
        }
        if (std::exchange(m_savePending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_savePending = false;
            SaveHeaderLayout(m_grid->horizontalHeader(), m_layoutName);
        });
    }
    void keepLayoutAs(const QString& name) { m_layoutName = name; }

    // Every shown column measured again from the rows, and laid out now
    // where the grid is shown; else each as wide as its title and values
    // until it is (the room is known once its window has laid it out).
    void fitNow()
    {
        m_measures.clear();
        measureShown();
        if (m_grid->isVisible()) {
            layOut();
            return;
        }
        QHeaderView* header = m_grid->horizontalHeader();
        stretchNoLastColumn();
        const QScopedValueRollback<bool> laying(m_laying, true);
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c) && !isSizedByHand(m_grid, c))
                header->resizeSection(c, natural(c));
    }
    // One column measured again (shown from the titles' menu) and the grid laid out.
    void refitColumn(int column)
    {
        m_measures[column].measured = false;
        measureShown();
        if (m_grid->isVisible())
            layOut();
        else
            fitNow();
    }
    // Laid out again with what is measured (a footer's sum asks for room).
    void layOutNow()
    {
        if (!m_grid->isVisible())
            return;
        measureShown();
        layOut();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_grid) {
            if (event->type() == QEvent::Show) {
                // After the window's layout has given the grid its width, with
                // its final fonts and style; shown again (a panel shown after a
                // search), with the rows read meanwhile.
                if (!std::exchange(m_shown, true))
                    m_measures.clear();
                later();
            } else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
                if (event->type() == QEvent::StyleChange && !m_grid->testAttribute(Qt::WA_SetStyle))
                    drawTitlesElided(); // the application's style changed
                measureAllLater();
            }
        } else if (watched == m_grid->viewport()) {
            // The room the grid gains or loses: its window resized, cascaded,
            // tiled or maximised, a scroll bar come or gone.
            if (event->type() == QEvent::Resize && m_shown)
                later();
        } else {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // Titles are dragged with the left button; the right one opens a menu,
                // whose release the titles never see.
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    m_mouseOnTitles = true;
                break;
            case QEvent::MouseButtonRelease:
                // After the titles have handled it: a title dragged elsewhere moves on the release.
                QTimer::singleShot(0, this, [this] {
                    m_mouseOnTitles = false;
                    if (std::exchange(m_saveAtRelease, false))
                        markArranged();
                    // The others take or give the room a column dragged wider or
                    // narrower took or left, once the user lets it go.
                    if (std::exchange(m_draggedEdge, false))
                        later();
                });
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    static int lastShownColumn(const QHeaderView* header)
    {
        for (int v = header->count() - 1; v >= 0; --v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                return header->logicalIndex(v);
        return -1;
    }

    int natural(int column) const
    {
        const Measure m = m_measures.value(column);
        return std::max({m.values, m_grid->horizontalHeader()->sectionSizeHint(column), floorOf(m_grid, column)});
    }

    void measureAllLater()
    {
        m_measures.clear();
        later();
    }

    // The rows changed in the columns changed: a change of every row is a
    // new read of those columns (measured again, they may narrow); of some
    // rows, those rows' values widen their columns where they outgrow them.
    void changed(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        const QAbstractItemModel* model = m_grid->model();
        if (!model || !topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != m_grid->rootIndex())
            return;
        const int rows = model->rowCount(m_grid->rootIndex());
        const bool everyRow = topLeft.row() <= 0 && bottomRight.row() >= rows - 1;
        const int first = std::max(0, m_grid->rowAt(0));
        bool outgrown = false; // a measure changed: the grid is laid out again
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
            auto it = m_measures.find(c);
            if (it == m_measures.end() || !it->measured)
                continue; // measured when it is laid out
            if (everyRow || bottomRight.row() - topLeft.row() >= MeasuredRows) {
                it->measured = false;
                outgrown = true;
                continue;
            }
            const Measure before = *it;
            for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                it->values = std::max(it->values, valueWidth(model->index(r, c, m_grid->rootIndex())));
            const ValueKinds kinds = kindsOf(m_grid, c, topLeft.row(), bottomRight.row());
            it->kinds.letters = it->kinds.letters || kinds.letters;
            it->kinds.any = it->kinds.any || kinds.any;
            if (first >= topLeft.row() && first <= bottomRight.row())
                it->figures = HoldsFigures(m_grid, c);
            outgrown = outgrown || it->values != before.values || it->figures != before.figures
                       || it->kinds.letters != before.kinds.letters || it->kinds.any != before.kinds.any;
        }
        if (outgrown)
            later();
    }

    int valueWidth(const QModelIndex& index) const
    {
        return m_grid->sizeHintForIndex(index).width() + (m_grid->showGrid() ? 1 : 0);
    }

    // The shown columns not measured since their rows were read; with
    // m_widenToSight, every shown column widened to the rows now in sight.
    void measureShown()
    {
        QHeaderView* header = m_grid->horizontalHeader();
        const bool widen = std::exchange(m_widenToSight, false);
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            Measure& m = m_measures[c];
            if (m.measured && !widen)
                continue;
            const int values = valuesWidth(m_grid, c);
            const ValueKinds kinds = pageKinds(m_grid, c);
            if (m.measured) {
                m.values = std::max(m.values, values);
                m.kinds.letters = m.kinds.letters || kinds.letters;
                m.kinds.any = m.kinds.any || kinds.any;
            } else {
                m.values = values;
                m.kinds = kinds;
                m.figures = HoldsFigures(m_grid, c);
                m.measured = true;
            }
        }
    }

    // Once the events at hand are handled: the view has taken in its rows,
    // its window has laid it out.
    void later()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (!m_grid->isVisible())
                return; // laid out when shown
            measureShown();
            layOut();
        });
    }

    // The name: the column named for it (GiveRoomLeftTo) while shown and not
    // sized by hand, else the column of texts whose values are widest.
    int nameColumn() const
    {
        const QHeaderView* header = m_grid->horizontalHeader();
        const int named = roomColumnOf(m_grid);
        if (named >= 0 && named < header->count() && !header->isSectionHidden(named) && !isSizedByHand(m_grid, named))
            return named;
        int widest = -1;
        int widestValues = 0;
        for (int c = 0; c < header->count(); ++c) {
            const Measure m = m_measures.value(c);
            if (header->isSectionHidden(c) || m.figures || (m.kinds.any && !m.kinds.letters) || isSizedByHand(m_grid, c))
                continue;
            if (widest < 0 || m.values > widestValues) {
                widest = c;
                widestValues = m.values;
            }
        }
        return widest;
    }

    // The room left goes to a column of the program's choice (a name), not
    // to the last one, which would otherwise be measured as wide as the room
    // it fills.
    void stretchNoLastColumn()
    {
        QHeaderView* header = m_grid->horizontalHeader();
        if (!header->stretchLastSection())
            return;
        const QScopedValueRollback<bool> laying(m_laying, true);
        header->setStretchLastSection(false);
        // A section stretched and hidden since stays counted in the titles'
        // length until the sections are laid out afresh.
        header->resizeSections(QHeaderView::Interactive);
    }

    void layOut()
    {
        QHeaderView* header = m_grid->horizontalHeader();
        stretchNoLastColumn();
        const int cut = CutTitleCharacters * m_grid->fontMetrics().averageCharWidth();
        const int readable = readableWidth(m_grid);
        QList<Laid> laid;
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (header->isSectionHidden(c))
                continue;
            const Measure m = m_measures.value(c);
            const int title = header->sectionSizeHint(c);
            const int floor = floorOf(m_grid, c);
            Laid l;
            l.column = c;
            l.figures = m.figures;
            l.codes = !m.figures && m.kinds.any && !m.kinds.letters;
            l.byHand = isSizedByHand(m_grid, c);
            l.footer = floor > 0;
            l.natural = std::max({m.values, title, floor});
            if (l.text()) {
                l.titled = std::max(title, floor);
                l.readable = std::max(l.titled, std::min(l.natural, readable));
                l.cut = std::max(floor, std::min({l.natural, cut, title}));
            } else {
                l.readable = l.titled = l.natural;
                l.cut = std::max({m.values, floor, std::min(title, cut)});
            }
            l.width = header->sectionSize(c);
            laid << l;
        }
        const QList<int> widths = layOutWidths(laid, roomOf(m_grid), nameColumn(), widestFor(m_grid));
        const QScopedValueRollback<bool> laying(m_laying, true);
        for (int i = 0; i < laid.size(); ++i)
            if (!laid[i].byHand && header->sectionSize(laid[i].column) != widths[i])
                header->resizeSection(laid[i].column, widths[i]);
    }

    QTableView* m_grid;
    QHash<int, Measure> m_measures;
    bool m_shown = false;
    bool m_mouseOnTitles = false;
    bool m_draggedEdge = false;
    bool m_laying = false;
    bool m_arranged = false;
    bool m_pending = false;
    bool m_widenToSight = false;
    bool m_savePending = false;
    bool m_saveAtRelease = false;
    QString m_layoutName;
};

ColumnFitter* fitterOf(QTableView* grid)
{
    if (ColumnFitter* fitter = ColumnFitter::of(grid))
        return fitter;
    return new ColumnFitter(grid);
}

} // namespace

bool HoldsFigures(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount(grid->rootIndex()) == 0)
        return false;
    const int row = std::max(0, grid->rowAt(0));
    const QVariant alignment = model->index(row, column, grid->rootIndex()).data(Qt::TextAlignmentRole);
    return alignment.isValid() && (alignment.toInt() & Qt::AlignRight);
}

int ColumnMinimumWidth(const QTableView* grid, int column)
{
    const int natural = std::max(valuesWidth(grid, column), grid->horizontalHeader()->sectionSizeHint(column));
    return leastWidth(grid, column, HoldsFigures(grid, column), holdsCodes(grid, column), natural);
}

void KeepColumnWidthAtLeast(QTableView* grid, int column, int width)
{
    QVariantMap floors = grid->property(FloorsProperty).toMap();
    if (width > 0)
        floors.insert(QString::number(column), width);
    else
        floors.remove(QString::number(column));
    grid->setProperty(FloorsProperty, floors);
    QHeaderView* header = grid->horizontalHeader();
    if (ColumnFitter* fitter = ColumnFitter::of(grid); fitter && grid->isVisible()) {
        fitter->layOutNow(); // the texts give way to it where the grid has no room to spare
    } else if (width > 0 && column < header->count() && header->sectionSize(column) < width) {
        header->resizeSection(column, width);
    }
}

void GiveRoomLeftTo(QTableView* grid, int column) { grid->setProperty(RoomColumnProperty, column); }

void FitColumnsToContent(QTableView* grid) { fitterOf(grid)->fitNow(); }

bool KeepHeaderLayout(QTableView* grid, const QString& name)
{
    const bool kept = RestoreHeaderLayout(grid->horizontalHeader(), name);
    FitColumnsToContent(grid);
    ColumnFitter::of(grid)->keepLayoutAs(name);
    return kept;
}

bool ColumnsArrangedByUser(const QTableView* grid)
{
    const ColumnFitter* fitter = ColumnFitter::of(grid);
    return fitter && fitter->arranged();
}

void MarkColumnsArrangedByUser(QTableView* grid) { fitterOf(grid)->markArranged(); }

void ShowColumnWithRoom(QTableView* grid, int column)
{
    grid->horizontalHeader()->showSection(column);
    markSizedByHand(grid, column, false);
    fitterOf(grid)->refitColumn(column);
}

} // namespace qv
