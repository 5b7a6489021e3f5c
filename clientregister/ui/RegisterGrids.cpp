/*
 * Gives the register's lists of entries a common look, sorting and way of finding the chosen row.
 * ShowRegisterRows stores each row's search index in its plate cell, and ChosenRegisterRow reads
 * it back, so a caller's list and the grid stay matched after the user sorts. Number and time
 * cells compare by a separate key instead of their text.
 */
#include "clientregister/ui/RegisterGrids.h"

#include "clientregister/RegisterEntry.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/LongTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace qv {

namespace {

// A cell that shows its text and sorts by a key of its own (a time, a number).
class SortedItem : public QTableWidgetItem {
public:
    // The key sits one role above Qt::UserRole, because ShowRegisterRows uses Qt::UserRole for the
    // search index.
    SortedItem(const QString& text, QVariant key) : QTableWidgetItem(text) { setData(Qt::UserRole + 1, std::move(key)); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Keys that cannot be ordered give false both ways, so they count as equal.
        return QVariant::compare(data(Qt::UserRole + 1), other.data(Qt::UserRole + 1)) == QPartialOrdering::Less;
    }
};

} // namespace

void SetUpRegisterGrid(QTableWidget* grid, const QStringList& titles, const QString& layoutName)
{
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSortingEnabled(true);
    // Section -1 means no sort column, so at this point no title governs the order.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    KeepWholeTextInTip(grid);
    if (layoutName.isEmpty())
        FitColumnsToContent(grid);
    else
        KeepHeaderLayout(grid, layoutName);
}

// The buttons belong to dialog, but the returned row has no parent until the caller adds it to a
// layout. Connecting the clicks is also left to the caller.
QHBoxLayout* RegisterDialogButtons(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Άκυρο"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QTableWidgetItem* RegisterNumberItem(qint64 n) { return new SortedItem(QString::number(n), n); }

QTableWidgetItem* RegisterTimeItem(const QDateTime& t, const QString& format)
{
    // An invalid time shows blank with key 0, so it sorts before all times after the start of
    // 1970.
    return new SortedItem(t.isValid() ? t.toString(format) : QString(), t.isValid() ? t.toMSecsSinceEpoch() : qint64(0));
}

void ShowRegisterRows(QTableWidget* grid, const QList<TRegisterListRow>& rows, bool withState)
{
    // With sorting on, setting a cell in the sort column could move the row at once, and the
    // remaining cells of entry i would land in another row.
    grid->setSortingEnabled(false);
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TRegisterListRow& r = rows[i];
        int column = 0;
        auto* plate = new QTableWidgetItem(r.plate);
        plate->setData(Qt::UserRole, i);
        grid->setItem(i, column++, plate);
        if (withState)
            grid->setItem(i, column++, new QTableWidgetItem(r.stateText));
        // With the state the times take columns 2 and 3, without it 1 and 2; the grid's titles
        // must match.
        grid->setItem(i, column++, RegisterTimeItem(r.enteredAt, RegisterRowTimeFormat));
        grid->setItem(i, column++, RegisterTimeItem(r.exitedAt, RegisterRowTimeFormat));
        grid->setItem(i, column, RegisterNumberItem(qint64(r.id)));
    }
    grid->setSortingEnabled(true);
}

int ChosenRegisterRow(const QTableWidget* grid)
{
    const QList<QTableWidgetItem*> chosen = grid->selectedItems();
    // Any selected cell gives the row; the index is always in column 0.
    return chosen.isEmpty() ? -1 : grid->item(chosen.first()->row(), 0)->data(Qt::UserRole).toInt();
}

} // namespace qv
