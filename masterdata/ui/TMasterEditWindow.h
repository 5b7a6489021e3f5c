#pragma once

#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;

namespace qv {

class TDateEdit;

// What an edit window offers beside save and cancel.
struct EditWindowConfig {
    bool offersDelete = false;
    bool deleteShortcut = true;  // Ctrl+D deletes
    bool closesAfterSave = true; // else it stays open with the record stored
    bool cancelAsksToSave = true; // Esc asks whether to store the changes; else it drops them
    bool cancelAsksWhenUnchanged = false; // Esc asks also over an unchanged record, then closes
    QString deleteHint = QStringLiteral("Διαγραφή εγγραφής");
};

// The edit window of a master (TfrNew<X>): the toolbar with save (Ctrl+S),
// cancel (Esc) and delete (Ctrl+D), controls bound to the fields of the edit
// data module's record, and the rules every edit window keeps: save and
// cancel only while the record is new or changed, Esc asks whether to store
// the changes, closing with changes asks Yes/No/Cancel, a refused field gets
// the focus before its message, Enter moves to the next field, the wheel
// walks through a focused drop-down and Delete empties a code lookup. After a
// save or delete the module tells the open windows; the window closes.
// A member builds its controls with the bind… helpers and calls attach().
class TMasterEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit TMasterEditWindow(EditWindowConfig config, QWidget* parent = nullptr);
    ~TMasterEditWindow() override;

    // Shown in an empty secret field when a secret is stored.
    static inline const QString StoredSecretHint = QStringLiteral("(αποθηκευμένο)");

    QAction* saveAction() const { return m_save; }
    QAction* cancelAction() const { return m_cancel; }
    QAction* deleteAction() const { return m_delete; }
    // The control bound to a field; nullptr when none.
    QWidget* fieldWidget(const QString& field) const;

    // The commands, as the toolbar runs them.
    void saveRecord();
    void cancelRecord();
    void deleteRecord();

protected:
    // Where the member's controls go, under the toolbar.
    QWidget* body() const { return m_body; }
    // A new tab page of the body (the first call makes the tabs).
    QWidget* addTab(const QString& caption);
    QTabWidget* tabs() const { return m_tabs; }
    // Binds the module after the member's controls are made and loads them.
    // Fields may be spread over the pages of tabs: a refused field's page is shown.
    void attach(MasterEditing& editing);
    // Shows the fields as they are in the record again.
    void loadFields();
    void focusField(const QString& field);
    // A field that never changes (shown only), or that may change again.
    void setFieldReadOnly(const QString& field, bool readOnly = true);

    void bindText(QLineEdit* edit, const char* field, QString& value);
    // A secret field: masked, never showing the stored secret; what is typed
    // goes to entered (the module seals it on saving; empty keeps the stored
    // one). stored: a secret is stored (the field says so while empty).
    void bindSecret(QLineEdit* edit, const char* field, QString& entered, bool stored);
    void bindMemo(QPlainTextEdit* edit, const char* field, QString& value);
    void bindNumber(QLineEdit* edit, const char* field, int& value);
    void bindNumber(QLineEdit* edit, const char* field, std::optional<int>& value);
    // A decimal number in the Greek form; decimals -1 shows it as stored.
    void bindReal(QLineEdit* edit, const char* field, double& value, int decimals = 2);
    // The same where an empty field is no value.
    void bindReal(QLineEdit* edit, const char* field, std::optional<double>& value, int decimals = 2);
    void bindCheck(QCheckBox* box, const char* field, bool& value);
    void bindDate(TDateEdit* edit, const char* field, QDateTime& value);
    // A date and time the system stamps (inserted, updated): shown only,
    // "dd/MM/yyyy HH:mm:ss", empty when none.
    void bindStamp(QLineEdit* edit, const char* field, const QDateTime& value);
    // A drop-down of a code table: the empty choice is "no value"; Delete empties it
    // unless it is not clearable.
    void bindLookup(QComboBox* box, const char* field, std::optional<int>& value, const QList<LookupItem>& items,
                    bool clearable = true);
    // A drop-down whose choice is stored as a text code (a page layout, a printer's name).
    void bindCode(QComboBox* box, const char* field, QString& value, const QList<LookupItem>& items);
    // A drop-down of fixed texts stored by their position (an empty choice is null).
    void bindChoice(QComboBox* box, const char* field, std::optional<int>& value, const QStringList& texts);
    // The radio buttons of a group (EditForm::radios), each storing its value.
    void bindRadio(QGroupBox* group, const char* field, int& value, const QList<int>& values);
    // Gives a lookup other choices (a filter that follows another field); the
    // stored value stays, shown empty while it is not among them.
    void setLookupItems(const QString& field, const QList<LookupItem>& items);

    // A field was changed by the user (after the record took the value).
    virtual void fieldEdited(const QString& field) { (void)field; }
    // The record was stored and its fields shown again (a window that stays
    // open shows what the save changed), before the window closes.
    virtual void recordSaved() {}
    // Asked before every save of a changed record; false keeps the record
    // unsaved and the window open (a save with consequences the user must
    // agree to first).
    virtual bool mayStore() { return true; }
    // A detail of the record (a row of a table of its own: the series'
    // transformation targets) was written at once, not by the save: from now
    // on "Καταχώρηση" is offered, and ends the window with everything stored
    // (the fields too when they changed). "Άκυρο" still follows the fields
    // alone: the detail stays, its own command takes it back.
    void detailStored();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Binding {
        QString field;
        QWidget* widget;
        std::function<void()> load;
        std::function<void(bool)> setReadOnly;
    };
    void bind(QWidget* widget, const char* field, std::function<void()> load, std::function<void(bool)> readOnly);
    void edited(const QString& field);
    void updateCommands();
    bool endsWithDetailStored() const;
    bool runSave();
    void reportRefusal();

    EditWindowConfig m_config;
    MasterEditing* m_editing = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_body = nullptr;
    QTabWidget* m_tabs = nullptr;
    QAction* m_save = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_delete = nullptr;
    QList<Binding> m_bindings;
    QStringList m_fixed;
    QList<QComboBox*> m_clearable;
    bool m_loading = false;
    bool m_closing = false;
    bool m_detailStored = false;
};

// The edit window of a master over its own edit data module, made from the
// arguments after the window's (the database, and what the module needs beside it).
template <class DataModule>
class TMasterEditWindowOf : public TMasterEditWindow {
public:
    DataModule& Data() { return m_data; }

protected:
    template <class... DataArgs>
    TMasterEditWindowOf(EditWindowConfig config, QWidget* parent, DataArgs&&... dataArgs)
        : TMasterEditWindow(std::move(config), parent), m_data(std::forward<DataArgs>(dataArgs)...)
    {
    }

    DataModule m_data;
};

} // namespace qv
