#pragma once

#include "mydata/ui/UnstagedRows.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace qv {

class TMyDataSubmitDM;

// The grid's view of the submission listing: the columns of the window in
// their order, state as text, dates and amounts formatted, rows with
// transmission errors red, the errors text whole as every cell's hint (a tip
// that wraps); below the listing, the documents the search could not stage
// (TUnstagedRows).
class MyDataSubmitModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        const char* field;
        bool amount;
    };
    static const QList<Column>& Columns();
    // The column of the reasons myDATA or the staging gave (MyData_DHresponseErrors), the last.
    static int ReasonsColumn();

    explicit MyDataSubmitModel(TMyDataSubmitDM* data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString fieldOf(int column) const;
    // The documents the search could not stage, shown after the listing.
    void setUnstaged(QList<TUnstagedDocument> documents);
    const TUnstagedRows& unstaged() const { return m_unstaged; }
    // The title shown in bold (the column sorted last), -1 for none.
    void setBoldColumn(int column);
    int boldColumn() const { return m_boldColumn; }

private:
    // A row's reasons as stored, empty when none.
    QString reasonsOf(int row) const;

    QPointer<TMyDataSubmitDM> m_data;
    int m_boldColumn = -1;
    TUnstagedRows m_unstaged;
};

} // namespace qv
