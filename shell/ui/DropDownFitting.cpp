#include "shell/ui/DropDownFitting.h"

#include "shell/ui/FilledBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QStyle>

namespace qv {

namespace {

const char* const FittedProperty = "qvDropDownFitted";
const char* const LettersProperty = "qvDropDownLetters"; // the letters a box may give way to

// The entries a drop-down's list or a box's typing list shows.
struct ListOf {
    QAbstractItemView* view = nullptr;
    int visibleRows = 0;
};

// The list a window shown is, when it is a drop-down's or a typing list's.
ListOf ListShownBy(QWidget* window)
{
    if (!window->isWindow())
        return {};
    if (auto* box = qobject_cast<QComboBox*>(window->parentWidget()); box && window->isAncestorOf(box->view()))
        return {box->view(), box->maxVisibleItems()};
    if (auto* view = qobject_cast<QAbstractItemView*>(window)) {
        // A typing list stands in for the box or the field it completes.
        QCompleter* completer = nullptr;
        if (auto* box = qobject_cast<QComboBox*>(view->focusProxy()))
            completer = box->completer();
        else if (auto* edit = qobject_cast<QLineEdit*>(view->focusProxy()))
            completer = edit->completer();
        if (completer && completer->popup() == view)
            return {view, completer->maxVisibleItems()};
    }
    return {};
}

void ShowStart(QComboBox* box)
{
    if (QLineEdit* edit = box->lineEdit())
        edit->setCursorPosition(0);
}

// A text set while the user is not typing in the box.
void ShowStartUnlessTyping(QComboBox* box)
{
    if (QLineEdit* edit = box->lineEdit(); edit && !edit->hasFocus())
        edit->setCursorPosition(0);
}

// A box that gives way to a few letters asks for its chosen entry's width:
// the letters it was given (when it was first shown) stay its minimum.
void FollowChosen(QComboBox* box)
{
    if (box->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon)
        return;
    QVariant letters = box->property(LettersProperty);
    if (!letters.isValid()) {
        if (box->minimumContentsLength() <= 0)
            return;
        letters = box->minimumContentsLength();
        box->setProperty(LettersProperty, letters);
        box->setMinimumWidth(box->minimumSizeHint().width());
    }
    const QString chosen = box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
    const QFontMetrics metrics(box->font());
    const int letter = qMax(1, metrics.horizontalAdvance(QLatin1Char('X')));
    box->setMinimumContentsLength(qMax(letters.toInt(), (metrics.horizontalAdvance(chosen) + letter - 1) / letter));
}

} // namespace

TDropDownFitting::TDropDownFitting() { QCoreApplication::instance()->installEventFilter(this); }

TDropDownFitting::~TDropDownFitting()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

int TDropDownFitting::ListWidth(const QWidget* window, const QAbstractItemView* view, int visibleRows)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return 0;
    const auto* list = qobject_cast<const QListView*>(view);
    int width = view->sizeHintForColumn(list ? list->modelColumn() : 0) + 2 * view->frameWidth();
    if (model->rowCount(view->rootIndex()) > visibleRows)
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    // The frame of the drop-down's window around its list.
    if (window != view)
        width += window->width() - view->width();
    return width;
}

void TDropDownFitting::widen(QWidget* window, QAbstractItemView* view, int visibleRows)
{
    // A list's window hears of its new size before its layout does: the list
    // is first given the window's width, so that what stands around it is
    // measured rather than the list's old width taken for it (which widened
    // the window again at each of its resizes, up to the screen's width).
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const int needed = ListWidth(window, view, visibleRows);
    if (window->width() >= needed)
        return;
    QRect place = window->geometry();
    place.setWidth(needed);
    // Kept on the screen: moved left rather than cut at its right edge.
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        place.setWidth(qMin(needed, room.width()));
        if (place.right() > room.right())
            place.moveRight(room.right());
        if (place.left() < room.left())
            place.moveLeft(room.left());
    }
    window->setGeometry(place);
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void TDropDownFitting::fit(QComboBox* box)
{
    if (box->property(FittedProperty).toBool())
        return;
    box->setProperty(FittedProperty, true);

    // An entry chosen, from the list or by the program, shows from its
    // beginning; so does a text set while the user is elsewhere, and the
    // text the user leaves.
    connect(box, &QComboBox::currentIndexChanged, box, [box] {
        ShowStart(box);
        FollowChosen(box);
    });
    connect(box, &QComboBox::editTextChanged, box, [box] { ShowStartUnlessTyping(box); });
    if (QLineEdit* edit = box->lineEdit())
        connect(edit, &QLineEdit::editingFinished, box, [box] { ShowStartUnlessTyping(box); });
    ShowStartUnlessTyping(box);
}

bool TDropDownFitting::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* box = qobject_cast<QComboBox*>(watched))
            fit(box);
        break;
    case QEvent::FocusIn:
        if (auto* box = qobject_cast<QComboBox*>(watched); box && box->lineEdit()) {
            // After the box has handled it.
            QMetaObject::invokeMethod(box, [edit = QPointer<QLineEdit>(box->lineEdit())] {
                if (edit)
                    SelectFromStart(edit);
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Show:
        // Shown, a box has the sizing its window gave it.
        if (auto* box = qobject_cast<QComboBox*>(watched)) {
            fit(box);
            FollowChosen(box);
            ShowStartUnlessTyping(box);
            break;
        }
        [[fallthrough]];
    case QEvent::Resize:
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isVisible()) {
            if (const ListOf list = ListShownBy(window); list.view)
                widen(window, list.view, list.visibleRows);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv
