/*
 * Runs a list window from a ListWindowConfig: the constructor builds the toolbar, grid, model and
 * status bar, then opens the list. Rows are read again only inside the model's reset(), through
 * reopen() or titleClick(), which note the current key first and look its row up again afterwards.
 * The grid's current row is passed on to the list, so keys are asked of the list and not of the
 * grid. The editor commands meet in runEditor(), and both exports share exportTo(). The modal
 * runner, the file chooser and the bold columns belong to the whole program, not to one window.
 */
#include "masterdata/ui/TMasterListWindow.h"

#include "masterdata/ui/ColumnFilter.h"
#include "masterdata/ui/MasterListModel.h"
#include "shell/core/Async.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/FileDialogs.h"
#include "shell/ui/GridModel.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Built at the first call, so it can be set before any list window exists. An empty runner means
// that showEditor() runs the dialog itself.
TMasterListWindow::ModalRunner& modalRunner()
{
    static TMasterListWindow::ModalRunner runner;
    return runner;
}

TMasterListWindow::FileChooser& fileChooser()
{
    static TMasterListWindow::FileChooser chooser;
    return chooser;
}

} // namespace

// A chooser that has been set replaces the dialog altogether and is given no start folder; only
// the dialog gets DocumentsFolder().
QString ChooseExportFile(QWidget* parent, const QString& title, const QString& filter, const QString& suggested)
{
    if (fileChooser())
        return fileChooser()(parent, title, filter, suggested);
    return AskSaveFileName(parent, title, DocumentsFolder(), suggested, filter);
}

namespace {

// The bold title of each kind of list, shared by its open windows.
QHash<QString, int>& boldColumns()
{
    static QHash<QString, int> columns;
    return columns;
}

} // namespace

void TMasterListWindow::setModalRunner(ModalRunner runner) { modalRunner() = std::move(runner); }
void TMasterListWindow::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

TMasterListWindow::TMasterListWindow(Database& db, ListSpec spec, ListWindowConfig config, QWidget* parent)
    : TChildBaseForm(parent), m_config(std::move(config)), m_list(std::make_unique<MasterList>(db, std::move(spec)))
{
    // Drops three letters and puts two back: "TfrMtrlUnits" becomes "MtrlUnits" and then
    // "frMtrlUnits". A class name must therefore begin with a prefix of three letters.
    setObjectName(QStringLiteral("fr") + m_config.className.mid(3));
    setWindowTitle(m_config.caption);
    // Keeps the column another window of this kind has noted; -1, no bold title, is entered only
    // when the kind has no entry yet.
    boldColumns().insert(m_config.className, boldColumns().value(m_config.className, -1));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbList"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_new = addCommand("aNew", m_config.newRecord, QStyle::SP_FileIcon, &TMasterListWindow::newRecord);
    m_edit = addCommand("aGet", m_config.edit, QStyle::SP_FileDialogDetailedView, &TMasterListWindow::editCurrent);
    m_copy = addCommand("aCopy", m_config.copy, QStyle::SP_FileLinkIcon, &TMasterListWindow::copyCurrent);
    m_search = addCommand("aSearch", m_config.search, QStyle::SP_FileDialogContentsView, &TMasterListWindow::searchRecords);
    m_remove = addCommand("aDelete", m_config.remove, QStyle::SP_TrashIcon, &TMasterListWindow::deleteCurrent);
    m_refresh = addCommand("aRefresh", m_config.refresh, QStyle::SP_BrowserReload, &TMasterListWindow::refresh);
    m_excel = addCommand("aExpToExcel", m_config.toExcel, QStyle::SP_DialogSaveButton, &TMasterListWindow::exportToExcel);
    m_csv = addCommand("aExpToCsv", m_config.toCsv, QStyle::SP_DriveFDIcon, &TMasterListWindow::exportToCsv);
    layout->addWidget(m_toolbar);
    m_aboveGrid = new QVBoxLayout();
    m_aboveGrid->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_aboveGrid);

    m_grid = new QTableView(this);
    m_grid->setObjectName(m_config.gridName);
    // The filter header goes in before anything is set on or connected to the horizontal header,
    // because replacing the header later would lose those settings and connections.
    if (m_config.columnFilters)
        m_grid->setHorizontalHeader(new TFilterHeader(m_grid));
    m_model = new MasterListModel(*m_list, this);
    SetUpListGrid(m_grid, m_model, m_config.numberedRows);
    if (m_config.multiSelect)
        m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    layout->addWidget(m_grid, 1);
    m_belowGrid = new QVBoxLayout();
    m_belowGrid->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_belowGrid);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMasterListWindow::titleClick);
    connect(m_grid, &QTableView::doubleClicked, this, &TMasterListWindow::editCurrent);
    // Keeps the list's current row in step with the grid's, with -1 for no row; currentKey() and
    // reopen() depend on it. A view has a selection model only once it has a model, so this stays
    // below SetUpListGrid().
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_list->setCurrentRow(current.isValid() ? current.row() : -1); });

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbList"));
    status->setSizeGripEnabled(false);
    m_count = new QLabel(status);
    status->addWidget(m_count);
    layout->addWidget(status);

    // Set before the first open, so that the first read is already narrowed.
    m_list->setFilter(m_config.initialFilter);
    m_model->reset([this] { m_list->open(); });
    selectRow(0);
    showCount();
    // Follows the open because columns without a kept layout are fitted to the rows just read.
    restoreLayout();
    setTabOrder(m_grid, m_grid);
    m_grid->setFocus();
}

