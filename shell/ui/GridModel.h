#pragma once

class QAbstractItemView;

namespace qv {

// Takes a grid's model off the grid as the window holding both goes, before
// what the model reads goes. A window's members (the list, report or module
// that its grid's model reads) are destroyed before its base class destroys
// the child widgets, and hiding the grid there (a window closed while shown)
// makes its header ask the model for its titles: a model still on the grid
// would read what is already freed. Such a window calls this first thing in
// its destructor for each of its grids; the grid falls back to an empty model.
// A grid not built yet (null) is passed by.
void ReleaseGridModel(QAbstractItemView* grid);

} // namespace qv
