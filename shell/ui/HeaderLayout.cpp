#include "shell/ui/HeaderLayout.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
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

// The grid's column floors (KeepColumnWidthAtLeast), column number to width.
const char* const FloorsProperty = "qvColumnWidthFloors";

int floorOf(const QTableView* grid, int column)
{
    return grid->property(FloorsProperty).toMap().value(QString::number(column)).toInt();
}

void raiseToFloors(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    const QVariantMap floors = grid->property(FloorsProperty).toMap();
    for (auto it = floors.cbegin(); it != floors.cend(); ++it) {
        const int column = it.key().toInt();
        if (column < header->count() && header->sectionSize(column) < it.value().toInt())
            header->resizeSection(column, it.value().toInt());
    }
}

// The widest a column of texts is made by the program: two thirds of the room.
int widestFor(const QTableView* grid) { return std::max(grid->viewport()->width() * 2 / 3, 120); }

int readableWidth(const QTableView* grid) { return ReadableCharacters * grid->fontMetrics().averageCharWidth(); }

// The column that takes the room left (GiveRoomLeftTo), -1 for none.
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

// The column that takes the room left over: the one named for it
// (GiveRoomLeftTo) while shown and not sized by hand, else the column of texts
// whose values are widest (a name, a description); -1 for none.
int roomColumn(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    const int named = roomColumnOf(grid);
    if (named >= 0 && named < header->count() && !header->isSectionHidden(named) && !isSizedByHand(grid, named))
        return named;
    int widest = -1;
    int widestValues = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || HoldsFigures(grid, c) || isSizedByHand(grid, c))
            continue;
        if (const int values = valuesWidth(grid, c); widest < 0 || values > widestValues) {
            widest = c;
            widestValues = values;
        }
    }
    return widest;
}