// The list is freed as soon as this body ends, while the grid and the model, being child objects,
// live on until the base class deletes them. The grid's model is therefore released here, while
// all three still exist.
TMasterListWindow::~TMasterListWindow() { ReleaseGridModel(m_grid); }

// The call through the member pointer is still virtual, so the refresh, search and delete commands
// reach the overrides of a derived window.
QAction* TMasterListWindow::addCommand(const char* name, const ListCommand& command, int icon,
                                       void (TMasterListWindow::*handler)())
{
    return addListCommand(name, command, icon, [this, handler] { (this->*handler)(); });
}

QAction* TMasterListWindow::addListCommand(const char* name, const ListCommand& command, int icon,
                                           std::function<void()> handler, QAction* before)
{
    auto* action = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), command.caption, this);
    // With no action to stand before, insertAction() appends, so commands appear in the order they
    // are added.
    m_toolbar->insertAction(before, action);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(command.hint.isEmpty() ? command.caption : command.hint);
    action->setStatusTip(command.hint);
    action->setVisible(command.offered);
    // The enabled state is more than looks: newRecord(), editCurrent() and copyCurrent() test it,
    // so a double click or Enter does nothing where the command is not offered.
    action->setEnabled(command.offered);
    if (!command.shortcut.isEmpty()) {
        action->setShortcut(command.shortcut);
        // The key answers only while the focus is inside this window, so several open list windows
        // can use the same key without a clash.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action); // the key works wherever the focus is in this window
    }
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { RunReportingErrors(handler); });
    return action;
}

QToolButton* TMasterListWindow::groupCommands(const char* name, const QString& caption, const QList<QAction*>& commands)
{
    auto* menu = new QMenu(this);
    for (QAction* a : commands) {
        // Only the place on the toolbar is given up; the action still belongs to the window. Its
        // shortcut needs a widget that holds the action, hence the addAction() that follows.
        m_toolbar->removeAction(a);
        addAction(a); // its shortcut keeps working
        menu->addAction(a);
    }
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    m_toolbar->addWidget(button);
    return button;
}

QList<ListKey> TMasterListWindow::selectedKeys()
{
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order: rows picked as 7, 2, 5 are read as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    QList<ListKey> keys;
    for (int row : rows)
        keys << m_list->keyAt(row);
    // With nothing selected the current row stands in, so the result is empty only when the list
    // has no current key either.
    if (keys.isEmpty())
        if (const std::optional<ListKey> current = m_list->currentKey())
            keys << *current;
    return keys;
}

ListKey TMasterListWindow::currentKey()
{
    const std::optional<ListKey> key = m_list->currentKey();
    return key ? *key : m_config.emptyKey;
}

void TMasterListWindow::selectRow(int row) { SelectListRow(m_grid, *m_model, *m_list, row); }

TFilterHeader* TMasterListWindow::filterHeader() const { return qobject_cast<TFilterHeader*>(m_grid->horizontalHeader()); }

