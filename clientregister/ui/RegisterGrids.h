#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QWidget;
class QTableWidgetItem;

namespace qv {

struct TRegisterListRow;

// The register windows' lists: a read-only grid of whole rows that sorts on a
// title click, its columns fitted to their titles and rows (FitColumnsToContent),
// its column layout kept between runs under layoutName (KeepHeaderLayout).
void SetUpRegisterGrid(QTableWidget* grid, const QStringList& titles, const QString& layoutName);

// Cells that show their text and sort by their value: a number, a time
// (empty when invalid) in the format given.
QTableWidgetItem* RegisterNumberItem(qint64 n);
QTableWidgetItem* RegisterTimeItem(const QDateTime& t, const QString& format);

// The register dialogs' "OK" (the default) and "Άκυρο" at the right of a row.
QHBoxLayout* RegisterDialogButtons(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);

// How the lists of entries show a time: "dd.mm.yy hh:nn:ss".
inline const QString RegisterRowTimeFormat = QStringLiteral("dd.MM.yy HH:mm:ss");

// The entries of a search in a grid: plate, state (withState), entry, exit and
// id; each row remembers its place in the search whatever the order shown.
void ShowRegisterRows(QTableWidget* grid, const QList<TRegisterListRow>& rows, bool withState);
// The place in the search of the row chosen in the grid; -1 for none.
int ChosenRegisterRow(const QTableWidget* grid);

} // namespace qv
