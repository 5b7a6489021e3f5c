#pragma once

#include "mydata/ui/UnstagedRows.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace qv {

class TProviderModule;

// The grid of a provider's batch window: the listed documents in the
// window's columns, the state as text, dates and amounts formatted, a row
// with transmission messages red, those messages as every cell's hint; below
// the listing, the documents the search could not stage (TUnstagedRows).
// Titles do not sort.
class ProviderSubmitModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        const char* field;
        const char* title;
        bool amount;
    };
    static const QList<Column>& Columns();

    explicit ProviderSubmitModel(TProviderModule* data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The documents the search could not stage, shown after the listing.
    void setUnstaged(QList<TUnstagedDocument> documents);
    const TUnstagedRows& unstaged() const { return m_unstaged; }

private:
    QPointer<TProviderModule> m_data;
    TUnstagedRows m_unstaged;
};

} // namespace qv
