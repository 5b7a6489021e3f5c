#pragma once

#include "masterdata/MasterList.h"
#include "masterdata/ui/TMasterListWindow.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QTableView;
class QToolBar;

namespace qv {

class MasterListModel;

// The rows of a detail table inside an edit window (the branches of a
// counterparty): a toolbar of the member's commands over a grid that reads a
// screen of rows at a time, narrowed to its master's row, read again on the
// detail's data-changed message (keeping the current row), Enter or a double
// click running the open command.
class TMasterDetailGrid : public QWidget {
    Q_OBJECT
public:
    TMasterDetailGrid(Database& db, ListSpec spec, QString gridName, int messageId, QWidget* parent = nullptr);
    ~TMasterDetailGrid() override;

    // A toolbar command; the first one added with opens = true also runs on Enter and double click.
    QAction* addCommand(const char* name, const ListCommand& command, std::function<void()> run, bool opens = false);
    // Narrows the rows (the master's key) and reads them.
    void setFilter(SqlFilter filter);
    void refresh();

    MasterList& list() { return *m_list; }
    MasterListModel& model() { return *m_model; }
    QTableView* grid() const { return m_grid; }
    // The current row's key; nothing when the grid is empty.
    std::optional<ListKey> currentKey();
    void selectRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<MasterList> m_list;
    MasterListModel* m_model = nullptr;
    QToolBar* m_toolbar = nullptr;
    QTableView* m_grid = nullptr;
    int m_messageId;
    std::function<void()> m_open;
};

} // namespace qv
