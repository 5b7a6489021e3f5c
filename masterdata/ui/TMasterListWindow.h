#pragma once

#include "masterdata/ListExport.h"
#include "masterdata/MasterEdit.h"
#include "masterdata/MasterList.h"
#include "shell/ui/TChildBaseForm.h"

#include <QKeySequence>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QKeySequence;
class QTableView;
class QToolBar;
class QVBoxLayout;
class QToolButton;

namespace qv {

class Database;
class MasterListModel;
class TFilterHeader;

// One toolbar command of a list window.
struct ListCommand {
    ListCommand(QString caption = {}, QString hint = {}, bool offered = true)
        : caption(std::move(caption)), hint(std::move(hint)), offered(offered)
    {
    }
    QString caption;
    QString hint;
    bool offered; // else hidden and disabled
    QKeySequence shortcut;
};

// What a master's list window says and does beside its list.
struct ListWindowConfig {
    QString className;   // "TfrMtrlUnits": names the kind and its layout file
    QString caption;     // "Μονάδες Μέτρησης"
    QString gridName;    // "dbgMtrlUnits"
    QString layoutName;  // the layout file's name before ".dat"; empty: <className>_<gridName>
    ListCommand newRecord{QStringLiteral("Νέα εγγραφή")};
    ListCommand edit{QStringLiteral("Επεξεργασία")};
    ListCommand copy{QStringLiteral("Αντιγραφή")};
    ListCommand refresh;
    ListCommand search{QStringLiteral("Αναζήτηση"), {}, false};  // searchRecords()
    ListCommand remove{QStringLiteral("Διαγραφή"), {}, false};   // deleteCurrent()
    ListCommand toExcel{QStringLiteral("Εξαγωγή σε Excel")};
    ListCommand toCsv{QStringLiteral("Εξαγωγή σε CSV")};
    int messageId = 0;           // the data-changed message it refreshes on; 0 none
    ListKey emptyKey{0};         // the current key of a closed or empty list
    bool refreshInPlace = false; // the message re-reads keeping the order and the row
    bool refreshAfterEditor = false; // the list refreshes itself when an edit window closes
    bool refreshFindsFirstKeyField = false; // a refresh returns to the first row of the noted first key value
    bool numberedRows = false;   // an "A/A" numbering column
    bool multiSelect = false;    // rows can be selected together (selectedKeys)
    bool columnFilters = false;  // the titles are a TFilterHeader (filterHeader()); the member fills and applies it
    QString nothingToExport;     // refusal of an export of an empty list; empty: nothing happens
    ExportLayout excelLayout;
    QString xlsxNumberFormat;    // of the decimal numbers in a workbook; empty: as stored
    ExportLayout csvLayout;
    SqlFilter initialFilter;     // the rows the window opens on; empty: all
    // Without a kept layout only the first columns are shown (those a shop
    // reads every day, the amounts among them, in sight on a laptop's
    // screen); the rest are one click away in the titles' menu. 0: all.
    int shownAtFirst = 0;
};

// The list window of a master (Tfr<X>s): its list in a grid that reads a
// screen of rows at a time, the commands new, edit, copy, refresh and the
// exports, a click on a title sorting by that column (its title bold), the
// refresh on the master's data-changed message, and the grid's column layout
// kept in the home folder between runs. A member gives its list, its texts
// and how its edit window is made.
class TMasterListWindow : public TChildBaseForm {
    Q_OBJECT
public:
    TMasterListWindow(Database& db, ListSpec spec, ListWindowConfig config, QWidget* parent = nullptr);
    ~TMasterListWindow() override;

    MasterList& list() { return *m_list; }
    MasterListModel& model() { return *m_model; }
    QTableView* grid() const { return m_grid; }
    // The titles with their filter marks, when the config asks for them.
    TFilterHeader* filterHeader() const;
    const ListWindowConfig& config() const { return m_config; }
    // Rows a list window opens tall enough to show.
    static constexpr int ScreenOfRows = 25;
    // A screen of rows under the commands, as wide as the columns fitted.
    QSize sizeHint() const override;
    QAction* newAction() const { return m_new; }
    QAction* editAction() const { return m_edit; }
    QAction* copyAction() const { return m_copy; }
    QAction* refreshAction() const { return m_refresh; }
    QAction* searchAction() const { return m_search; }
    QAction* deleteAction() const { return m_remove; }
    QAction* excelAction() const { return m_excel; }
    QAction* csvAction() const { return m_csv; }

