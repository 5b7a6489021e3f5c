/*
 * Names the program at construction and wraps event delivery, so that an exception leaving a
 * handler is passed to ReportUnhandledException.
 */
#include "shell/ui/TApplication.h"

#include "shell/core/Async.h"
#include "shell/core/SystemInfo.h"

namespace qv {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { NameTheProgram(); }

void TApplication::NameTheProgram()
{
    setApplicationName(QStringLiteral("Quorvantela"));
    setApplicationDisplayName(QStringLiteral("Κορβαντέλα"));
    setApplicationVersion(GetFileVersionText());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUnhandledException(std::current_exception());
        // The event counts as not handled, since its delivery was cut short.
        return false;
    }
}

} // namespace qv
