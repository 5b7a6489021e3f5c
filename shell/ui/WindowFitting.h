#pragma once

#include <QObject>

class QWidget;

namespace qv {

// Every window of the program whole on its screen, for as long as the object
// lives (the application holds one; a test that drives windows may hold its
// own): a window shown (a dialog, a small window of settings, a box) is
// - at least as wide as its title needs in its title bar (WholeTitleWidth),
//   as far as the work area allows: a narrow dialog cut its title
//   ("Ενημέρωση Στο…ς");
// - no taller than its fields and buttons need, unless something in it can
//   use the height (a grid, a text, a list): a strip was left empty under the
//   buttons of small dialogs made taller than their fields;
// - with its whole frame (its title bar) within its screen's work area, made
//   smaller where it is larger, then moved in.
// Windows that place themselves (PlaceWindow: the main window, the editor)
// are fitted by their own placement, which keeps within the work area too.
class TWindowFitting : public QObject {
public:
    TWindowFitting();
    ~TWindowFitting() override;
    TWindowFitting(const TWindowFitting&) = delete;
    TWindowFitting& operator=(const TWindowFitting&) = delete;

    // Fits a window as it is shown, as above.
    static void Fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The width a window needs for its title to read whole in the title bar the
// window system draws: the title as shown there (TitleAsShown: the program's
// name after it) in the title bar's font (TitleBarFont: the window manager's
// own where its settings say it), and room for the bar's icon and its three
// buttons, each as wide as the bar drawn around the window (or the one it
// opens over) is high.
int WholeTitleWidth(const QWidget* window);

} // namespace qv
