#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QWidget>

class QTableView;

namespace qv {

class MasterList;
class MasterListModel;

// One line under a grid with texts right-aligned under chosen columns (the
// sums of a list), following the columns as they are resized, moved or
// scrolled. A column is named by its grid position in the model.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(QTableView* grid, QWidget* parent = nullptr);

    void setText(int modelColumn, const QString& text);
    // A text in the place of the grid's row numbers ("Συν.").
    void setRowHeaderText(const QString& text);
    QString rowHeaderText() const { return m_rowHeader; }
    // The sums of the list's totals under their columns; nothing for an empty list.
    void showTotals(const MasterListModel& model, MasterList& list);
    void clear();
    QString text(int modelColumn) const { return m_texts.value(modelColumn); }
    // The grid it stands under.
    QTableView* grid() const { return m_grid; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room beside a text in its cell: 2 pixels left, 4 right.
    static constexpr int TextMargins = 6;
    QFont boldFont() const;
    QFontMetrics boldMetrics() const;

    QTableView* m_grid;
    QHash<int, QString> m_texts;
    QString m_rowHeader;
};

} // namespace qv
