#pragma once

#include "masterdata/ListExport.h"

#include <QDialog>
#include <QHeaderView>
#include <QSet>
#include <QSortFilterProxyModel>
#include <optional>

class QLineEdit;
class QListWidget;

namespace qv {

// What one column of a grid lets through: a choice among the texts the
// column shows, a text its values must contain (as the searches compare:
// Greek case, accents and final sigma ignored, GreekSearchKey), or both.
struct TColumnFilter {
    std::optional<QStringList> values; // none: every value
    QString contains;                  // empty: no text asked for

    bool active() const { return values.has_value() || !contains.trimmed().isEmpty(); }
    bool passes(const QString& shown) const;
};

// A grid's column titles with a drop-down mark at the right of each title
// that filters: a click on the mark asks for that column's filter
// (filterButtonClicked), a click elsewhere on the title sorts as before. The
// mark of a column that filters now is drawn highlighted.
class TFilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TFilterHeader(QWidget* parent = nullptr);

    void setFilterable(int logicalIndex, bool on);
    bool isFilterable(int logicalIndex) const { return m_filterable.contains(logicalIndex); }
    void setFiltered(int logicalIndex, bool on);
    bool isFiltered(int logicalIndex) const { return m_filtered.contains(logicalIndex); }
    // Where the mark of a section is drawn, in the header's viewport.
    QRect filterButtonRect(int logicalIndex) const;

Q_SIGNALS:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect markIn(const QRect& section) const;

    QSet<int> m_filterable;
    QSet<int> m_filtered;
    bool m_markPressed = false;
};

// The filter of one column as the user gives it: the column's values to tick
// ("(Όλα)" ticks or unticks them all) and, where the column takes one, a text
// its values must contain. Shown through RunModal.
class TColumnFilterDialog : public QDialog {
    Q_OBJECT
public:
    TColumnFilterDialog(const QString& columnTitle, const QStringList& values, const TColumnFilter& current,
                        bool withText, QWidget* parent = nullptr);
    TColumnFilter value() const;
    QListWidget* valuesList() const { return m_values; }
    QLineEdit* textEdit() const { return m_text; }
    // Lets every value through and drops the text.
    void clearFilter();

    static inline const QString AllValues = QStringLiteral("(Όλα)");
    static inline const QString EmptyValue = QStringLiteral("(Κενό)");
    static inline const QString TextCaption = QStringLiteral("Περιέχει:");

private:
    void allToggled();

    QListWidget* m_values;
    QLineEdit* m_text = nullptr;
    bool m_syncing = false;
};

// Rows of a model held whole in memory (a document's lines) narrowed by
// their columns' filters, on the shown texts.
class TColumnFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setColumnFilter(int column, const TColumnFilter& filter);
    void clearFilters();
    TColumnFilter columnFilter(int column) const { return m_filters.value(column); }
    bool isFiltering() const { return !m_filters.isEmpty(); }
    // The texts a column shows on the rows the other columns' filters let
    // through, each once, in Greek order.
    QStringList distinctTexts(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool passesExcept(int sourceRow, int skippedColumn) const;

    QHash<int, TColumnFilter> m_filters;
};

// The role of a cell's stored value beside the text it shows (a number).
constexpr int RawValueRole = Qt::UserRole + 1;

// The rows a model shows, as an export writes them: the titles, the shown
// texts, numbers (a cell's RawValueRole that is a number) kept numbers.
ExportTable ExportShownRows(const QAbstractItemModel& model);

} // namespace qv