void TMasterListWindow::newRecord()
{
    // A new record is opened as an edit of the key -1. The enabled test is needed because this can
    // be called without the toolbar.
    if (m_new->isEnabled())
        runEditor(OpenMode::Edit, ListKey{-1});
}

void TMasterListWindow::editCurrent()
{
    // Without a current key the editor is still asked for, with the config's emptyKey.
    if (m_edit->isEnabled())
        runEditor(OpenMode::Edit, currentKey());
}

void TMasterListWindow::copyCurrent()
{
    if (m_copy->isEnabled())
        runEditor(OpenMode::Copy, currentKey());
}

void TMasterListWindow::runEditor(OpenMode mode, const ListKey& key)
{
    // Opening and refreshing report their errors separately, so an editor that was refused does
    // not keep the list from being read again.
    RunReportingErrors([&] { showEditor(createEditor(mode, key)); });
    if (m_config.refreshAfterEditor)
        RunReportingErrors([this] { refresh(); });
}

void TMasterListWindow::showEditor(QDialog* editor)
{
    if (!editor)
        return;
    // Owned from here on, so the dialog is freed when exec() returns or throws. A modal runner
    // receives the bare pointer and the ownership with it.
    std::unique_ptr<QDialog> owned(editor);
    if (modalRunner())
        modalRunner()(owned.release());
    else
        owned->exec();
}

void TMasterListWindow::refresh()
{
    reopen(false);
}

void TMasterListWindow::reopen(bool keepOrder)
{
    // Noted before the reset, which may move or remove the row. With refreshFindsFirstKeyField a
    // key {12, 3} is cut to {12}, so any row with 12 first will do.
    std::optional<ListKey> noted = m_list->currentKey();
    if (noted && m_config.refreshFindsFirstKeyField)
        noted = noted->mid(0, 1);
    m_model->reset([&] {
        if (keepOrder) {
            m_list->open();
        } else {
            m_list->resetOrder();
            m_model->setBoldColumn(-1);
        }
    });
    int row = 0;
    // A refresh to the start order looks for the row only when the first key value is a number
    // above 0; a text such as "ABC" counts as 0 and leads to the first row. When the order is
    // kept, any noted key is tried. A key no longer in the list also gives row 0.
    if (noted && !noted->isEmpty() && (keepOrder || noted->first().toInt() > 0))
        row = m_list->indexOf(*noted).value_or(0);
    selectRow(row);
    showCount();
}

void TMasterListWindow::onDataChanged(int messageId)
{
    // The test for 0 comes first, so a window without a message does not answer a message numbered
    // 0.
    if (m_config.messageId == 0 || messageId != m_config.messageId)
        return;
    RunReportingErrors([this] {
        // The in-place way goes past the virtual refresh(), so whatever a derived window does
        // there, such as resetting its filter, does not happen.
        if (m_config.refreshInPlace)
            reopen(true);
        else
            refresh();
    });
}

void TMasterListWindow::addAboveGrid(QWidget* widget) { m_aboveGrid->addWidget(widget); }

void TMasterListWindow::addBelowGrid(QWidget* widget) { m_belowGrid->addWidget(widget); }

// Errors are not reported here but go on to the caller.
void TMasterListWindow::applyFilter(SqlFilter filter)
{
    m_list->setFilter(std::move(filter));
    reopen(true);
}

void TMasterListWindow::titleClick(int column)
{
    // A column without a field cannot be sorted by, and a click on it changes nothing.
    const QString field = m_model->fieldOf(column);
    if (field.isEmpty())
        return;
    const std::optional<ListKey> noted = m_list->currentKey();
    m_model->setBoldColumn(column);
    boldColumns()[m_config.className] = column;
    RunReportingErrors([&] {
        // The row is found again by its key, since sorting moves it. The count is not shown anew
        // because sorting neither adds nor removes rows.
        m_model->reset([&] { m_list->sortBy(field); });
        selectRow(noted ? m_list->indexOf(*noted).value_or(0) : 0);
    });
}

void TMasterListWindow::exportToExcel()
{
    exportTo(QStringLiteral("Excel files (*.xlsx)"), QStringLiteral("xlsx"), m_config.excelLayout,
             [this](ExportTable& table, const QString& path) {
                 // Only the workbook takes a number format; the CSV writer gets the table as
                 // ExportRows() made it.
                 table.numberFormat = m_config.xlsxNumberFormat;
                 WriteXlsx(table, path);
             });
}

