/*
 * Gives work windows a common start size, Enter handling and a hook for data-changed messages. The
 * constructor puts the filter on the whole application, so eventFilter also runs for events of
 * other windows and relies on EnterPressedIn to pick out its own. handleEnter then decides whether
 * Enter is swallowed or goes on to the control.
 */
#include "shell/ui/TChildBaseForm.h"

#include "shell/core/DataChangedBus.h"
#include "shell/ui/FormKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace qv {

namespace {
// The main grids of the customers, materials, documents and series lists
// keep Enter for themselves.
const QSize InitialClientArea(1017, 294);

bool isMainGrid(const QWidget* w)
{
    static const QStringList names{QStringLiteral("dbgCustm"), QStringLiteral("dbgMtrls"),
                                   QStringLiteral("dbgInvoices"), QStringLiteral("dbgSeriesList")};
    return names.contains(w->objectName());
}
} // namespace

TChildBaseForm::TChildBaseForm(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(InitialClientArea);
    qApp->installEventFilter(this);
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, this, &TChildBaseForm::onDataChanged);
}

// Each dimension is raised on its own: a hint of 1200 x 200 becomes 1200 x 294.
QSize TChildBaseForm::sizeHint() const { return QWidget::sizeHint().expandedTo(InitialClientArea); }

void TChildBaseForm::onDataChanged(int) {}

bool TChildBaseForm::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* widget = EnterPressedIn(this, watched, event);
    if (!widget)
        return false;
    return handleEnter(widget);
}

bool TChildBaseForm::handleEnter(QWidget* focused)
{
    if (isMainGrid(focused))
        return false;
    // Other grids get a Tab instead, so the view itself decides where to move; returning true
    // keeps the Enter from reaching it as well.
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &tab);
        return true;
    }
    FocusNextInForm(this, focused);
    return true;
}

} // namespace qv
