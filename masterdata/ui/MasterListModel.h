#pragma once

#include <QAbstractTableModel>

class QTableView;

namespace qv {

class MasterList;
struct ListColumn;

// The grid's view of a master list: its shown columns with their titles, the
// rows read a screen at a time as the grid asks for them, check columns as
// check marks, Yes/No columns centred, inactive rows grey, alert rows on red,
// negative numbers in red, and the title of the sorted column bold.
class MasterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MasterListModel(MasterList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The list's field shown in a grid column.
    QString fieldOf(int column) const;
    const ListColumn& columnAt(int column) const;
    const MasterList& list() const { return m_list; }

    void setBoldColumn(int column);
    int boldColumn() const { return m_bold; }

    // Runs work that changes what the list holds (open, sort, refresh) and
    // tells the grid to read it all again.
    template <class Work>
    void reset(Work&& work)
    {
        beginResetModel();
        work();
        endResetModel();
    }

private:
    MasterList& m_list;
    QList<int> m_shown; // list column of each grid column
    int m_bold = -1;
};

// A read-only grid of whole rows, one current, over a master list's model;
// rows numbered at the left under the title "A/A" when asked; the user shows
// or hides its columns from a menu on the titles (OfferColumnChoice); a text
// its column cuts reads whole in its tip (KeepWholeTextInTip); its columns
// sized by the one rule of the grids (FitColumnsToContent) until a layout is
// kept for it (KeepHeaderLayout).
void SetUpListGrid(QTableView* grid, MasterListModel* model, bool numberedRows);
// The title over a grid's row numbers (its corner button), drawn as a column title.
void SetRowNumbersTitle(QTableView* grid, const QString& title);
inline const QString RowNumbersTitle = QStringLiteral("A/A");

// Makes a row of a grid over a master list current (scrolled into view); a row
// outside the list leaves the list without a current row.
void SelectListRow(QTableView* grid, MasterListModel& model, MasterList& list, int row);

} // namespace qv
