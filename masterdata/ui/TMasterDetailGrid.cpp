/*
 * Shows the rows of a MasterList in a table view and keeps the two in step. Moving in the view
 * writes the current row back to the list, so refresh() can ask the list for the current key. Both
 * setFilter() and refresh() reopen the list inside the model's reset and then pick a row.
 */
#include "masterdata/ui/TMasterDetailGrid.h"

#include "masterdata/ui/MasterListModel.h"
#include "shell/core/Async.h"
#include "shell/core/DataChangedBus.h"
#include "shell/ui/FormKeys.h"
#include "shell/ui/GridModel.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TMasterDetailGrid::TMasterDetailGrid(Database& db, ListSpec spec, QString gridName, int messageId, QWidget* parent)
    : QWidget(parent), m_list(std::make_unique<MasterList>(db, std::move(spec))), m_messageId(messageId)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolbar);
    m_grid = new QTableView(this);
    m_grid->setObjectName(gridName);
    m_model = new MasterListModel(*m_list, this);
    SetUpListGrid(m_grid, m_model, false);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_open)
            m_open();
    });
    // An invalid index is passed on as -1, so the list is not left with an old row as its current
    // one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_list->setCurrentRow(current.isValid() ? current.row() : -1); });
    connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, this, [this](int id) {
        if (m_messageId != 0 && id == m_messageId)
            refresh();
    });
}

// Members are destroyed before QWidget deletes its children, so m_list goes while the view and the
// model over it still exist; the grid is released here, while the list is alive.
TMasterDetailGrid::~TMasterDetailGrid() { ReleaseGridModel(m_grid); }

QAction* TMasterDetailGrid::addCommand(const char* name, const ListCommand& command, std::function<void()> run, bool opens)
{
    QAction* action = m_toolbar->addAction(command.caption);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(command.hint.isEmpty() ? command.caption : command.hint);
    action->setVisible(command.offered);
    action->setEnabled(command.offered);
    // The button, Enter and double click share this wrapper, so an exception is reported here and
    // does not pass through Qt's event handling.
    auto guardedRun = [run] {
        try {
            run();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    };
    connect(action, &QAction::triggered, this, guardedRun);
    if (opens && !m_open)
        m_open = guardedRun;
    return action;
}

void TMasterDetailGrid::setFilter(SqlFilter filter)
{
    m_list->setFilter(std::move(filter));
    m_model->reset([this] { m_list->open(); });
    selectRow(0);
}

void TMasterDetailGrid::refresh()
{
    // Taken before the reopening, as the key may then sit on another row: a row 7 pushed down by
    // an insert is selected again as 8, and a vanished key falls back to row 0.
    const std::optional<ListKey> noted = m_list->currentKey();
    m_model->reset([this] { m_list->open(); });
    selectRow(noted ? m_list->indexOf(*noted).value_or(0) : 0);
}

std::optional<ListKey> TMasterDetailGrid::currentKey() { return m_list->currentKey(); }

void TMasterDetailGrid::selectRow(int row) { SelectListRow(m_grid, *m_model, *m_list, row); }

bool TMasterDetailGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event)) && m_open) {
        m_open();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