// The column shown at the right end, -1 for none.
int lastShownColumn(const QHeaderView* header)
{
    for (int v = header->count() - 1; v >= 0; --v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return -1;
}

// The rows a column's values are read from to tell their kind: a page of a
// list at most, as for the widths.
constexpr int CodeRowsRead = 100;

// Whether a column of texts holds codes: no value of the rows read holds a
// letter (a VAT number, a MARK, a date). Cut, a code reads as another one:
// it keeps its values whole, where a name gives way.
bool holdsCodes(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    const int rows = model ? model->rowCount(grid->rootIndex()) : 0;
    const int first = std::max(0, grid->rowAt(0));
    bool any = false;
    for (int r = first; r < std::min(rows, first + CodeRowsRead); ++r) {
        const QString text = model->index(r, column, grid->rootIndex()).data().toString();
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            return false;
        any = any || !text.trimmed().isEmpty();
    }
    return any;
}

// The least width of a column of the given kind whose title and values take
// `natural` (the wider of the two).
int leastWidth(const QTableView* grid, int column, bool figures, int natural)
{
    const int title = grid->horizontalHeader()->sectionSizeHint(column);
    const int least = figures || holdsCodes(grid, column) ? natural
                                                          : std::min(natural, std::max(title, readableWidth(grid)));
    return std::max({least, title, floorOf(grid, column)});
}

// Whether a column may give way to the others: a column of texts (not of
// figures) the program sizes (not by hand), and not the last shown of a grid
// that stretches it (it sizes itself).
bool givesWay(const QTableView* grid, int column)
{
    const QHeaderView* header = grid->horizontalHeader();
    return !header->isSectionHidden(column) && !HoldsFigures(grid, column) && !isSizedByHand(grid, column)
           && !(header->stretchLastSection() && column == lastShownColumn(header));
}

// Takes up to `width` pixels from the columns that give way (but `taker`),
// the widest first, each down to its least width (and not under `level`)
// before the next one gives any: the long texts (a name, a description) give
// way to the figures and to a column the user shows. Answers the pixels taken.
int giveWay(QTableView* grid, int taker, int width, int level = 0)
{
    QHeaderView* header = grid->horizontalHeader();
    QList<std::pair<int, int>> donors; // column, the least it keeps
    for (int c = 0; c < header->count(); ++c)
        if (c != taker && givesWay(grid, c))
            donors << std::make_pair(c, std::max(ColumnMinimumWidth(grid, c), level));
    std::stable_sort(donors.begin(), donors.end(), [header](const auto& a, const auto& b) {
        return header->sectionSize(a.first) > header->sectionSize(b.first);
    });
    int taken = 0;
    for (const auto& [column, least] : donors) {
        const int step = std::min(width - taken, header->sectionSize(column) - least);
        if (step <= 0)
            continue;
        header->resizeSection(column, header->sectionSize(column) - step);
        taken += step;
    }
    return taken;
}

// The shown columns the program fits: each's natural width (title and
// values), its least width, and whether it holds figures.
struct Fitted {
    QList<int> columns;
    QList<int> natural;
    QList<int> least;
    QList<bool> figures;
};

// Lays the fitted columns out in the grid's room: each as wide as its title
// and values (a text no wider than two thirds of the room); where they need
// more than the room, the texts give way, the widest first, each down to its
// least width before the next (a long name cut, whole in its tip), so that
// every column is in sight, or else those up to the last one of figures: the
// figures and the short texts (a VAT number, a MARK, a state) stay in sight; where even that is more than the room (many
// columns shown: the grid scrolls anyway), the texts keep their widths. The
// room left over goes to the column named for it (GiveRoomLeftTo), else to
// the widest one unless it is the last (which a grid may stretch).
void layOut(QTableView* grid, const Fitted& fitted)
{
    QHeaderView* header = grid->horizontalHeader();
    const int room = grid->viewport()->width();
    const int widest = widestFor(grid);
    QList<int> widths;
    int used = 0;
    for (int i = 0; i < fitted.columns.size(); ++i) {
        const bool cappable = !fitted.figures[i] && !isSizedByHand(grid, fitted.columns[i]);
        widths << (cappable ? std::max(std::min(fitted.natural[i], widest), fitted.least[i]) : fitted.natural[i]);
        used += widths.last();
    }
    const auto givesWay = [&](int i) { return !fitted.figures[i] && !isSizedByHand(grid, fitted.columns[i]); };
    // The texts among the columns `within` gives give way, the widest first,
    // each down to its least width before the next one gives any, so that
    // these columns take the room; false where even that cannot be.
    const auto fitInto = [&](const std::function<bool(int)>& within) {
        int wanted = 0;
        int least = 0;
        QList<int> order;
        for (int i = 0; i < widths.size(); ++i) {
            if (!within(i))
                continue;
            wanted += widths[i];
            least += givesWay(i) ? std::min(fitted.least[i], widths[i]) : widths[i];
            if (givesWay(i))
                order << i;
        }
        if (least > room)
            return false;
        std::stable_sort(order.begin(), order.end(), [&widths](int a, int b) { return widths[a] > widths[b]; });
        for (int i : order) {
            const int step = std::min(wanted - room, widths[i] - fitted.least[i]);
            if (step <= 0)
                continue;
            widths[i] -= step;
            wanted -= step;
            used -= step;
        }
        return true;
    };
    // Every column in sight where the texts can give way enough; else those
    // up to the last one of figures, in the order shown: the texts after it
    // may be scrolled to.
    if (used > room && !fitInto([](int) { return true; })) {
        int lastFigures = -1;
        for (int i = 0; i < widths.size(); ++i)
            if (fitted.figures[i])
                lastFigures = std::max(lastFigures, header->visualIndex(fitted.columns[i]));
        if (lastFigures >= 0)
            fitInto([&](int i) { return header->visualIndex(fitted.columns[i]) <= lastFigures; });
    }
    for (int i = 0; i < widths.size(); ++i)
        header->resizeSection(fitted.columns[i], widths[i]);
    if (used >= room)
        return;
    int taker = roomColumn(grid);
    if (taker < 0)
        for (int i = 0; i < widths.size(); ++i)
            if (taker < 0 || widths[i] > header->sectionSize(taker))
                taker = fitted.columns[i];
    if (taker >= 0)
        header->resizeSection(taker, header->sectionSize(taker) + room - used);
}

void fitColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    // The room left goes to a column of the program's choice (a name), not
    // to the last one, which would otherwise be measured as wide as the room
    // it fills.
    header->setStretchLastSection(false);
    header->setResizeContentsPrecision(MeasuredRows);
    grid->resizeColumnsToContents();
    raiseToFloors(grid);
    // The room is known once the grid is laid out in its shown window.
    if (!grid->isVisible())
        return;
    Fitted fitted;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const bool figures = HoldsFigures(grid, c);
        const int natural = std::max(header->sectionSize(c), floorOf(grid, c));
        fitted.columns << c;
        fitted.natural << natural;
        fitted.least << leastWidth(grid, c, figures, natural);
        fitted.figures << figures;
    }
    layOut(grid, fitted);
}

