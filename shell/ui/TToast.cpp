/*
 * Shows short notices that stack up from the lower right corner and fade away. CreateToast starts
 * the hold timer, adds the toast to the shared list g_toasts and lays out the stack before showing
 * it. When the hold ends or the user clicks, the fade timer takes over and lowers the opacity step
 * by step. The last step takes the toast off the list, closes the gap and frees the window.
 */
#include "shell/ui/TToast.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace qv {

namespace {
// Toasts have no parent, so this list is what layout and clear find them by. A toast must leave it
// before it is deleted.
QList<TToastForm*> g_toasts;

QRect workArea()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}
} // namespace

TToastForm::TToastForm(const QString& title, const QString& message, TToastKind kind, int durationMs)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                           | Qt::WindowDoesNotAcceptFocus),
      FTitle(title), FMessage(message), FKind(kind)
{
    setObjectName(QStringLiteral("TToastForm"));
    // A notice must not take the keyboard from the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(ToastWidth, HeightFor(message));
    FHoldTimer.setSingleShot(true);
    FHoldTimer.setInterval(durationMs);
    FFadeTimer.setInterval(FadeIntervalMs);
    connect(&FHoldTimer, &QTimer::timeout, this, &TToastForm::startFading);
    connect(&FFadeTimer, &QTimer::timeout, this, &TToastForm::fadeTick);
}

TToastForm* TToastForm::CreateToast(const QString& title, const QString& message, TToastKind kind,
                                    int durationMs)
{
    auto* toast = new TToastForm(title, message, kind, durationMs);
    toast->FHoldTimer.start();
    g_toasts.append(toast);
    TToast::layout();
    toast->setWindowOpacity(toast->FAlpha / 255.0);
    toast->show();
    return toast;
}

QColor TToastForm::accentColour(TToastKind kind)
{
    switch (kind) {
    case toastSuccess: return QColor(40, 154, 40);
    case toastError: return QColor(204, 32, 32);
    case toastInfo: break;
    }
    return QColor(27, 123, 200);
}

QFont TToastForm::MessageFont() { return QFont(QStringLiteral("Segoe UI"), 9); }

QRect TToastForm::MessageRect(const QSize& toast)
{
    // QRect built from two points includes both: a toast of 320 x 68 gives a message area 296 wide
    // and 33 high.
    return QRect(QPoint(15, 30), QPoint(toast.width() - 10, toast.height() - 6));
}

int TToastForm::HeightFor(const QString& message)
{
    // Measures the tallest toast to learn what surrounds the message: 300 - 265 = 35 pixels. Text
    // 50 pixels high then gives a toast of 85, text up to 33 gives the least height of 68, and
    // anything over 265 stops at 300.
    const QRect room = MessageRect(QSize(ToastWidth, MostHeight));
    const int around = MostHeight - room.height(); // the title above the message, the margin below
    const int text = QFontMetrics(MessageFont()).boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                              Qt::TextWordWrap, message).height();
    return std::clamp(text + around, int(ToastHeight), int(MostHeight));
}

void TToastForm::startFading()
{
    FHoldTimer.stop();
    // A click during the fade changes nothing; the fade runs on from where it is.
    if (!FFadeTimer.isActive())
        FFadeTimer.start();
}

void TToastForm::fadeTick()
{
    // From 240 in steps of 18, the 13th tick leaves 6 and the 14th goes below zero, so a fade
    // lasts about 350 ms.
    FAlpha -= FadeStep;
    if (FAlpha > 0) {
        setWindowOpacity(FAlpha / 255.0);
        return;
    }
    FHoldTimer.stop();
    FFadeTimer.stop();
    // Off the list first, so that no later layout reaches a freed toast. deleteLater is used
    // because this runs inside a signal of the toast's own timer.
    TToast::remove(this);
    hide();
    deleteLater();
}

void TToastForm::mousePressEvent(QMouseEvent*) { startFading(); }

void TToastForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(250, 250, 250));
    p.setPen(QColor(222, 222, 222));
    p.setBrush(Qt::NoBrush);
    // The pen draws one pixel beyond the rectangle's width and height, hence the -1 to keep the
    // right and bottom edges inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.fillRect(QRect(0, 0, 5, r.height()), accentColour(FKind));

    QFont titleFont(QStringLiteral("Segoe UI"), 9);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(QColor(34, 34, 34));
    const QRect titleRect(QPoint(15, 9), QPoint(r.width() - 10, 26));
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(FTitle, Qt::ElideRight, titleRect.width()));

    p.setFont(MessageFont());
    p.setPen(QColor(85, 85, 85));
    const QRect bodyRect = MessageRect(r.size());
    // Wrapped, in a toast as tall as it needs; what does not fit the tallest
    // toast ends with an ellipsis.
    QString body = FMessage;
    const QFontMetrics fm = p.fontMetrics();
    while (body.size() > 1
           && fm.boundingRect(bodyRect, Qt::TextWordWrap, body).height() > bodyRect.height()) {
        // The first round drops two characters of the message; later rounds drop the ellipsis and
        // one character before it. The text shrinks each time, so the loop ends at the latest with
        // the ellipsis alone.
        body.chop(2);
        body = body.trimmed() + QChar(0x2026);
    }
    p.drawText(bodyRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
}

TToastForm* TToast::Show(const QString& title, const QString& message, TToastKind kind, int durationMs)
{
    return TToastForm::CreateToast(title, message, kind, durationMs);
}

QString TToast::Msg(const QString& greek, const QString&) { return greek; }

const QList<TToastForm*>& TToast::toasts() { return g_toasts; }

QList<QRect> TToast::stackGeometry(const QRect& area, const QList<int>& heights)
{
    QList<QRect> places;
    // Not area.right(), which is one pixel less. In an area of 1024 x 768 at the origin, two
    // toasts of height 68 both start at x 684, 20 pixels from the right edge, with tops at 680 and
    // 606.
    const int right = area.x() + area.width();
    int bottom = area.y() + area.height() - 20;
    for (const int height : heights) {
        places << QRect(right - 340, bottom - height, TToastForm::ToastWidth, height);
        bottom -= height + 6;
    }
    return places;
}

void TToast::layout()
{
    QList<int> heights;
    for (const TToastForm* toast : std::as_const(g_toasts))
        heights << toast->height();
    const QList<QRect> places = stackGeometry(workArea(), heights);
    // stackGeometry returns one place per height in the same order, so one index serves both
    // lists.
    for (int i = 0; i < g_toasts.size(); ++i)
        g_toasts[i]->setGeometry(places[i]);
}

void TToast::remove(TToastForm* toast)
{
    g_toasts.removeOne(toast);
    layout();
}

void TToast::clear()
{
    // The shared list is emptied before the toasts are deleted, so it does not hold a freed one at
    // any point.
    const QList<TToastForm*> all = g_toasts;
    g_toasts.clear();
    qDeleteAll(all);
}

} // namespace qv
