/*
 * Shows the lines of the document in memory as a flat table and sends what is typed in a cell to
 * the document's own setters. Cell values are read from the document on each request; the row
 * count last announced to the views is kept here. An edit runs from setData() to beginEdit(),
 * which makes the row's line the current one, then to the column's setter and to refresh(), which
 * signals the difference between the announced count and the document's. After a change made
 * outside the grid, refresh() has to be called for the views to follow.
 */
#include "documents/ui/TInvLinesModel.h"

#include "documents/TDocumentCalculator.h"
#include "shell/core/Rounding.h"

#include <QLocale>

namespace qv {

// The document is held by reference, so it must outlive the model.
TInvLinesModel::TInvLinesModel(TDocumentCalculator& doc, ErrorHandler onError, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc), m_onError(std::move(onError))
{
    m_rows = postedRows();
}

QString TInvLinesModel::title(int column)
{
    // The same titles in both editions (the doctors' grid hides some columns).
    static const QStringList titles = {
        QStringLiteral("Κωδ. είδους"), QStringLiteral("Περιγραφή"), QStringLiteral("Μ.Μ."),     QStringLiteral("Ποσότητα"),
        QStringLiteral("Τιμή"),        QStringLiteral("Εκπτ. %"),   QStringLiteral("Καθ. αξία"), QStringLiteral("ΦΠΑ"),
        QStringLiteral("Αξία ΦΠΑ"),    QStringLiteral("Αξία")};
    return titles.value(column);
}

QString TInvLinesModel::quantityText(double qty) { return QLocale().toString(qty, 'f', 3); }

// A price such as a fuel's 1.859 keeps its decimals; a plain one shows two.
QString TInvLinesModel::priceText(double price, int maxDecimals)
{
    return QLocale().toString(RoundValue(price, -maxDecimals), 'f', PriceDecimals(price, maxDecimals));
}

// The posted lines, the line being inserted, and (while lines can be added)
// an empty row to start the next one on: moving there posts the line above.
int TInvLinesModel::postedRows() const
{
    const int lines = int(m_doc.lines().size());
    const bool inserting = m_doc.lineState() == TRecordState::Insert;
    // With three posted lines and a fourth being entered this gives 3 + 1 + 1 = 5 rows; the same
    // document read-only and with no line being entered gives 3.
    return lines + (inserting ? 1 : 0) + (m_readOnly ? 0 : 1);
}

int TInvLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TInvLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TInvLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return title(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags TInvLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Relies on the order of Column: LnVatPercent and whatever follows it is calculated, so a
    // column that can be typed in has to stand before it.
    const bool computed = index.column() == Shortcut || index.column() >= LnVatPercent;
    if (!m_readOnly && !computed && !(index.column() == Amount && m_amountLocked))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TInvLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    const QList<TInvLine>& lines = m_doc.lines();
    // The open line is read from currentLine(), so unposted changes show. With three posted lines
    // and an insert open, row 3 is the line being entered and row 4 is blank.
    const bool editing = m_doc.lineState() == TRecordState::Edit && row == m_doc.currentLineIndex();
    const bool inserting = m_doc.lineState() == TRecordState::Insert && row == lines.size();
    static const TInvLine empty;
    const TInvLine& line = (editing || inserting) ? m_doc.currentLine() : (row < lines.size() ? lines[row] : empty);
    const bool blank = !editing && !inserting && row >= lines.size();

    if (role == Qt::TextAlignmentRole)
        return index.column() >= Qty ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role == Qt::ToolTipRole)
        return index.column() == MtrlDesc ? QStringLiteral("Πιέστε ( * ) για να κάνετε αναζήτηση") : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The empty string given to an editor matches an unchanged cell in setData(), so leaving the
    // blank row untouched starts no line.
    if (blank)
        return role == Qt::EditRole ? QVariant(QString()) : QVariant();
    // Numbers are edited as the text shown, in a plain line editor.
    const auto number = [](double v, int decimals) -> QVariant { return QLocale().toString(v, 'f', decimals); };
    switch (index.column()) {
    case MtrlCode: return line.MtrlCode;
    case MtrlDesc: return line.MtrlDesc;
    case Shortcut: return line.Shortcut;
    case Qty: return quantityText(line.Qty);
    case Price: return priceText(line.Price, m_doc.edition().priceShownDecimals);
    case LnDiscAmount:
        return line.LnDiscAmount ? number(*line.LnDiscAmount, 2) : QVariant(QString());
    case Amount: return number(line.Amount, 2);
    case LnVatPercent: return number(line.LnVatPercent, 0);
    case LnVatAmount: return number(line.LnVatAmount, 2);
    case LnTotalAmount: return number(line.LnTotalAmount, 2);
    default: return {};
    }
}

