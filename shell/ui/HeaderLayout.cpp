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

// The widest a column is made by the program: two thirds of the room.
int widestFor(const QTableView* grid) { return std::max(grid->viewport()->width() * 2 / 3, 120); }

// The column that takes the room left (GiveRoomLeftTo), -1 for none.
const char* const RoomColumnProperty = "qvRoomColumn";

int roomColumnOf(const QTableView* grid)
{
    const QVariant column = grid->property(RoomColumnProperty);
    return column.isValid() ? column.toInt() : -1;
}

// The width a column can give up and still show its title and values whole.
int roomToSpare(const QTableView* grid, int column);
// The width a column's values take in the rows shown and measured.
int valuesWidth(const QTableView* grid, int column);

// The column shown at the right end, -1 for none.
int lastShownColumn(const QHeaderView* header)
{
    for (int v = header->count() - 1; v >= 0; --v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return -1;
}

// The width the column that takes the room left is given when the others
// leave it `left`: all of it, down to its title; where the others need more
// than the room even then (a list with many columns shown, which scrolls
// anyway), the width its own values need, as any column's, so the name stays
// readable.
int roomColumnWidth(const QTableView* grid, int column, int left)
{
    const QHeaderView* header = grid->horizontalHeader();
    const int title = std::max(header->sectionSizeHint(column), floorOf(grid, column));
    if (left >= title)
        return left;
    return std::max(std::min(std::max(valuesWidth(grid, column), header->sectionSizeHint(column)), widestFor(grid)),
                    floorOf(grid, column));
}

// The column named to take the room left, while it is shown and the program
// may size it (not sized by hand), else -1.
int roomColumnSized(const QTableView* grid)
{
    const int column = roomColumnOf(grid);
    const QHeaderView* header = grid->horizontalHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column) || isSizedByHand(grid, column))
        return -1;
    return column;
}

void fitColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setResizeContentsPrecision(MeasuredRows);
    grid->resizeColumnsToContents();
    raiseToFloors(grid);
    // The room is known once the grid is laid out in its shown window.
    if (!grid->isVisible())
        return;
    // The last column would otherwise be measured as wide as the room it fills.
    const bool stretchLast = header->stretchLastSection();
    header->setStretchLastSection(false);
    grid->resizeColumnsToContents();
    const int room = grid->viewport()->width();
    const int widest = widestFor(grid);
    int used = 0;
    int widestColumn = -1;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        if (header->sectionSize(c) > widest)
            header->resizeSection(c, std::max(widest, floorOf(grid, c)));
        else if (header->sectionSize(c) < floorOf(grid, c))
            header->resizeSection(c, floorOf(grid, c));
        used += header->sectionSize(c);
        if (widestColumn < 0 || header->sectionSize(c) > header->sectionSize(widestColumn))
            widestColumn = c;
    }
    const int named = roomColumnSized(grid);
    if (named >= 0) {
        // The column named for it takes the room the others leave, whatever
        // its values: more than they need, or less (a long name then cut,
        // whole in its tip), so the others (a VAT number, the amounts) stay
        // in sight.
        header->resizeSection(named, roomColumnWidth(grid, named, header->sectionSize(named) + room - used));
    } else if (widestColumn >= 0 && room > used && header->logicalIndex(header->count() - 1) != widestColumn) {
        // Else the widest one (a name, a description) takes the width left
        // over, so that the last one does not take it all.
        header->resizeSection(widestColumn, header->sectionSize(widestColumn) + room - used);
    }
    header->setStretchLastSection(stretchLast);
}

// The grid's room changed (its window resized): the column named for it
// takes the difference, as roomColumnWidth says.
void fitRoomColumn(QTableView* grid)
{
    const int taker = roomColumnSized(grid);
    if (taker < 0)
        return;
    QHeaderView* header = grid->horizontalHeader();
    const int change = grid->viewport()->width() - header->length();
    if (change == 0)
        return;
    header->resizeSection(taker, roomColumnWidth(grid, taker, header->sectionSize(taker) + change));
}

// Values aligned right: numbers and amounts, as the list models align them.
bool holdsAmounts(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount(grid->rootIndex()) == 0)
        return false;
    const int row = std::max(0, grid->rowAt(0));
    const QVariant alignment = model->index(row, column, grid->rootIndex()).data(Qt::TextAlignmentRole);
    return alignment.isValid() && (alignment.toInt() & Qt::AlignRight);
}

// The width a column's values take in the rows shown and measured.
int valuesWidth(const QTableView* grid, int column)
{
    return static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column);
}

// The width a column can give up and still show its title and values whole.
int roomToSpare(const QTableView* grid, int column)
{
    const QHeaderView* header = grid->horizontalHeader();
    const int own = std::max({valuesWidth(grid, column), header->sectionSizeHint(column), floorOf(grid, column)});
    return std::max(0, header->sectionSize(column) - own);
}

