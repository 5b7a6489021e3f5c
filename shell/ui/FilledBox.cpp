#include "shell/ui/FilledBox.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace qv {

namespace {

const char* const TipName = "qvWholeTextTip";

// QLineEdit keeps this margin on each side of its text inside its contents.
constexpr int LineEditTextMargin = 2;

int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * LineEditTextMargin;
}

int TextRoom(const QComboBox* box)
{
    if (const QLineEdit* edit = box->lineEdit())
        return TextRoom(edit);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.editable = false;
    option.frame = box->hasFrame();
    // The label is drawn a pixel in from each side of the field.
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2;
}

QString ShownText(const QWidget* box)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(box))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    return {};
}

// Keeps the tooltip of one box: the whole text when it is cut, above the
// hint; a text box focused by Tab keeps showing its start.
class WholeTextTip : public QObject {
public:
    explicit WholeTextTip(QWidget* box) : QObject(box), m_box(box), m_hint(box->toolTip())
    {
        setObjectName(QLatin1String(TipName));
        box->installEventFilter(this);
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            connect(edit, &QLineEdit::textChanged, this, &WholeTextTip::follow);
        else if (auto* combo = qobject_cast<QComboBox*>(box))
            connect(combo, &QComboBox::currentTextChanged, this, &WholeTextTip::follow);
        follow();
    }

    void follow()
    {
        const QString tip = IsTextCut(m_box) ? (m_hint.isEmpty() ? ShownText(m_box) : ShownText(m_box) + QLatin1Char('\n') + m_hint)
                                             : m_hint;
        if (m_box->toolTip() != tip)
            m_box->setToolTip(tip);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            follow();
            break;
        case QEvent::FocusIn:
            if (auto* edit = qobject_cast<QLineEdit*>(m_box)) {
                // After the box has handled it (and selected its text).
                QMetaObject::invokeMethod(edit, [edit = QPointer<QLineEdit>(edit)] {
                    if (edit)
                        SelectFromStart(edit);
                }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_box;
    QString m_hint;
};

} // namespace

void SelectFromStart(QLineEdit* edit)
{
    const qsizetype length = edit->text().size();
    if (edit->hasFocus() && length > 0 && edit->selectedText() == edit->text() && edit->cursorPosition() == length)
        edit->setSelection(int(length), -int(length));
}

bool IsTextCut(const QWidget* box)
{
    const QString text = ShownText(box);
    if (text.isEmpty())
        return false;
    int room = 0;
    if (const auto* edit = qobject_cast<const QLineEdit*>(box))
        room = TextRoom(edit);
    else if (const auto* combo = qobject_cast<const QComboBox*>(box))
        room = TextRoom(combo);
    else
        return false;
    return box->fontMetrics().horizontalAdvance(text) > room;
}

void KeepWholeTextInTip(QWidget* box)
{
    if (!box || box->findChild<QObject*>(QLatin1String(TipName), Qt::FindDirectChildrenOnly))
        return;
    new WholeTextTip(box);
}

void FillBox(QLineEdit* box, const QString& text)
{
    KeepWholeTextInTip(box);
    // What the box can hold of it, so a text longer than its limit is not set again at every fill.
    const QString held = box->maxLength() < text.size() ? text.left(box->maxLength()) : text;
    if (box->text() == held)
        return;
    box->setText(held);
    box->setCursorPosition(0);
}

} // namespace qv
