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
    static constexpr int ToastHeight = 68;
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
    // area, each newer one 74 pixels higher.
    static void layout();
    static QRect slotGeometry(const QRect& workArea, int index);
    // Frees every toast still on screen (program end).
    static void clear();

private:
    friend class TToastForm;
    static void remove(TToastForm* toast);
};

} // namespace qv
