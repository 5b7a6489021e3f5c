#pragma once

#include <QString>

class QMenu;
class QTableView;
class QWidget;

namespace qv {

// The user shows or hides any column of a grid from a menu on its titles
// (a right click on them): every column's title in the order shown, checked
// while the column is shown, and "Όλες οι στήλες" to show the hidden ones
// again; the last column shown cannot be hidden. A column shown again takes
// the width its title and values need, from a column with room to spare. The
// choice is the user's arrangement of the columns (ColumnsArrangedByUser), so
// a list window keeps it with the grid's layout.
void OfferColumnChoice(QTableView* grid);

// The menu a right click on the grid's titles shows (the caller owns it).
QMenu* ColumnChoiceMenu(QTableView* grid, QWidget* parent);

inline const QString AllColumnsCaption = QStringLiteral("Όλες οι στήλες");

} // namespace qv
