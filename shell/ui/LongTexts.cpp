#include "shell/ui/LongTexts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace qv {

namespace {

// Follows the grid's rows and the column's width; one per grid and column.
class ColumnTextWrapper : public QObject {
public:
    ColumnTextWrapper(QTableView* grid, int column) : QObject(grid), m_grid(grid), m_column(column)
    {
        grid->setWordWrap(true);
        if (QAbstractItemModel* model = grid->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, &ColumnTextWrapper::later);
            connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnTextWrapper::later);
            connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnTextWrapper::later);
            connect(model, &QAbstractItemModel::dataChanged, this, &ColumnTextWrapper::later);
        }
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
            if (section == m_column)
                later();
        });
        later();
    }

private:
    // Once the events at hand are handled: the columns fitted to the rows
    // just read (their fitting waits for the same moment, and was asked first).
    void later()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            fit();
        });
    }

    void fit()
    {
        const QAbstractItemModel* model = m_grid->model();
        if (!model)
            return;
        QHeaderView* rows = m_grid->verticalHeader();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, m_column).data().toString().isEmpty()) {
                if (rows->sectionSize(row) != rows->defaultSectionSize())
                    rows->resizeSection(row, rows->defaultSectionSize());
            } else {
                m_grid->resizeRowToContents(row);
            }
        }
    }

    QTableView* m_grid;
    int m_column;
    bool m_pending = false;
};

} // namespace

void WrapColumnTexts(QTableView* grid, int column) { new ColumnTextWrapper(grid, column); }

QString WrappingTip(const QString& text)
{
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return {};
    // Rich text wraps; the text is escaped, so nothing in it is read as
    // markup, and its spaces and line breaks are kept as they are.
    QString lines = whole.toHtmlEscaped();
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QStringLiteral("<qt><p style=\"white-space:pre-wrap\">") + lines + QStringLiteral("</p></qt>");
}

} // namespace qv