void TMasterListWindow::exportToCsv()
{
    exportTo(QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"), m_config.csvLayout,
             [](ExportTable& table, const QString& path) { WriteCsv(table, path); });
}

void TMasterListWindow::exportTo(const QString& filter, const QString& extension, const ExportLayout& layout,
                                 const std::function<void(ExportTable&, const QString&)>& write)
{
    // Checked before a file is asked for. The refusal is thrown, and the toolbar command that
    // started the export reports it.
    if (!m_list->isExportReady()) {
        if (!m_config.nothingToExport.isEmpty())
            throw Error(m_config.nothingToExport);
        return;
    }
    QString path = ChooseExportFile(this, QStringLiteral("Επιλογή αρχείου"), filter, ExportFileName(m_config.caption, extension));
    if (path.isEmpty())
        return;
    // Adds the extension only where none was typed: "units" becomes "units.xlsx", while
    // "units.txt" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    ExportTable table = ExportRows(*m_list, layout);
    write(table, path);
}

void TMasterListWindow::showCount()
{
    m_count->setText(QStringLiteral("Εγγραφές: %1").arg(m_list->rowCount()));
}

bool TMasterListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the grid opens the current row.
    if (watched == m_grid && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        editCurrent();
        // Ends the key here, so the grid does not handle it as well.
        return true;
    }
    return TChildBaseForm::eventFilter(watched, event);
}

QString TMasterListWindow::layoutName() const
{
    return m_config.layoutName.isEmpty() ? m_config.className + QLatin1Char('_') + m_config.gridName
                                         : m_config.layoutName;
}

QString TMasterListWindow::layoutFile() const { return HeaderLayoutFile(layoutName()); }

// Only a layout the user made is kept: the program's own fit is made again
// at every opening, for the rows the list then holds (a list first opened
// empty kept its narrow columns for good).
void TMasterListWindow::saveLayout() const
{
    // A layout that came from its file is written again at each close, even if nothing was moved
    // this time.
    if (m_layoutKept || ColumnsArrangedByUser(m_grid))
        SaveHeaderLayout(m_grid->horizontalHeader(), layoutName());
}

// The kept layout, or no kept layout: the first columns shown
// (ListWindowConfig::shownAtFirst), fitted to their titles and the first page
// of rows, and fitted again whenever the rows are read anew; what the user
// arranges is kept at once.
void TMasterListWindow::restoreLayout()
{
    // With shownAtFirst 6 and ten columns, columns 6 to 9 are hidden. Where a layout file exists,
    // the choice of hidden columns is left to it.
    if (m_config.shownAtFirst > 0 && !QFile::exists(layoutFile()))
        for (int column = m_config.shownAtFirst; column < m_model->columnCount(); ++column)
            m_grid->setColumnHidden(column, true);
    m_layoutKept = KeepHeaderLayout(m_grid, layoutName());
}

QSize TMasterListWindow::sizeHint() const
{
    QSize hint = TChildBaseForm::sizeHint();
    const int frames = 2 * m_grid->frameWidth();
    const int scrollBar = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int rows = m_grid->horizontalHeader()->sizeHint().height()
                     + ScreenOfRows * m_grid->verticalHeader()->defaultSectionSize() + frames + scrollBar;
    const int columns = m_grid->horizontalHeader()->length()
                        + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->sizeHint().width() : 0) + frames
                        + scrollBar;
    // Takes the grid's own hint out of the window's height and puts 25 rows in its place. With a
    // header of 24, rows of 24, frames of 2 and a scroll bar of 16, rows is 642; a window hint of
    // 400 holding a grid hint of 192 becomes 850. The result is never below the base hint.
    hint.setHeight(std::max(hint.height(), hint.height() - m_grid->sizeHint().height() + rows));
    hint.setWidth(std::max(hint.width(), columns));
    return hint;
}

void TMasterListWindow::closeEvent(QCloseEvent* event)
{
    // The layout is taken from the header before the list closes; after that currentKey() gives
    // the emptyKey.
    saveLayout();
    m_list->close();
    TChildBaseForm::closeEvent(event);
}

} // namespace qv
