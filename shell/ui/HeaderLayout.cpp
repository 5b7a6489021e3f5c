#include "shell/ui/HeaderLayout.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QEvent>
#include <QFile>
#include <QHeaderView>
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
    const int widest = std::max(room * 2 / 3, 120);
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
    // The width left over goes to the widest column (a name, a description),
    // so that the last one does not take it all.
    if (widestColumn >= 0 && room > used && header->logicalIndex(header->count() - 1) != widestColumn)
        header->resizeSection(widestColumn, header->sectionSize(widestColumn) + room - used);
    header->setStretchLastSection(stretchLast);
}

// The name the grid's helper goes by, so that a grid gets one at most (the
// helper has no meta-object of its own for findChild to tell it apart).
const QString FitOnShowName = QStringLiteral("qvFitColumnsOnShow");

// Fits the columns once more when the grid is first shown.
class FitOnShow : public QObject {
public:
    explicit FitOnShow(QTableView* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(FitOnShowName);
        grid->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_grid && event->type() == QEvent::Show) {
            m_grid->removeEventFilter(this);
            // After the window's layout has given the grid its width.
            QTimer::singleShot(0, m_grid, [grid = m_grid] { fitColumns(grid); });
            deleteLater();
        }
        return false;
    }

private:
    QTableView* m_grid;
};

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

void FitColumnsToContent(QTableView* grid)
{
    fitColumns(grid);
    if (!grid->isVisible() && !grid->findChild<QObject*>(FitOnShowName, Qt::FindDirectChildrenOnly))
        new FitOnShow(grid);
}

} // namespace qv