// The room the grid's columns leave in its viewport.
int freeRoom(const QTableView* grid)
{
    return std::max(0, grid->viewport()->width() - grid->horizontalHeader()->length());
}

// A column its values outgrow is widened to them: a column of figures
// always, the room taken from the texts that give way (the grid grows where
// they cannot give it). With texts too, a column of texts not sized by hand,
// up to two thirds of the grid: as far as the free room and the wider texts
// that give way allow, and at least to its least width; but the column that
// takes the room left (a name) only where it was left narrower than its
// least width, and then to its values: a long name cut to keep the figures
// in sight stays so.
void widenOutgrownColumns(QTableView* grid, bool texts)
{
    QHeaderView* header = grid->horizontalHeader();
    const int taker = texts ? roomColumn(grid) : -1;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const bool figures = HoldsFigures(grid, c);
        if (!figures && (!texts || isSizedByHand(grid, c)))
            continue;
        int needed = std::max(valuesWidth(grid, c), floorOf(grid, c));
        if (!figures)
            needed = std::min(needed, std::max(widestFor(grid), floorOf(grid, c)));
        const int size = header->sectionSize(c);
        if (needed <= size)
            continue;
        if (figures) {
            giveWay(grid, c, needed - size);
            header->resizeSection(c, needed);
            continue;
        }
        const int least = std::min(ColumnMinimumWidth(grid, c), needed);
        if (c == taker) {
            // Left narrower than readable (a layout of before): its values.
            if (size < least)
                header->resizeSection(c, needed);
            continue;
        }
        int room = freeRoom(grid);
        if (room < needed - size)
            room += giveWay(grid, c, needed - size - room, needed);
        header->resizeSection(c, std::max(std::min(needed, size + room), least));
    }
}

// The name the grid's helper goes by, so that a grid gets one at most (the
// helper has no meta-object of its own for findChild to tell it apart).
const QString FitterName = QStringLiteral("qvColumnFitter");