    // The commands, as the toolbar runs them.
    void newRecord();
    void editCurrent();
    void copyCurrent();
    // Reads the list again from its start order (a member may first reset its filter).
    virtual void refresh();
    // The member's search and delete commands, where it offers them.
    virtual void searchRecords() {}
    virtual void deleteCurrent() {}
    void exportToExcel();
    void exportToCsv();
    void titleClick(int column);
    // The keys of the selected rows, in list order (the current one when
    // rows are not selected together).
    QList<ListKey> selectedKeys();

    // The key of the grid's current row, or the list's empty key.
    ListKey currentKey();
    void selectRow(int row);

    // The file layout of the grid, kept between runs.
    QString layoutFile() const;
    QString layoutName() const;

    // Shows an edit window modally and frees it (tests look at it instead).
    using ModalRunner = std::function<void(QDialog*)>;
    static void setModalRunner(ModalRunner runner);
    // Asks where to write an export: title, filter, suggested name; empty when cancelled.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    static void setFileChooser(FileChooser chooser);

protected:
    // Puts a control (a choice of what the list shows) between the toolbar and the grid.
    void addAboveGrid(QWidget* widget);
    // Puts a control (a footer of sums) between the grid and the status bar.
    void addBelowGrid(QWidget* widget);
    // Shows an edit window modally (or hands it to the tests' modal runner)
    // and frees it.
    void showEditor(QDialog* editor);
    // Narrows the list and reads it again, keeping the order and the current row when it stays.
    void applyFilter(SqlFilter filter);
    // The member's edit window for a key (raises the member's refusals);
    // nullptr when the member showed its own window already.
    virtual QDialog* createEditor(OpenMode mode, const ListKey& key) = 0;
    // A further command of the member on the toolbar (before another one, or
    // last); a refusal it raises is shown.
    QAction* addListCommand(const char* name, const ListCommand& command, int icon, std::function<void()> handler,
                            QAction* before = nullptr);
    // Moves commands into the drop-down menu of one toolbar button.
    QToolButton* groupCommands(const char* name, const QString& caption, const QList<QAction*>& commands);
    void onDataChanged(int messageId) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(const char* name, const ListCommand& command, int icon, void (TMasterListWindow::*handler)());
    void runEditor(OpenMode mode, const ListKey& key);
    void reopen(bool keepOrder);
    void exportTo(const QString& filter, const QString& extension, const ExportLayout& layout,
                  const std::function<void(ExportTable&, const QString&)>& write);
    void showCount();
    void saveLayout() const;
    void restoreLayout();

    ListWindowConfig m_config;
    // The grid's layout came from its file: the user's, kept again at the close.
    bool m_layoutKept = false;
    std::unique_ptr<MasterList> m_list;
    MasterListModel* m_model = nullptr;
    QToolBar* m_toolbar = nullptr;
    QVBoxLayout* m_aboveGrid = nullptr;
    QVBoxLayout* m_belowGrid = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_count = nullptr;
    QAction* m_new = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_refresh = nullptr;
    QAction* m_search = nullptr;
    QAction* m_remove = nullptr;
    QAction* m_excel = nullptr;
    QAction* m_csv = nullptr;
};

// A list window whose edit window is EditWindow(db, mode, key, parent).
template <class EditWindow>
class TMasterListOf : public TMasterListWindow {
public:
    TMasterListOf(Database& db, ListSpec spec, ListWindowConfig config, QWidget* parent = nullptr)
        : TMasterListWindow(db, std::move(spec), std::move(config), parent), m_db(db)
    {
    }

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override { return new EditWindow(m_db, mode, key, this); }

private:
    Database& m_db;
};

// Asks where an export goes: the chooser tests set on the list windows, else
// the save dialog; empty when cancelled.
QString ChooseExportFile(QWidget* parent, const QString& title, const QString& filter, const QString& suggested);

} // namespace qv
