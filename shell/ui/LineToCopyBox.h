#pragma once

#include <QDialog>
#include <QMessageBox>

class QLabel;
class QLineEdit;

namespace qv {

// A message box that gives the user a line to copy whole (a command to type
// in a terminal): the message above, selectable; the line in a read-only
// field of one line, as wide as the line where the screen has room (else it
// scrolls, never wraps), focused with the whole line selected so that Ctrl+C
// copies it at once; OK below. A message box's own label wraps a long line
// anywhere, even inside a word, and cannot be copied from.
class TLineToCopyBox : public QDialog {
public:
    TLineToCopyBox(QMessageBox::Icon icon, const QString& text, const QString& line, QWidget* parent = nullptr);

    QLabel* message() const { return m_message; }
    QLineEdit* lineField() const { return m_line; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // As wide as the line where the screen has room, the box centred on it.
    void fitToScreen();

    QLabel* m_message;
    QLineEdit* m_line;
    bool m_fitted = false;
};

} // namespace qv
