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

bool RestoreHeaderLayout(QHeaderView* header, const QString& name)
{
    QFile file(HeaderLayoutFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    header->restoreState(QByteArray::fromBase64(file.read(64 * 1024)));
    return true;
}

void SaveHeaderLayout(const QHeaderView* header, const QString& name)
{
    WritePrivateFile(HeaderLayoutFile(name), header->saveState().toBase64());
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
    // The width left over goes to the column named for it, else to the
    // widest one (a name, a description), so that the last one does not take
    // it all.
    int taker = roomColumnOf(grid);
    if (taker < 0 || taker >= header->count() || header->isSectionHidden(taker))
        taker = widestColumn;
    if (taker >= 0 && room > used && header->logicalIndex(header->count() - 1) != taker)
        header->resizeSection(taker, header->sectionSize(taker) + room - used);
    header->setStretchLastSection(stretchLast);
}

// The grid's room changed (its window resized): the column named for it
// takes the difference, down to what its own title and values need.
void fitRoomColumn(QTableView* grid)
{
    const int taker = roomColumnOf(grid);
    QHeaderView* header = grid->horizontalHeader();
    if (taker < 0 || taker >= header->count() || header->isSectionHidden(taker))
        return;
    const int change = grid->viewport()->width() - header->length();
    if (change == 0)
        return;
    const int width = std::max(header->sectionSize(taker) + change, header->sectionSize(taker) - roomToSpare(grid, taker));
    header->resizeSection(taker, width);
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
// most room to spare (a name's; not the last one shown, which a stretching
// grid sizes itself, nor a column of amounts), so that the grid grows no
// wider than it was where it can be helped.
void takeRoomFor(QTableView* grid, int column, int width)
{
    QHeaderView* header = grid->horizontalHeader();
    const int lastShown = [&] {
        for (int v = header->count() - 1; v >= 0; --v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                return header->logicalIndex(v);
        return -1;
    }();
    int donor = -1;
    int spare = 0;
    for (int other = 0; other < header->count(); ++other) {
        if (other == column || other == lastShown || header->isSectionHidden(other) || holdsAmounts(grid, other))
            continue;
        if (const int room = roomToSpare(grid, other); room > spare) {
            donor = other;
            spare = room;
        }
    }
    if (donor >= 0)
        header->resizeSection(donor, header->sectionSize(donor) - std::min(width, spare));
}

void widenOutgrownAmounts(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || !holdsAmounts(grid, c))
            continue;
        const int needed = std::max(valuesWidth(grid, c), floorOf(grid, c));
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
// once the user has (or over a kept layout), keeps its amounts whole.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView* grid, bool programFits) : QObject(grid), m_grid(grid), m_programFits(programFits)
    {
        setObjectName(FitterName);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        QHeaderView* header = grid->horizontalHeader();
        header->viewport()->installEventFilter(this);
        const auto arranging = [this] {
            if (m_mouseOnTitles)
                m_arranged = true;
        };
        connect(header, &QHeaderView::sectionResized, this, arranging);
        connect(header, &QHeaderView::sectionMoved, this, arranging);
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
            if (event->type() == QEvent::Resize && m_shown && m_programFits && !m_arranged && roomColumnOf(m_grid) >= 0)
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
                widenOutgrownAmounts(m_grid);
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

void KeepAmountsWhole(QTableView* grid)
{
    fitterOf(grid, false);
    widenOutgrownAmounts(grid);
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
    const int needed = std::min(std::max(valuesWidth(grid, column), header->sectionSizeHint(column)), widestFor(grid));
    header->resizeSection(column, std::max(needed, floorOf(grid, column)));
    // What the grid now lacks of room (the last column, stretching, gives up its own first).
    const int lacking = header->length() - grid->viewport()->width();
    if (lacking > 0)
        takeRoomFor(grid, column, lacking);
}

} // namespace qv