// Follows a grid's rows and its user: fits the columns when the grid is first
// shown and when its rows are read anew, while the program arranges them;
// once the user has (or over a kept layout), keeps its values whole as
// KeepValuesWhole says. Notes the columns whose edge the user drags, and
// writes the layout the user makes at once where it is kept (KeepHeaderLayout).
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView* grid, bool programFits) : QObject(grid), m_grid(grid), m_programFits(programFits)
    {
        setObjectName(FitterName);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        QHeaderView* header = grid->horizontalHeader();
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            if (!m_mouseOnTitles)
                return;
            // The last column that stretches follows the one dragged by itself.
            QHeaderView* titles = m_grid->horizontalHeader();
            if (!(titles->stretchLastSection() && column == lastShownColumn(titles)))
                markSizedByHand(m_grid, column, true);
            markArranged();
        });
        connect(header, &QHeaderView::sectionMoved, this, [this] {
            if (m_mouseOnTitles)
                markArranged();
        });
        if (QAbstractItemModel* model = grid->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, [this] { later(true); });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this] { later(true); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { later(true); });
            // Values typed into a grid (the editor's lines) change its widths too.
            connect(model, &QAbstractItemModel::dataChanged, this, [this] { later(true); });
        }
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { later(false); });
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
    // A layout kept or arranged: the program fits the columns no more, it
    // keeps their values whole.
    void keepValues() { m_programFits = false; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_grid && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            // After the window's layout has given the grid its width.
            later(true);
        } else if (watched == m_grid->viewport()) {
            // The program's fit is made again in the room the grid gains or
            // loses (its window resized, a scroll bar come or gone).
            if (event->type() == QEvent::Resize && m_shown && m_programFits && !m_arranged)
                later(true);
        } else if (watched != m_grid) {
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
                });
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    // Once the events at hand are handled: the view has taken in its rows.
    void later(bool rowsRead)
    {
        m_rowsRead = m_rowsRead || rowsRead;
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (m_programFits && !m_arranged && m_rowsRead)
                fitColumns(m_grid);
            else
                widenOutgrownColumns(m_grid, !m_programFits || m_arranged);
            m_rowsRead = false;
        });
    }

    QTableView* m_grid;
    bool m_programFits;
    bool m_shown = false;
    bool m_mouseOnTitles = false;
    bool m_arranged = false;
    bool m_pending = false;
    bool m_rowsRead = false;
    bool m_savePending = false;
    bool m_saveAtRelease = false;
    QString m_layoutName;
};

ColumnFitter* fitterOf(QTableView* grid, bool programFits)
{
    if (ColumnFitter* fitter = ColumnFitter::of(grid))
        return fitter;
    return new ColumnFitter(grid, programFits);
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
    return leastWidth(grid, column, HoldsFigures(grid, column), natural);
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
    if (width > 0 && column < header->count() && header->sectionSize(column) < width) {
        const int extra = width - header->sectionSize(column);
        // Room for it from the texts, where the grid has none to spare.
        const int free = grid->isVisible() ? std::max(0, grid->viewport()->width() - header->length()) : extra;
        if (free < extra)
            giveWay(grid, column, extra - free);
        header->resizeSection(column, width);
    }
}

void GiveRoomLeftTo(QTableView* grid, int column) { grid->setProperty(RoomColumnProperty, column); }

void FitColumnsToContent(QTableView* grid)
{
    fitColumns(grid);
    fitterOf(grid, true);
}

void KeepValuesWhole(QTableView* grid)
{
    // The room left is the name's, not the last column's.
    grid->horizontalHeader()->setStretchLastSection(false);
    fitterOf(grid, false)->keepValues();
    widenOutgrownColumns(grid, true);
}

bool KeepHeaderLayout(QTableView* grid, const QString& name)
{
    const bool kept = RestoreHeaderLayout(grid->horizontalHeader(), name);
    if (kept)
        KeepValuesWhole(grid);
    else
        FitColumnsToContent(grid);
    ColumnFitter::of(grid)->keepLayoutAs(name);
    return kept;
}

bool ColumnsArrangedByUser(const QTableView* grid)
{
    const ColumnFitter* fitter = ColumnFitter::of(grid);
    return fitter && fitter->arranged();
}

void MarkColumnsArrangedByUser(QTableView* grid) { fitterOf(grid, false)->markArranged(); }

void ShowColumnWithRoom(QTableView* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    header->showSection(column);
    markSizedByHand(grid, column, false);
    const int needed = std::min(std::max(valuesWidth(grid, column), header->sectionSizeHint(column)), widestFor(grid));
    header->resizeSection(column, std::max(needed, floorOf(grid, column)));
    // What the grid now lacks of room (the last column, stretching, gives up its own first).
    const int lacking = header->length() - grid->viewport()->width();
    if (lacking > 0)
        giveWay(grid, column, lacking);
}

} // namespace qv
