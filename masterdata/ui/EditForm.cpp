/*
 * Builds the rows of an edit page: a caption on the left and a control on the right, added in call
 * order. The line, combo, check, date and memo calls go through add, which remembers its row so
 * that besideLast can put one more widget into it. Groups, radio rows and links clear that memory.
 * The widgets belong to the page, so a form object can be a short-lived local.
 */
#include "masterdata/ui/EditForm.h"

#include "shell/ui/DateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QRadioButton>

namespace qv {

EditForm::EditForm(QWidget* page) : m_page(page), m_layout(new QFormLayout(page))
{
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The control sits in a horizontal layout of its own, with stretch 1, so that a widget added later
// by besideLast takes its natural width and the control fills the rest.
template <class W>
W* EditForm::add(const char* label, W* widget)
{
    m_last = new QHBoxLayout();
    m_last->addWidget(widget, 1);
    auto* caption = new QLabel(QString::fromUtf8(label), m_page);
    caption->setBuddy(widget);
    m_lastCaption = caption;
    m_layout->addRow(caption, m_last);
    return widget;
}

QLineEdit* EditForm::line(const char* label, int maxLength)
{
    auto* edit = new QLineEdit(m_page);
    // Zero or less sets no limit and leaves Qt's own maximum in force.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return add(label, edit);
}

QComboBox* EditForm::combo(const char* label)
{
    auto* box = new QComboBox(m_page);
    box->setFocusPolicy(Qt::StrongFocus); // the wheel reaches it only through its focus
    return add(label, box);
}

QCheckBox* EditForm::check(const char* label) { return add(label, new QCheckBox(m_page)); }

TDateEdit* EditForm::date(const char* label) { return add(label, new TDateEdit(m_page)); }

QPlainTextEdit* EditForm::memo(const char* label)
{
    // Enter starts a new line in it; Tab moves on.
    auto* memo = new QPlainTextEdit(m_page);
    memo->setTabChangesFocus(true);
    return add(label, memo);
}

// Does nothing when there is no remembered row: before the first control, or right after a group,
// radio row or link.
void EditForm::besideLast(QWidget* widget)
{
    if (m_last)
        m_last->addWidget(widget);
}

QWidget* AddTabPage(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// Returns a second form for the inside of the box. This form forgets its last row, so besideLast
// cannot reach back above the box.
EditForm EditForm::group(const QString& caption)
{
    auto* box = new QGroupBox(caption, m_page);
    m_layout->addRow(box);
    m_last = nullptr;
    m_lastCaption = nullptr;
    return EditForm(box);
}

QGroupBox* EditForm::radios(const QString& caption, const QStringList& texts)
{
    auto* box = new QGroupBox(caption, m_page);
    auto* row = new QHBoxLayout(box);
    // Radio buttons with the same parent exclude one another, so the box alone makes them one
    // choice. None is checked here.
    for (const QString& text : texts)
        row->addWidget(new QRadioButton(text, box));
    row->addStretch(1);
    m_layout->addRow(box);
    m_last = nullptr;
    m_lastCaption = nullptr;
    return box;
}

// Takes a row with an empty caption, which lines the link up with the controls. The caller
// connects linkActivated; the "#" carries no address.
QLabel* EditForm::link(const QString& text)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), m_page);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_layout->addRow(QString(), label);
    m_last = nullptr;
    m_lastCaption = nullptr;
    return label;
}

} // namespace qv
