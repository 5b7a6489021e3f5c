#include "shell/ui/TWaitForm.h"

#include "shell/ui/WaitPanelPlace.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace qv {

namespace {
TWaitForm* g_form = nullptr;
QPointer<QWidget> g_anchor;
} // namespace

TWaitForm::TWaitForm()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("TWaitForm"));
    // On the window the user was working in: found before the panel shows.
    m_window = windowWorkedIn();
    setFixedSize(PanelWidth, PanelHeight);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("WaitPanel"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setLineWidth(2);
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    m_panel->setPalette(pal);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setBold(true);
    m_panel->setFont(font);

    m_label = new QLabel(m_panel);
    m_label->setObjectName(QStringLiteral("lbMessage"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    m_stopButton = new QPushButton(QStringLiteral("Διακοπή"), m_panel);
    m_stopButton->setObjectName(QStringLiteral("btnStop"));
    m_stopButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        // Once: the work stops at its next pause.
        if (std::function<void()> stop = std::exchange(m_stop, nullptr))
            stop();
        m_stopButton->setEnabled(false);
    });

    auto* inner = new QHBoxLayout(m_panel);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(m_label, 1);
    inner->addWidget(m_stopButton, 0, Qt::AlignVCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    // Every modal window shown from now on makes it step aside.
    qApp->installEventFilter(this);
}

TWaitForm::~TWaitForm() { qApp->removeEventFilter(this); }

TWaitForm* TWaitForm::current() { return g_form; }

void TWaitForm::setAnchor(QWidget* anchor) { g_anchor = anchor; }

QWidget* TWaitForm::windowWorkedIn() const
{
    // A modal window (the editor, a submission window) before the main
    // window under it; a box shown over the panel makes it step aside, and
    // is no window to stand on.
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (candidate && candidate != this && candidate->isVisible() && !m_modals.contains(candidate))
            return candidate->window();
    }
    return nullptr;
}

QWidget* TWaitForm::standsOn() const
{
    if (m_window && m_window->isVisible())
        return m_window;
    return g_anchor && g_anchor->isVisible() ? g_anchor.data() : nullptr;
}

void TWaitForm::place()
{
    const QWidget* window = standsOn();
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect workArea = screen->availableGeometry();
    const QRect frame = window ? window->frameGeometry() : QRect();
    // As tall as its text needs at that width: a narrower panel wraps more.
    const int width = WaitPanelWidth(frame, workArea, PanelWidth, LeastWidth);
    const QSize size(width, qMax(PanelHeight, heightForWidth(width)));
    const QRect where = WaitPanelPlace(frame, workArea, size);
    setFixedSize(where.size());
    move(where.topLeft());
}

void TWaitForm::showMessage(const QString& message)
{
    if (!g_form)
        g_form = new TWaitForm();
    g_form->setText(message);
    g_form->offerStop(nullptr);
    g_form->showUnlessAside();
}

void TWaitForm::showStoppable(const QString& message, std::function<void()> stop)
{
    if (!g_form)
        g_form = new TWaitForm();
    g_form->setText(message);
    g_form->offerStop(std::move(stop));
    g_form->showUnlessAside();
}

void TWaitForm::setText(const QString& message)
{
    m_messages.append(message);
    m_text = WaitPanelText(message);
    m_label->setText(QString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TWaitForm::offerStop(std::function<void()> stop)
{
    const bool offered = bool(stop);
    m_stop = std::move(stop);
    m_stopButton->setVisible(offered);
    m_stopButton->setEnabled(offered);
    const Qt::WindowModality modality = offered ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() == modality)
        return;
    // A window takes its modality when it is shown.
    const bool shown = isVisible();
    if (shown)
        hide();
    setWindowModality(modality);
    if (shown)
        showUnlessAside();
}

void TWaitForm::showUnlessAside()
{
    if (steppedAside())
        return;
    place();
    show();
    raise();
    // The caller goes on with a long task on this thread: paint now.
    repaint();
}

bool TWaitForm::eventFilter(QObject* watched, QEvent* event)
{
    // Cheap for the many events that are none of these.
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize) {
        // It follows the window it stands on, wherever the user takes it.
        if (isVisible() && watched == standsOn())
            place();
        return false;
    }
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (watched == this || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Show && widget->isWindow() && widget->isModal())
        stepAsideFor(widget);
    else if (type == QEvent::Hide && m_modals.contains(widget))
        modalGone(widget);
    return false;
}

void TWaitForm::stepAsideFor(QWidget* modal)
{
    if (m_modals.contains(modal))
        return;
    m_modals.append(modal);
    connect(modal, &QObject::destroyed, this, &TWaitForm::modalGone);
    hide();
}

void TWaitForm::modalGone(QObject* modal)
{
    m_modals.removeIf([modal](const QPointer<QWidget>& open) { return !open || open == modal; });
    disconnect(modal, &QObject::destroyed, this, &TWaitForm::modalGone);
    showUnlessAside();
}

void TWaitForm::hideMessage()
{
    if (!g_form)
        return;
    g_form->m_messages.clear();
    delete g_form;
    g_form = nullptr;
}

void TWaitForm::WaitPanelClick()
{
    hide();
    QPointer<TWaitForm> self(this);
    QTimer::singleShot(1000, this, [self]() {
        if (self)
            self->showUnlessAside();
    });
}

void TWaitForm::mousePressEvent(QMouseEvent*)
{
    // While a stop is offered the panel stays where the user's input goes.
    if (!m_stopButton->isVisibleTo(this))
        WaitPanelClick();
}

} // namespace qv