void TInvLinesModel::beginEdit(int row)
{
    if (m_readOnly)
        return;
    const int lines = int(m_doc.lines().size());
    // With three posted lines, row 3 during an insert is already the current line and is left
    // alone; row 4, or row 3 with no insert open, calls appendLine().
    if (row >= lines) {
        // The empty row below the line being entered starts the next line.
        if (m_doc.lineState() != TRecordState::Insert || row > lines)
            m_doc.appendLine();
    } else {
        m_doc.editLine(row);
    }
}

bool TInvLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const auto toNumber = [](const QVariant& v, bool* ok) {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
            return v.toDouble(ok);
        const QString text = v.toString().trimmed();
        // The default locale is tried first, as it wrote the text shown; the form with a decimal
        // point is tried after it fails, so the locale's reading wins where both would do.
        double d = QLocale().toDouble(text, ok);
        if (!*ok)
            d = text.toDouble(ok);
        return d;
    };
    // A cell left as it was changes nothing (its handler does not run).
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    try {
        const QString text = value.toString().trimmed();
        const bool blankRow = index.row() > m_doc.lines().size()
                              || (index.row() == m_doc.lines().size() && m_doc.lineState() != TRecordState::Insert);
        // An untouched cell has already returned above; this stops spaces typed alone from
        // appending a line.
        if (blankRow && text.isEmpty())
            return false; // nothing typed on the empty row
        // The setters take no row and act on the current line, so it has to be chosen first.
        beginEdit(index.row());
        bool ok = true;
        switch (index.column()) {
        case MtrlCode: m_doc.setLineMtrlCode(text); break;
        case MtrlDesc: m_doc.setLineMtrlDesc(value.toString()); break;
        case Qty: { const double v = toNumber(value, &ok); if (ok) m_doc.setLineQty(v); break; }
        case Price: { const double v = toNumber(value, &ok); if (ok) m_doc.setLinePrice(v); break; }
        case LnDiscAmount: {
            if (text.isEmpty()) { m_doc.setLineDiscount(std::nullopt); break; }
            const double v = toNumber(value, &ok);
            if (ok) m_doc.setLineDiscount(v);
            break;
        }
        case Amount: { const double v = toNumber(value, &ok); if (ok) m_doc.setLineAmount(v); break; }
        default: return false;
        }
    } catch (...) {
        // The grid is brought in step before the handler runs, since beginEdit() may have opened a
        // line before the setter refused the value.
        refresh();
        if (m_onError)
            m_onError(std::current_exception());
        return false;
    }
    refresh();
    return true;
}

void TInvLinesModel::setReadOnly(bool on)
{
    // Turning this on takes away the empty last row, so the row count has to be worked out again.
    m_readOnly = on;
    refresh();
}

void TInvLinesModel::refresh()
{
    // Rows come and go at the end (a line posted, the empty row); an editor
    // open in the grid stays, as a reset would close it under the user.
    const int rows = postedRows();
    if (rows > m_rows) {
        // Both bounds are inclusive and m_rows changes between the begin and end calls, as Qt
        // requires: going from 4 rows to 5 announces 4 to 4.
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1));
}

} // namespace qv
