#pragma once

#include <QList>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace qv {

enum TToastKind { toastInfo = 0, toastSuccess = 1, toastError = 2 };

// One self-fading notice in the lower right corner of the screen.
class TToastForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ToastWidth = 320;
    // The least height; a longer message makes its toast taller, so that it
    // is read whole (up to MostHeight).
    static constexpr int ToastHeight = 68;
    static constexpr int MostHeight = 300;
    static constexpr int StartAlpha = 240;
    static constexpr int FadeStep = 18;
    static constexpr int FadeIntervalMs = 25;

    static TToastForm* CreateToast(const QString& title, const QString& message, TToastKind kind,
                                   int durationMs);

    const QString& title() const { return FTitle; }
    const QString& message() const { return FMessage; }
    TToastKind kind() const { return FKind; }
    int alpha() const { return FAlpha; }
    bool isFading() const { return FFadeTimer.isActive(); }
    int holdIntervalMs() const { return FHoldTimer.interval(); }

    static QColor accentColour(TToastKind kind);
    // The height a toast takes to show its title and the whole message.
    static int HeightFor(const QString& message);
    // Where the message is written in a toast of that size.
    static QRect MessageRect(const QSize& toast);
    static QFont MessageFont();

    // Timer steps, public so the fading can be driven step by step.
    void startFading();
    void fadeTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TToastForm(const QString& title, const QString& message, TToastKind kind, int durationMs);

    QString FTitle;
    QString FMessage;
    TToastKind FKind;
    int FAlpha = StartAlpha;
    QTimer FHoldTimer;
    QTimer FFadeTimer;
};

// Entry point of the toasts: background results are shown through it.
class TToast {
public:
    static TToastForm* Show(const QString& title, const QString& message, TToastKind kind,
                            int durationMs = 4000);
    // The text in the user's language; the program speaks Greek.
    static QString Msg(const QString& greek, const QString& english);

    // Toasts on screen, oldest first.
    static const QList<TToastForm*>& toasts();
    // Places every toast: the oldest 20 pixels above the bottom of the work
    // area, each newer one 6 pixels above the one before (74 pixels higher
    // for toasts of the least height).
    static void layout();
    // The places of toasts of these heights, oldest first.
    static QList<QRect> stackGeometry(const QRect& workArea, const QList<int>& heights);
    // Frees every toast still on screen (program end).
    static void clear();

private:
    friend class TToastForm;
    static void remove(TToastForm* toast);
};

} // namespace qv
