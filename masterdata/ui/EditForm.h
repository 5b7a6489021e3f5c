#pragma once

#include <QDate>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace qv {

class TDateEdit;

// Lays out the labelled fields of an edit window in rows, in tab order.
class EditForm {
public:
    explicit EditForm(QWidget* page);

    QLineEdit* line(const char* label, int maxLength = 0);
    QComboBox* combo(const char* label);
    QCheckBox* check(const char* label);
    TDateEdit* date(const char* label);
    QPlainTextEdit* memo(const char* label);
    // Puts a control (a button, a link) beside the last field.
    void besideLast(QWidget* widget);
    // The caption of the last field (a member may make it a link).
    QLabel* lastCaption() const { return m_lastCaption; }
    // A framed group of fields across the form; its fields go to the form answered.
    EditForm group(const QString& caption);
    // A framed row of choices, one radio button per text, across the form.
    QGroupBox* radios(const QString& caption, const QStringList& texts);
    // A link across the form (its click is the member's).
    QLabel* link(const QString& text);
    QWidget* page() const { return m_page; }

private:
    template <class W>
    W* add(const char* label, W* widget);

    QWidget* m_page;
    QFormLayout* m_layout;
    QHBoxLayout* m_last = nullptr;
    QLabel* m_lastCaption = nullptr;
};

// A new page of a tab widget, named and captioned, for an EditForm or a layout.
QWidget* AddTabPage(QTabWidget* tabs, const char* name, const QString& caption);

} // namespace qv
