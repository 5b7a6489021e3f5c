#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

// Ends the program from a window inside the main window so that it starts
// again once this run is over: the main window closes after the current
// event, and when it did close the program's entry point, after everything
// of this run is shut down (background jobs and their locks included), calls
// RestartWhenRequested. A main window that refuses to close (an update under
// way) leaves the program running.
void RestartProgramFrom(QWidget* from);

// The main window closed after RestartProgramFrom: the run ends to start again.
bool ProgramRestartRequested();

// Starts this executable again, detached, with the given arguments (a list,
// never a shell); false when it could not be started. What the new run says
// on standard error is appended to log/restart.log in the home, which is made
// when missing (a new home has no log folder yet), for the user alone; a log
// that cannot be made does not keep the run from starting.
bool StartProgramAgain(const QStringList& arguments);

// The end of a run: when a restart was requested, starts the program again;
// when it cannot be started, a box says so and gives the command that starts
// it by hand, to copy whole.
void RestartWhenRequested(const QStringList& arguments);

// The program a restart starts: this executable, or another for a test (a
// small program of its own, started the same way); empty restores it.
void SetProgramToRestartOverride(const QString& program);

// Shown with the command under it, on a line of its own to copy.
inline const QString RestartFailed =
    QStringLiteral("Η κορβαντέλα έκλεισε αλλά δεν μπόρεσε να ξεκινήσει ξανά.\r\n"
                   "Ξεκινήστε την όπως πάντα, ή από ένα τερματικό με την εντολή:");

} // namespace qv
