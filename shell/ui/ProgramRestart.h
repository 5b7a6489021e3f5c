#pragma once

#include <QStringList>

class QWidget;

namespace qv {

// Ends the program from a window inside the main window so that it starts
// again once this run is over: the main window closes after the current
// event, and when it did close the program's entry point, after everything
// of this run is shut down (background jobs and their locks included), starts
// the same executable again with StartProgramAgain. A main window that
// refuses to close (an update under way) leaves the program running.
void RestartProgramFrom(QWidget* from);

// The main window closed after RestartProgramFrom: the run ends to start again.
bool ProgramRestartRequested();

// Starts this executable again, detached, with the given arguments (a list,
// never a shell); false when it could not be started.
bool StartProgramAgain(const QStringList& arguments);

} // namespace qv
