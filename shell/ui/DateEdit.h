#pragma once

#include <QDateEdit>

namespace qv {

// The date field of every window: dd/MM/yyyy with a calendar.
// - A field that may be empty (the default) shows its empty day blank; the
//   stored "no date" is EmptyDate, and day() answers a null date for it.
// - Typing a whole date replaces what the field shows: into an empty field,
//   over the selected text, or from its start, the user types "01122026",
//   "01/12/2026", "1.12.26" (see ParseTypedDate) and leaves the field (Tab
//   goes on to the next field, Enter, a click elsewhere). A text that names
//   no day leaves the day as it was; an optional field typed empty becomes
//   empty. Esc drops the typing.
// - Delete or Backspace over the whole selected text empties an optional field.
// - The calendar of an empty field opens at today (the program's clock).
class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    // The day an empty field holds.
    static inline const QDate EmptyDate{1899, 12, 30};

    explicit TDateEdit(QWidget* parent = nullptr);

    // The day shown; null when the field is empty.
    QDate day() const;
    // Shows the day; a null day (or EmptyDate) empties an optional field and
    // leaves a required one as it is.
    void setDay(const QDate& day);
    bool isEmpty() const;
    // A required field always holds a day: no blank, Delete does not empty it.
    void setEmptyAllowed(bool allowed);
    bool emptyAllowed() const { return m_emptyAllowed; }
    // The text typed and not yet taken (empty when none).
    QString typedText() const { return m_typing ? m_typed : QString(); }

signals:
    // The day changed; null when the field was emptied.
    void dayChanged(const QDate& day);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startsTyping(const QKeyEvent* event) const;
    bool wholeTextSelected() const;
    void typeText(const QString& text);
    void showTyped();
    void finishTyping();
    void dropTyping();
    void showDay();

    bool m_emptyAllowed = true;
    bool m_typing = false;
    bool m_tracking = true;
    QString m_typed;
};

} // namespace qv
