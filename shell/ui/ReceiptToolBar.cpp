/*
 * Builds the tool bar shared by receipt windows and settles where a receipt's PDF is saved. The
 * actions are returned unconnected, and nothing happens on a click until the window connects them.
 */
#include "shell/ui/ReceiptToolBar.h"

#include "shell/ui/FileDialogs.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace qv {

TReceiptToolBar AddReceiptToolBar(QWidget* window, const TReceiptActionNames& names)
{
    TReceiptToolBar t;
    t.bar = new QToolBar(window);
    t.post = t.bar->addAction(QStringLiteral("Καταχώρηση"));
    t.post->setObjectName(QStringLiteral("aPostRecord"));
    t.post->setToolTip(QStringLiteral("Καταχώρηση εγγραφής"));
    t.post->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    t.cancel = t.bar->addAction(QStringLiteral("Άκυρο"));
    t.cancel->setObjectName(QStringLiteral("aCancel"));
    t.cancel->setToolTip(QStringLiteral("Ακύρωση αλλαγών"));
    // These three are children of the window, whereas post and cancel are made by the bar and
    // belong to it.
    const auto action = [window](const char* text, const QString& name) {
        auto* a = new QAction(QString::fromUtf8(text), window);
        a->setObjectName(name);
        return a;
    };
    t.print = action("Εκτύπωση", names.print);
    t.pdf = action("Εκτύπωση σε Pdf", names.pdf);
    t.email = action("Αποστολή με Email", names.email);
    auto* printButton = new QToolButton(window);
    printButton->setDefaultAction(t.print);
    // A click on the button itself triggers print; only the arrow beside it opens the menu with
    // the other two.
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(printButton);
    menu->addAction(t.pdf);
    menu->addAction(t.email);
    printButton->setMenu(menu);
    t.bar->addWidget(printButton);
    return t;
}

QString AskReceiptPdfPath(QWidget* window, const QString& proposed, const ReceiptPdfChooser& chooser)
{
    // The dialog itself ends a name without a dot in ".pdf" and asks before
    // it overwrites that file.
    const QString path = chooser ? chooser(window, proposed)
                                 : AskSaveFileName(window, QStringLiteral("Αποθήκευση αρχείου ως"), HomePdfFolder(),
                                                   proposed, QStringLiteral("Αρχεία PDF (*.pdf)"), QStringLiteral("pdf"));
    // Applies to a chooser's path as well as the dialog's. It matters for names that already have
    // a dot, which the dialog leaves as typed: "receipt 1.5" becomes "receipt 1.5.pdf".
    return EndedSaveFileName(path, QStringLiteral(".pdf"));
}

} // namespace qv
