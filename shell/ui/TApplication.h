#pragma once

#include "shell/ui/DropDownFitting.h"
#include "shell/ui/GreekQtTexts.h"
#include "shell/ui/WindowFitting.h"

#include <QApplication>

namespace qv {

// The application object: an exception that escapes an event handler is
// shown in the standard error box and the run goes on (an Abort is silent).
// Qt's own texts speak Greek, every drop-down shows what it holds
// (TDropDownFitting) and every window shows whole on its screen
// (TWindowFitting), for as long as it lives.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The program's names: the display name follows every window's title in
    // the title bar a window system draws ("Έλεγχος — Κορβαντέλα").
    static void NameTheProgram();

private:
    TGreekQtTexts m_greek;
    TDropDownFitting m_dropDowns;
    TWindowFitting m_windows;
};

} // namespace qv
