#pragma once

#include <QWidget>

namespace qv {

// Base of every work window inside the main window. It frees itself when
// closed, sees keys before its controls and turns Enter into a move to the
// next field, except in the main grids of the lists. It hears the
// data-changed messages through onDataChanged.
class TChildBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TChildBaseForm(QWidget* parent = nullptr);
    // The main window's frame sizes a new work window by its hint: at least
    // the initial client area.
    QSize sizeHint() const override;

protected:
    // A data-changed message (see BroadcastFormMessage); nothing by default.
    virtual void onDataChanged(int messageId);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleEnter(QWidget* focused);
};

} // namespace qv
