#include "shell/ui/DateEdit.h"

#include "shell/core/Clock.h"
#include "shell/core/TypedDate.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace qv {

namespace {

// "01/12/2026" is the longest text a date is typed as.
constexpr int MaxTypedLength = 10;

bool isDateCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-');
}

QDate today() { return Clock::current().now().date(); }

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setLocale(QLocale(QLocale::Greek, QLocale::Greece)); // the calendar's months and days
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setEmptyAllowed(true);
    setDate(EmptyDate);
    // The calendar's frame is made once and shown again at every opening.
    if (QCalendarWidget* calendar = calendarWidget(); calendar && calendar->parentWidget())
        calendar->parentWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this,
            [this](QDate date) { emit dayChanged(m_emptyAllowed && date <= EmptyDate ? QDate() : date); });
}

QDate TDateEdit::day() const { return isEmpty() ? QDate() : date(); }

bool TDateEdit::isEmpty() const { return m_emptyAllowed && date() <= EmptyDate; }

void TDateEdit::setDay(const QDate& day)
{
    if (day.isValid() && day > EmptyDate)
        setDate(day);
    else if (m_emptyAllowed)
        setDate(EmptyDate);
}

void TDateEdit::setEmptyAllowed(bool allowed)
{
    m_emptyAllowed = allowed;
    if (allowed) {
        setMinimumDate(EmptyDate);
        setSpecialValueText(QStringLiteral(" "));
    } else {
        setSpecialValueText(QString());
        clearMinimumDate();
        if (date() <= EmptyDate)
            setDate(today());
    }
}

bool TDateEdit::wholeTextSelected() const
{
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() && edit->selectedText().size() == edit->text().size();
}

bool TDateEdit::startsTyping(const QKeyEvent* event) const
{
    const QString text = event->text();
    if (isReadOnly() || text.size() != 1 || !isDateCharacter(text.at(0)))
        return false;
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    // Otherwise the key edits the part of the date the cursor is in.
    return m_typing || isEmpty() || wholeTextSelected()
           || (lineEdit()->cursorPosition() == 0 && !lineEdit()->hasSelectedText());
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (startsTyping(event)) {
        typeText(event->text());
        return;
    }
    const int key = event->key();
    if (m_typing) {
        if (key == Qt::Key_Backspace) {
            m_typed.chop(1);
            showTyped();
            return;
        }
        if (key == Qt::Key_Escape) {
            dropTyping();
            return;
        }
        // Enter, the arrows and the rest act on the day typed.
        finishTyping();
    } else if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !isReadOnly() && m_emptyAllowed
               && (wholeTextSelected() || isEmpty())) {
        setDay({});
        showDay();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void TDateEdit::typeText(const QString& text)
{
    if (!m_typing) {
        // The day shown waits for the typing to end before it changes.
        m_typing = true;
        m_typed.clear();
        m_tracking = keyboardTracking();
        setKeyboardTracking(false);
    }
    if (m_typed.size() < MaxTypedLength)
        m_typed += text;
    showTyped();
}

void TDateEdit::showTyped()
{
    QLineEdit* edit = lineEdit();
    edit->setText(m_typed);
    edit->setCursorPosition(int(m_typed.size()));
}

void TDateEdit::finishTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    setKeyboardTracking(m_tracking);
    const QDate typed = ParseTypedDate(m_typed, today());
    if (m_typed.isEmpty())
        setDay({});
    else if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate())
        setDate(typed);
    showDay();
}

void TDateEdit::dropTyping()
{
    m_typing = false;
    setKeyboardTracking(m_tracking);
    showDay();
}

void TDateEdit::showDay()
{
    lineEdit()->setText(isEmpty() ? specialValueText() : textFromDateTime(dateTime()));
    selectAll();
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
    finishTyping();
    QDateEdit::focusOutEvent(event);
}

bool TDateEdit::focusNextPrevChild(bool next)
{
    // Tab after a whole date typed leaves the field; otherwise it walks the
    // day, month and year first, as a date field does.
    if (m_typing) {
        finishTyping();
        return QAbstractSpinBox::focusNextPrevChild(next);
    }
    return QDateEdit::focusNextPrevChild(next);
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The calendar of an empty field shows today's month with today chosen,
    // without taking it: Esc leaves the field empty.
    if (event->type() == QEvent::Show && isEmpty() && watched == calendarWidget()->parentWidget()) {
        const QSignalBlocker quiet(calendarWidget());
        calendarWidget()->setSelectedDate(today());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace qv
