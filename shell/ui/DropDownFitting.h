#pragma once

#include <QObject>

class QAbstractItemView;
class QComboBox;
class QWidget;

namespace qv {

// Every drop-down of the program shows what it holds, for as long as the
// object lives (the application holds one; a test that drives windows may
// hold its own):
// - its list, and the list of entries offered while one types into it, opens
//   as wide as its widest entry, as far as the screen allows;
// - a box that can be typed into shows its chosen entry from the beginning,
//   not its end, once chosen and whenever the user is not typing in it;
// - a box that may give way down to a few letters
//   (QComboBox::AdjustToMinimumContentsLengthWithIcon) asks the layout for
//   the width of its chosen entry, and gives way to those letters only where
//   the window has no room.
class TDropDownFitting : public QObject {
public:
    TDropDownFitting();
    ~TDropDownFitting() override;
    TDropDownFitting(const TDropDownFitting&) = delete;
    TDropDownFitting& operator=(const TDropDownFitting&) = delete;

    // The width a list window needs to show every entry of its view whole.
    static int ListWidth(const QWidget* window, const QAbstractItemView* view, int visibleRows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(QComboBox* box);
    static void widen(QWidget* window, QAbstractItemView* view, int visibleRows);
};

} // namespace qv
