#include "shell/ui/WindowPlacement.h"

#include "shell/core/AppHome.h"
#include "shell/core/MainWindowSettings.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace qv {

namespace {

struct KeptPlace {
    QRect rect;
    bool maximised = false;
};

// "left top width height", and " 1" after them for a window left maximised;
// nothing for a file that is missing or not four whole numbers.
KeptPlace ReadKeptPlace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList parts = QString::fromLatin1(file.read(256)).simplified().split(QLatin1Char(' '));
    if (parts.size() != 4 && parts.size() != 5)
        return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect kept(values[0], values[1], values[2], values[3]);
    if (kept.width() <= 0 || kept.height() <= 0)
        return {};
    return {kept, parts.size() == 5 && parts[4] == QLatin1String("1")};
}

} // namespace

QString WindowPlacementFile(const QString& name) { return AppHome::filePath(SafeFileName(name + QStringLiteral(".dat"))); }

QRect PlacementInWorkArea(const QRect& workArea, const QRect& kept, const QSize& size, const QMargins& frame)
{
    const int aroundWidth = frame.left() + frame.right();
    const int aroundHeight = frame.top() + frame.bottom();
    if (kept.isValid() && workArea.contains(QRect(kept.topLeft(), kept.size() + QSize(aroundWidth, aroundHeight))))
        return kept;
    const QSize wanted = kept.isValid() ? kept.size() : size;
    const FitRect fit = FitToWorkArea({workArea.left(), workArea.top(), workArea.width(), workArea.height()},
                                      wanted.width() + aroundWidth, wanted.height() + aroundHeight);
    return {fit.left, fit.top, qMax(1, fit.width - aroundWidth), qMax(1, fit.height - aroundHeight)};
}

namespace {

QMargins FrameOfShown(const QWidget* window)
{
    if (!window || !window->isVisible() || !window->windowHandle())
        return {};
    return window->windowHandle()->frameMargins();
}

} // namespace

QMargins WindowFrameMargins(const QWidget* window)
{
    QMargins frame = FrameOfShown(window);
    if (frame.isNull() && window->parentWidget())
        frame = FrameOfShown(window->parentWidget()->window());
    if (frame.isNull())
        frame = FrameOfShown(QApplication::activeWindow());
    return frame;
}

namespace {

// The screen a kept place lies on (most of it), else the window's own: a
// window left on a second screen comes back there.
QScreen* ScreenOfPlace(const QWidget* window, const QRect& kept)
{
    QScreen* best = window->screen();
    int most = 0;
    if (kept.isValid()) {
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect shared = screen->geometry().intersected(kept);
            if (shared.width() * shared.height() > most) {
                most = shared.width() * shared.height();
                best = screen;
            }
        }
    }
    return best;
}

} // namespace

bool PlaceWindow(QWidget* window, const QString& name)
{
    const KeptPlace kept = ReadKeptPlace(WindowPlacementFile(name));
    if (QScreen* screen = ScreenOfPlace(window, kept.rect)) {
        if (screen != window->screen())
            window->setScreen(screen); // maximised there too
        const QRect place =
            PlacementInWorkArea(screen->availableGeometry(), kept.rect, window->size(), WindowFrameMargins(window));
        window->resize(place.size());
        window->move(place.topLeft());
    }
    if (kept.maximised)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return kept.rect.isValid();
}

void SaveWindowPlacement(const QWidget* window, const QString& name)
{
    // A maximised window keeps the place it goes back to when it is made smaller.
    const bool maximised = window->isMaximized();
    const QPoint frame = window->geometry().topLeft() - window->pos();
    QRect r = maximised ? QRect(window->normalGeometry().topLeft() - frame, window->normalGeometry().size())
                        : QRect(window->pos(), window->size());
    // What a window of its own keeps fits its screen's work area with its
    // frame: a window the window system left larger (its title bar and
    // status bar past a laptop's screen) came back so at every start.
    if (window->isWindow())
        if (QScreen* screen = ScreenOfPlace(window, r))
            r = PlacementInWorkArea(screen->availableGeometry(), r, r.size(), WindowFrameMargins(window));
    QString text = QStringLiteral("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    if (maximised)
        text += QStringLiteral(" 1");
    WritePrivateFile(WindowPlacementFile(name), text.toLatin1());
}

QSize KeptWindowSize(const QString& name) { return ReadKeptPlace(WindowPlacementFile(name)).rect.size(); }

namespace {

// Writes the frame's place and size once a move or resize of it has settled,
// and when the window it holds is asked to close: a close refused afterwards
// (changes the user keeps) leaves a size that is still the window's.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget* frame, QWidget* window, QString name, bool maximised)
        : QObject(window), m_frame(frame), m_window(window), m_name(std::move(name)), m_maximised(maximised)
    {
        m_settled.setSingleShot(true);
        m_settled.setInterval(PlacementSettlesMs);
        connect(&m_settled, &QTimer::timeout, this, [this] { save(); });
        window->installEventFilter(this);
        if (frame != window)
            frame->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == m_window) {
            m_settled.stop();
            save();
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == m_frame
                   && m_frame->isVisible()) {
            m_settled.start();
        }
        return false;
    }

private:
    void save()
    {
        if (m_frame && !m_frame->isMinimized() && (m_maximised || !m_frame->isMaximized()))
            SaveWindowPlacement(m_frame, m_name);
    }

    QPointer<QWidget> m_frame;
    QWidget* m_window;
    QString m_name;
    bool m_maximised;
    QTimer m_settled;
};

} // namespace

void KeepWindowPlacement(QWidget* frame, QWidget* window, const QString& name, bool maximised)
{
    new PlacementKeeper(frame, window, name, maximised);
}

} // namespace qv
