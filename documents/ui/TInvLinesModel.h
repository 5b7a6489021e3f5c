#pragma once

#include <QAbstractTableModel>
#include <functional>

namespace qv {

class TDocumentCalculator;

// The editor's lines grid over the document in memory: the posted lines, and
// below them the line being entered (or an empty row to start one on while
// the document can be changed). An edit goes through the document's field
// handlers, so every rule of a line runs as it is typed; a refusal is handed
// to the window's error handler and the cell keeps its value.
class TInvLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MtrlCode, MtrlDesc, Shortcut, Qty, Price, LnDiscAmount, Amount, LnVatPercent, LnVatAmount,
                  LnTotalAmount, ColumnCount };

    using ErrorHandler = std::function<void(std::exception_ptr)>;
    TInvLinesModel(TDocumentCalculator& doc, ErrorHandler onError, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // No editing and no row to start a line on (an issued document).
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // The Amount column is closed (retail series that price with VAT).
    void setAmountLocked(bool on) { m_amountLocked = on; }
    // Reads the document again after a change made elsewhere.
    void refresh();
    // Starts editing the row's line (or a new line on the last row).
    void beginEdit(int row);

    // The grid's titles.
    static QString title(int column);
    // A quantity as the grid shows it (three decimals).
    static QString quantityText(double qty);
    // A unit price as the grid shows it: at least two decimals, up to maxDecimals.
    static QString priceText(double price, int maxDecimals);

private:
    int postedRows() const;

    TDocumentCalculator& m_doc;
    ErrorHandler m_onError;
    bool m_readOnly = false;
    bool m_amountLocked = false;
    int m_rows = 0;
};

} // namespace qv