// Gives up to width pixels that a column takes, from the column with the
// most room to spare beyond its own values (a name's; not the last one
// shown, which a stretching grid sizes itself, nor a column of amounts, nor
// one sized by hand), so that the grid grows no wider than it was where it
// can be helped.
void takeRoomFor(QTableView* grid, int column, int width)
{
    QHeaderView* header = grid->horizontalHeader();
    const int lastShown = lastShownColumn(header);
    int donor = -1;
    int spare = 0;
    for (int other = 0; other < header->count(); ++other) {
        if (other == column || other == lastShown || header->isSectionHidden(other) || holdsAmounts(grid, other)
            || isSizedByHand(grid, other))
            continue;
        if (const int room = roomToSpare(grid, other); room > spare) {
            donor = other;
            spare = room;
        }
    }
    if (donor >= 0)
        header->resizeSection(donor, header->sectionSize(donor) - std::min(width, spare));
}

// A column its values outgrow is widened to them, the room taken from
// others as takeRoomFor says: a column of amounts always; with texts too, a
// column of texts not sized by hand (up to two thirds of the grid), but for
// the one that takes the room left.
void widenOutgrownColumns(QTableView* grid, bool texts)
{
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const bool amounts = holdsAmounts(grid, c);
        if (!amounts && (!texts || isSizedByHand(grid, c) || c == roomColumnOf(grid)))
            continue;
        int needed = std::max(valuesWidth(grid, c), floorOf(grid, c));
        if (!amounts)
            needed = std::min(needed, std::max(widestFor(grid), floorOf(grid, c)));
        const int extra = needed - header->sectionSize(c);
        if (extra <= 0)
            continue;
        takeRoomFor(grid, c, extra);
        // A last column that stretches may have taken what the donor gave up by itself.
        if (header->sectionSize(c) < needed)
            header->resizeSection(c, needed);
    }
}

// The name the grid's helper goes by, so that a grid gets one at most (the
// helper has no meta-object of its own for findChild to tell it apart).
const QString FitterName = QStringLiteral("qvColumnFitter");

// Follows a grid's rows and its user: fits the columns when the grid is first
// shown and when its rows are read anew, while the program arranges them;
// once the user has (or over a kept layout), keeps its values whole as
// KeepValuesWhole says. Notes the columns whose edge the user drags.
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
            m_arranged = true;
            // The last column that stretches follows the one dragged by itself.
            QHeaderView* titles = m_grid->horizontalHeader();
            if (!(titles->stretchLastSection() && column == lastShownColumn(titles)))
                markSizedByHand(m_grid, column, true);
        });
        connect(header, &QHeaderView::sectionMoved, this, [this] {
            if (m_mouseOnTitles)
                m_arranged = true;
        });
        if (QAbstractItemModel* model = grid->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, [this] { later(true); });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this] { later(true); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { later(true); });
        }
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { later(false); });
    }

    static ColumnFitter* of(const QTableView* grid)
    {
        return static_cast<ColumnFitter*>(grid->findChild<QObject*>(FitterName, Qt::FindDirectChildrenOnly));
    }

    bool arranged() const { return m_arranged; }
    void markArranged() { m_arranged = true; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_grid && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            // After the window's layout has given the grid its width.
            later(true);
        } else if (watched == m_grid->viewport()) {
            // A column that takes the room left takes what the grid gains or
            // loses (its window resized, a scroll bar come or gone).
            if (event->type() == QEvent::Resize && m_shown && m_programFits && !m_arranged && roomColumnSized(m_grid) >= 0)
                QTimer::singleShot(0, this, [this] { fitRoomColumn(m_grid); });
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
                QTimer::singleShot(0, this, [this] { m_mouseOnTitles = false; });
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
};

ColumnFitter* fitterOf(QTableView* grid, bool programFits)
{
    if (ColumnFitter* fitter = ColumnFitter::of(grid))
        return fitter;
    return new ColumnFitter(grid, programFits);
}

} // namespace

void KeepColumnWidthAtLeast(QTableView* grid, int column, int width)
{
    QVariantMap floors = grid->property(FloorsProperty).toMap();
    if (width > 0)
        floors.insert(QString::number(column), width);
    else
        floors.remove(QString::number(column));
    grid->setProperty(FloorsProperty, floors);
    QHeaderView* header = grid->horizontalHeader();
    if (width > 0 && column < header->count() && header->sectionSize(column) < width)
        header->resizeSection(column, width);
}

void GiveRoomLeftTo(QTableView* grid, int column)
{
    grid->setProperty(RoomColumnProperty, column);
    grid->horizontalHeader()->setStretchLastSection(false);
}

void FitColumnsToContent(QTableView* grid)
{
    fitColumns(grid);
    fitterOf(grid, true);
}

void KeepValuesWhole(QTableView* grid)
{
    fitterOf(grid, false);
    widenOutgrownColumns(grid, true);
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
        takeRoomFor(grid, column, lacking);
}

} // namespace qv
