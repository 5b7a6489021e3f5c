/*
 * Ties controls to variables of a record and runs save, cancel, delete and closing over the
 * MasterEditing module that owns the edit state. A subclass binds its controls first and then
 * calls attach(), which loads them. From then on a user's change goes from the control into the
 * bound variable, through edited() to the module and the fieldEdited() hook, and ends in
 * updateCommands(). In the other direction loadFields() writes the variables into the controls
 * with m_loading set, so that the signals this raises are not taken for user changes. Saving,
 * whether by command, from the cancel question or on closing, goes through runSave().
 */
#include "masterdata/ui/TMasterEditWindow.h"

#include "masterdata/ui/EditForm.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/FormKeys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIntValidator>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qv {

TMasterEditWindow::TMasterEditWindow(EditWindowConfig config, QWidget* parent) : QDialog(parent), m_config(config)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbEdit"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_save = m_toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Καταχώρηση"));
    m_save->setObjectName(QStringLiteral("aPostRecord"));
    m_save->setToolTip(QStringLiteral("Καταχώρηση εγγραφής"));
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_cancel = m_toolbar->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Άκυρο"));
    m_cancel->setObjectName(QStringLiteral("aCancel"));
    m_cancel->setToolTip(QStringLiteral("Ακύρωση αλλαγών"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_delete = m_toolbar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Διαγραφή"));
    m_delete->setObjectName(QStringLiteral("aDelete"));
    m_delete->setToolTip(m_config.deleteHint);
    // Without the delete command its key is left unassigned as well.
    if (m_config.offersDelete && m_config.deleteShortcut)
        m_delete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_delete->setVisible(m_config.offersDelete);
    for (QAction* a : {m_save, m_cancel, m_delete})
        a->setShortcutContext(Qt::WindowShortcut);
    connect(m_save, &QAction::triggered, this, &TMasterEditWindow::saveRecord);
    connect(m_cancel, &QAction::triggered, this, &TMasterEditWindow::cancelRecord);
    connect(m_delete, &QAction::triggered, this, &TMasterEditWindow::deleteRecord);
    layout->addWidget(m_toolbar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pnlFields"));
    layout->addWidget(m_body, 1);
    // Enter must be caught in whichever control has the focus, so the filter sits on the
    // application and hears other windows' events too; the destructor takes it off again.
    qApp->installEventFilter(this);
}

TMasterEditWindow::~TMasterEditWindow() { qApp->removeEventFilter(this); }

void TMasterEditWindow::attach(MasterEditing& editing)
{
    // Set before loadFields(), which asks the module whether the record is read-only. Controls
    // bound after this call stay unloaded until the next loadFields().
    m_editing = &editing;
    // A long name, activity, address or description reads from its start, whole in its tip.
    ShowTextsFromStart(this);
    loadFields();
}

void TMasterEditWindow::bind(QWidget* widget, const char* field, std::function<void()> load,
                             std::function<void(bool)> readOnly)
{
    // A name given earlier is kept; otherwise the field "Code" gives the control the name
    // "edCode".
    widget->setObjectName(widget->objectName().isEmpty() ? QStringLiteral("ed") + QLatin1String(field) : widget->objectName());
    // The load functions made by the bind helpers hold references to the caller's variables, so
    // these must stay at the same address for as long as the bindings are used.
    m_bindings << Binding{QLatin1String(field), widget, std::move(load), std::move(readOnly)};
}

QWidget* TMasterEditWindow::fieldWidget(const QString& field) const
{
    for (const Binding& b : m_bindings)
        if (b.field == field)
            return b.widget;
    return nullptr;
}

void TMasterEditWindow::loadFields()
{
    // Check boxes, radio buttons, drop-downs and memos signal a change made by code just as one
    // made by the user. Without the flag, loading would write values back and mark the record as
    // changed.
    m_loading = true;
    const bool readOnly = m_editing && m_editing->isReadOnly();
    for (const Binding& b : m_bindings) {
        b.load();
        // Applied at each load, because the record's read-only state may differ from the last
        // time; fields in m_fixed stay locked whatever the record says.
        b.setReadOnly(readOnly || m_fixed.contains(b.field));
    }
    m_loading = false;
    updateCommands();
}

QWidget* TMasterEditWindow::addTab(const QString& caption)
{
    if (!m_tabs) {
        // The first tab gives the body its layout. A widget holds one layout, so a window that
        // uses tabs must put its controls on the pages and not lay out the body itself.
        auto* layout = new QVBoxLayout(m_body);
        layout->setContentsMargins(4, 4, 4, 4);
        m_tabs = new QTabWidget(m_body);
        m_tabs->setObjectName(QStringLiteral("pcMain"));
        layout->addWidget(m_tabs);
    }
    return AddTabPage(m_tabs, "", caption);
}

void TMasterEditWindow::setFieldReadOnly(const QString& field, bool readOnly)
{
    // Removed first in both cases, so locking a field twice leaves a single entry and one release
    // is enough.
    m_fixed.removeAll(field);
    if (readOnly)
        m_fixed << field;
    // Releasing a field does not open it in a read-only record: the record's own state still
    // counts.
    const bool recordReadOnly = m_editing && m_editing->isReadOnly();
    for (const Binding& b : m_bindings)
        if (b.field == field)
            b.setReadOnly(readOnly || recordReadOnly);
}

void TMasterEditWindow::focusField(const QString& field)
{
    // The walk goes from the control up to the window. A tab page's parent is the tab widget's
    // inner stack, so the tab widget is looked for two levels above the page, and indexOf()
    // confirms that the widget really is one of its pages. An unknown field changes nothing.
    QWidget* w = fieldWidget(field);
    if (!w)
        return;
    // Show the page of every tab the field sits on, outermost last.
    for (QWidget* page = w; page && page != this; page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
    // Comes after the pages are switched, since a control on a hidden page cannot take the focus
    // at once.
    w->setFocus(Qt::OtherFocusReason);
}

void TMasterEditWindow::edited(const QString& field)
{
    if (m_loading || !m_editing)
        return;
    // The order matters: the module hears of the change before the subclass's hook runs, and the
    // commands are worked out last, so they reflect whatever the hook did to the record.
    m_editing->fieldChanged();
    fieldEdited(field);
    updateCommands();
}

void TMasterEditWindow::detailStored()
{
    // The flag stays set for the rest of the window's life, so later reloads and edits do not
    // withdraw the offer to save.
    m_detailStored = true;
    updateCommands();
}

// Whether "Καταχώρηση" has something to end with a record unchanged: a detail
// stored at once, in a window that closes after its save.
bool TMasterEditWindow::endsWithDetailStored() const
{
    // Limited to Browse: with field changes pending, saveRecord() takes its ordinary path and the
    // window closes after that save.
    return m_detailStored && m_config.closesAfterSave && m_editing && !m_editing->isReadOnly()
           && m_editing->state() == EditState::Browse;
}

void TMasterEditWindow::updateCommands()
{
    const bool editing = m_editing && m_editing->isEditing() && !m_editing->isReadOnly();
    m_save->setEnabled(editing || endsWithDetailStored());
    // With cancelAsksWhenUnchanged the command is on over an unchanged record too; otherwise it
    // follows the pending changes, and Esc does nothing until there are some.
    m_cancel->setEnabled(editing || (m_config.cancelAsksWhenUnchanged && m_editing && !m_editing->isReadOnly()));
    // States other than Browse and Edit leave delete off. deleteRecord() relies on this enabled
    // state as its own check, so a new condition belongs here.
    m_delete->setEnabled(m_config.offersDelete && m_editing && m_editing->canDelete() && !m_editing->isReadOnly()
                         && (m_editing->state() == EditState::Browse || m_editing->state() == EditState::Edit));
}

// ---- bindings ----------------------------------------------------------------------

void TMasterEditWindow::bindText(QLineEdit* edit, const char* field, QString& value)
{
    bind(edit, field, [edit, &value] { edit->setText(value); }, [edit](bool ro) { edit->setReadOnly(ro); });
    // textEdited is raised by typing and not by setText(), so this handler needs no loading check
    // before it writes the value.
    connect(edit, &QLineEdit::textEdited, this, [this, &value, field](const QString& text) {
        value = text;
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindSecret(QLineEdit* edit, const char* field, QString& entered, bool stored)
{
    edit->setEchoMode(QLineEdit::Password);
    // A placeholder shows while the field is empty, so the hint gives way to what is typed. The
    // control is bound to the entered text, and the stored secret does not pass through here.
    edit->setPlaceholderText(stored ? StoredSecretHint : QString());
    bindText(edit, field, entered);
}

void TMasterEditWindow::bindMemo(QPlainTextEdit* edit, const char* field, QString& value)
{
    bind(edit, field, [edit, &value] { edit->setPlainText(value); }, [edit](bool ro) { edit->setReadOnly(ro); });
    edit->setTabChangesFocus(true);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, &value, field] {
        // Must stand before the assignment: setPlainText() raises textChanged too, and edited()
        // checks m_loading too late to protect the value.
        if (m_loading)
            return;
        value = edit->toPlainText();
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindNumber(QLineEdit* edit, const char* field, int& value)
{
    // The limits are those of a signed 16-bit integer. A validator still lets unfinished text such
    // as "-" stand while the user types.
    edit->setValidator(new QIntValidator(-32768, 32767, edit));
    bind(edit, field, [edit, &value] { edit->setText(QString::number(value)); }, [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QLineEdit::textEdited, this, [this, &value, field](const QString& text) {
        // Text that is not yet a number gives 0, so emptying the field stores 0; the optional
        // overload below keeps the two apart.
        value = text.toInt();
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindNumber(QLineEdit* edit, const char* field, std::optional<int>& value)
{
    edit->setValidator(new QIntValidator(-32768, 32767, edit));
    bind(edit, field, [edit, &value] { edit->setText(value ? QString::number(*value) : QString()); },
         [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QLineEdit::textEdited, this, [this, &value, field](const QString& text) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        // "7" stores 7 and "0" stores 0, while an empty field or a lone "-" stores no value.
        value = ok ? std::optional<int>(number) : std::nullopt;
        edited(QLatin1String(field));
    });
}

namespace {
// A number in the Greek form the figures are shown in (a user edits it as it shows).
const QLocale& greekNumbers() { return GreekFigureLocale(); }
// Negative decimals ask for the shortest text that reads back as the same number: 12.5 shows as
// "12,50" with 2 decimals and as "12,5" with -1.
QString realText(double value, int decimals)
{
    return decimals < 0 ? greekNumbers().toString(value, 'f', QLocale::FloatingPointShortest)
                        : greekNumbers().toString(value, 'f', decimals);
}
} // namespace

void TMasterEditWindow::bindReal(QLineEdit* edit, const char* field, double& value, int decimals)
{
    bind(edit, field, [edit, &value, decimals] { edit->setText(realText(value, decimals)); },
         [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QLineEdit::textEdited, this, [this, &value, field](const QString& text) {
        // Must read with the same locale that realText() writes with, or the decimal comma would
        // be misread. Text that does not parse gives 0.
        value = greekNumbers().toDouble(text);
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindReal(QLineEdit* edit, const char* field, std::optional<double>& value, int decimals)
{
    bind(edit, field, [edit, &value, decimals] { edit->setText(value ? realText(*value, decimals) : QString()); },
         [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &QLineEdit::textEdited, this, [this, &value, field](const QString& text) {
        bool ok = false;
        const double number = greekNumbers().toDouble(text.trimmed(), &ok);
        // An emptied field becomes no value rather than 0.
        value = ok ? std::optional<double>(number) : std::nullopt;
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindCheck(QCheckBox* box, const char* field, bool& value)
{
    // A check box has no read-only mode, so it is disabled instead; the drop-downs and radio
    // buttons below do the same.
    bind(box, field, [box, &value] { box->setChecked(value); }, [box](bool ro) { box->setEnabled(!ro); });
    connect(box, &QCheckBox::toggled, this, [this, &value, field](bool on) {
        if (m_loading)
            return;
        value = on;
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindDate(TDateEdit* edit, const char* field, QDateTime& value)
{
    bind(edit, field, [edit, &value] { edit->setDay(value.isValid() ? value.date() : QDate()); },
         [edit](bool ro) { edit->setReadOnly(ro); });
    connect(edit, &TDateEdit::dayChanged, this, [this, &value, field](QDate date) {
        if (m_loading)
            return;
        // The control knows days only. A value with the time 14:30 keeps it as long as the user
        // leaves the day alone; picking a day stores midnight, and clearing it stores an invalid
        // QDateTime.
        value = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindStamp(QLineEdit* edit, const char* field, const QDateTime& value)
{
    // Locked once here, and the read-only function below is empty, so neither loadFields() nor
    // setFieldReadOnly() can open the field. No edit signal is connected, so the value is not
    // written from the control.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    bind(edit, field,
         [edit, &value] { edit->setText(value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString()); },
         [](bool) {});
    m_fixed << QLatin1String(field);
}

void TMasterEditWindow::bindLookup(QComboBox* box, const char* field, std::optional<int>& value,
                                   const QList<LookupItem>& items, bool clearable)
{
    // Filled before the signal is connected further down: the first item added to an empty
    // drop-down becomes its current one, and the handler would store it as the user's choice.
    for (const LookupItem& item : items)
        box->addItem(item.text, item.key);
    box->installEventFilter(this);
    if (clearable)
        m_clearable << box;
    // A stored key missing from the items gives -1 and shows empty. The value itself is untouched
    // until the user picks something.
    bind(box, field,
         [box, &value] { box->setCurrentIndex(value ? box->findData(*value) : -1); },
         [box](bool ro) { box->setEnabled(!ro); });
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, &value, field](int index) {
        if (m_loading)
            return;
        value = index < 0 ? std::nullopt : std::optional<int>(box->itemData(index).toInt());
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindChoice(QComboBox* box, const char* field, std::optional<int>& value, const QStringList& texts)
{
    box->addItems(texts);
    box->installEventFilter(this);
    // The position is the stored value: with three texts, 0 to 2 select one, while 5 or no value
    // shows an empty box and stays stored until the user chooses.
    bind(box, field,
         [box, &value] { box->setCurrentIndex(value && *value >= 0 && *value < box->count() ? *value : -1); },
         [box](bool ro) { box->setEnabled(!ro); });
    connect(box, &QComboBox::currentIndexChanged, this, [this, &value, field](int index) {
        if (m_loading)
            return;
        value = index < 0 ? std::nullopt : std::optional<int>(index);
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindCode(QComboBox* box, const char* field, QString& value, const QList<LookupItem>& items)
{
    for (const LookupItem& item : items)
        box->addItem(item.text, item.key);
    box->installEventFilter(this);
    // A code added here stays in the list, so the next load finds it and does not add it twice.
    // Loading runs under m_loading, so the added item does not reach the handler below.
    bind(box, field,
         [box, &value] {
             // A stored code the list lacks (a printer not installed here) is still shown;
             // an empty one shows the list's entry for none, where it has one.
             if (!value.isEmpty() && box->findData(value) < 0)
                 box->addItem(value, value);
             box->setCurrentIndex(box->findData(value.isEmpty() ? QString() : value));
         },
         [box](bool ro) { box->setEnabled(!ro); });
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, &value, field](int index) {
        if (m_loading)
            return;
        value = index < 0 ? QString() : box->itemData(index).toString();
        edited(QLatin1String(field));
    });
}

void TMasterEditWindow::bindRadio(QGroupBox* group, const char* field, int& value, const QList<int>& values)
{
    // Buttons and values are paired by position, in the order the buttons were made in the group.
    // Both loops stop at the shorter list, so a surplus button stores nothing.
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    bind(group, field,
         [buttons, values, &value] {
             for (int i = 0; i < buttons.size() && i < values.size(); ++i)
                 buttons[i]->setChecked(values[i] == value);
         },
         [buttons](bool ro) {
             for (QRadioButton* b : buttons)
                 b->setEnabled(!ro);
         });
    for (int i = 0; i < buttons.size() && i < values.size(); ++i) {
        const int stored = values[i];
        connect(buttons[i], &QRadioButton::toggled, this, [this, &value, stored, field](bool on) {
            // Choosing a button toggles two, the old one off and the new one on; only the one
            // going on carries the value to store.
            if (m_loading || !on)
                return;
            value = stored;
            edited(QLatin1String(field));
        });
    }
}

void TMasterEditWindow::setLookupItems(const QString& field, const QList<LookupItem>& items)
{
    for (const Binding& b : m_bindings) {
        auto* box = qobject_cast<QComboBox*>(b.widget);
        if (b.field != field || !box)
            continue;
        // The earlier state is put back instead of false, so a call made while fields are loading
        // does not end that loading early.
        const bool wasLoading = m_loading;
        // clear() moves the drop-down to no choice and the first new item moves it again; without
        // the flag either would overwrite the stored value before b.load() can look it up among
        // the new items.
        m_loading = true;
        box->clear();
        for (const LookupItem& item : items)
            box->addItem(item.text, item.key);
        b.load();
        m_loading = wasLoading;
    }
}

// ---- commands ----------------------------------------------------------------------

bool TMasterEditWindow::runSave()
{
    // Callers make sure m_editing is set. An unmodified record is saved without the question. On
    // false the record is not stored and the window stays open, which closeEvent() depends on.
    if (m_editing->isModified() && !mayStore())
        return false;
    try {
        m_editing->save();
    } catch (const FieldError& e) {
        loadFields(); // a check may have set a field back to its stored value
        focusField(e.field());
        UserPrompt::current().error(e.message());
        return false;
    } catch (...) {
        reportRefusal();
        return false;
    }
    // Done before recordSaved(), so the hook finds the controls showing what the save changed, and
    // before accept() ends the dialog.
    loadFields();
    recordSaved();
    if (m_config.closesAfterSave)
        accept();
    return true;
}

void TMasterEditWindow::reportRefusal()
{
    try {
        // Rethrows the exception being handled to get at its type, so this may be called only from
        // inside a catch block; with none active the program would terminate.
        throw;
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
}

void TMasterEditWindow::saveRecord()
{
    // The state is checked again here because the method is public and can be called without the
    // toolbar action, whose enabled state follows the same conditions.
    if (m_editing && m_editing->isEditing() && !m_editing->isReadOnly())
        runSave();
    else if (endsWithDetailStored())
        accept(); // nothing of the record's to write: the detail is stored
}

void TMasterEditWindow::cancelRecord()
{
    if (m_editing && !m_editing->isEditing() && !m_editing->isReadOnly() && m_config.cancelAsksWhenUnchanged
        && m_editing->state() != EditState::Closed) {
        // Nothing to store: either answer leaves the window.
        if (ConfirmSave())
            accept();
        else
            reject();
        return;
    }
    if (!m_editing || !m_editing->isEditing() || m_editing->isReadOnly())
        return;
    // With cancelAsksToSave off the question is skipped and the changes are dropped. After a yes,
    // runSave() closes the window itself where configured to; if the save is refused, the window
    // stays open with the changes.
    if (m_config.cancelAsksToSave && ConfirmSave()) {
        runSave();
        return;
    }
    // The module drops the changes first, so that loadFields() puts the record's own values back
    // into the controls before the dialog ends.
    m_editing->cancel();
    loadFields();
    reject();
}

void TMasterEditWindow::deleteRecord()
{
    if (!m_delete->isEnabled())
        return;
    try {
        // A false result leaves the window open without a message; a failure that throws is shown
        // to the user and leaves it open as well.
        if (!m_editing->remove())
            return;
    } catch (...) {
        reportRefusal();
        return;
    }
    accept();
}

// ---- keys and closing ----------------------------------------------------------------

bool TMasterEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* box = qobject_cast<QComboBox*>(watched)) {
        // The wheel event is swallowed whether or not the drop-down has the focus, so scrolling
        // over an unfocused one does not alter its value.
        if (event->type() == QEvent::Wheel) {
            // The wheel walks through the choices of the focused drop-down only.
            if (box->hasFocus() && box->isEnabled()) {
                const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                // One notch towards the user is a delta of -120 and becomes Down, the next choice.
                // sendEvent() delivers at once, so the key event can live on the stack.
                QKeyEvent key(QEvent::KeyPress, delta < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &key);
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
            && m_clearable.contains(box) && box->isEnabled()) {
            // Raises currentIndexChanged, through which the handler from bindLookup() stores no
            // value and marks the record as changed.
            box->setCurrentIndex(-1);
            return true;
        }
    }
    // The window is passed along because the application-wide filter also hears keys pressed
    // elsewhere; null lets the event go on as usual.
    QWidget* widget = EnterPressedIn(this, watched, event);
    // Enter in a grid (a detail grid) is the grid's own: it opens its row.
    if (!widget || qobject_cast<QAbstractItemView*>(widget))
        return QDialog::eventFilter(watched, event);
    FocusNextInForm(this, widget);
    // Enter is used up here, so it does not go on to press a default button of the dialog.
    return true;
}

void TMasterEditWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc is the cancel command's, and does nothing while it is disabled.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handling of Esc calls reject(), which would leave the window without the
        // cancel command's question.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMasterEditWindow::closeEvent(QCloseEvent* event)
{
    // Unlike cancelRecord(), this also looks at isModified(), so a record in edit without changes
    // closes without a question.
    if (m_editing && m_editing->isEditing() && m_editing->isModified()) {
        switch (AskSave()) {
        case PromptButton::Yes:
            if (!runSave()) {
                // An ignored event makes close() return false; TEditWorkWindow reads that result
                // and stays open too.
                event->ignore();
                return;
            }
            break;
        case PromptButton::No:
            // The changes are dropped before the base class closes the dialog, so the module is
            // not left in the middle of an edit.
            m_editing->cancel();
            break;
        // Cancel and any answer other than Yes or No keep the window open with the changes intact.
        default:
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

} // namespace qv
