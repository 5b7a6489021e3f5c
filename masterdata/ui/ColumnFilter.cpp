/*
 * Filters a table by column from marks in its header. TFilterHeader draws the marks and emits
 * filterButtonClicked, TColumnFilterDialog turns a column's texts and current filter into a new
 * TColumnFilter, and TColumnFilterProxy keeps one filter per column and shows the rows that pass
 * them all. The header's filtered flag only colours the mark, so whoever sets a filter on the
 * proxy must set the flag too. ExportShownRows turns a model into a table for export.
 */
#include "masterdata/ui/ColumnFilter.h"

#include "shell/db/GreekText.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int MarkSize = 12;
// The mark with the space around it at a section's right end.
constexpr int MarkRoom = MarkSize + 6;

} // namespace

// Both parts must hold. Unset values let any text through, while a set but empty list lets none;
// listed texts are compared exactly, unlike the search text.
bool TColumnFilter::passes(const QString& shown) const
{
    if (values && !values->contains(shown))
        return false;
    // The same comparison as the searches in the database: Greek case, accents
    // and final sigma ignored.
    const QString text = contains.trimmed();
    return text.isEmpty() || GreekSearchKey(shown).contains(GreekSearchKey(text));
}

// ---- header ----

TFilterHeader::TFilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("FilterHeader"));
    // A header made by hand is not clickable until told so, unlike the one a table view makes for
    // itself; sorting by click needs it.
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TFilterHeader::setFilterable(int logicalIndex, bool on)
{
    if (on)
        m_filterable.insert(logicalIndex);
    else
        m_filterable.remove(logicalIndex);
    viewport()->update();
}

void TFilterHeader::setFiltered(int logicalIndex, bool on)
{
    if (on)
        m_filtered.insert(logicalIndex);
    else
        m_filtered.remove(logicalIndex);
    viewport()->update();
}

QRect TFilterHeader::markIn(const QRect& section) const
{
    // In a section from x 0 to 99 the mark covers 84 to 95. The title's room ends at 81, as
    // MarkRoom is 18, which leaves space for the one-pixel highlight around the mark.
    return {section.right() - MarkSize - 3, section.center().y() - MarkSize / 2, MarkSize, MarkSize};
}

QRect TFilterHeader::filterButtonRect(int logicalIndex) const
{
    if (!isFilterable(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    return markIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
}

void TFilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!isFilterable(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section as the style draws it, but its title and sort arrow in the
    // room left of the mark, so that the mark never covers the title's end.
    painter->save();
    QStyleOptionHeader section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.rect = rect;
    painter->setClipRect(rect);
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    QStyleOptionHeader title = section;
    title.rect = rect.adjusted(0, 0, -MarkRoom, 0);
    QStyleOptionHeader part = title;
    // The style is asked with the narrowed rectangle, and both label and arrow are placed within
    // it, which keeps them left of the mark.
    part.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &title, this);
    if (part.rect.isValid())
        style()->drawControl(QStyle::CE_HeaderLabel, &part, painter, this);
    if (title.sortIndicator != QStyleOptionHeader::None) {
        part.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &title, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &part, painter, this);
    }
    painter->restore();
    const QRect mark = markIn(rect);
    QStyleOption option;
    option.initFrom(this);
    option.rect = mark;
    if (isFiltered(logicalIndex)) {
        painter->fillRect(mark.adjusted(-1, -1, 1, 1), palette().highlight());
        option.palette.setColor(QPalette::ButtonText, palette().highlightedText().color());
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, this);
}

QSize TFilterHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Makes a column fitted to its contents wide enough for title and mark together, matching the
    // room paintSection takes away.
    if (isFilterable(logicalIndex))
        size.rwidth() += MarkRoom;
    return size;
}

void TFilterHeader::mousePressEvent(QMouseEvent* event)
{
    const int logical = logicalIndexAt(event->position().toPoint());
    // Set anew at each press, and before the signal: a dialog opened from it may swallow the
    // release, and the flag left standing is then replaced at the next press.
    m_markPressed = event->button() == Qt::LeftButton && logical >= 0
                    && filterButtonRect(logical).contains(event->position().toPoint());
    if (m_markPressed) {
        event->accept();
        Q_EMIT filterButtonClicked(logical);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TFilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of a press on a mark sorts nothing.
    if (m_markPressed) {
        m_markPressed = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// ---- dialog ----

TColumnFilterDialog::TColumnFilterDialog(const QString& columnTitle, const QStringList& values,
                                         const TColumnFilter& current, bool withText, QWidget* parent)
    : QDialog(parent), m_values(new QListWidget(this))
{
    setObjectName(QStringLiteral("TColumnFilterDialog"));
    setWindowTitle(QStringLiteral("Φίλτρο: ") + columnTitle);
    auto* layout = new QVBoxLayout(this);
    if (withText) {
        auto* form = new QFormLayout;
        m_text = new QLineEdit(current.contains, this);
        m_text->setObjectName(QStringLiteral("eContains"));
        form->addRow(TextCaption, m_text);
        layout->addLayout(form);
    }
    m_values->setObjectName(QStringLiteral("lbValues"));
    auto* all = new QListWidgetItem(AllValues, m_values);
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    for (const QString& v : values) {
        auto* item = new QListWidgetItem(v.isEmpty() ? EmptyValue : v, m_values);
        // The value is kept apart from the label, because an empty text is shown as EmptyValue and
        // value() must give back the empty text.
        item->setData(Qt::UserRole, v);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(!current.values || current.values->contains(v) ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(current.values ? Qt::Unchecked : Qt::Checked);
    connect(m_values, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Setting a tick from here raises itemChanged again, and the guard stops that inner call.
        // Without it, ticking item 0 would tick item 1, find item 2 still clear and untick item 0
        // again.
        if (m_syncing)
            return;
        m_syncing = true;
        if (item == m_values->item(0)) {
            allToggled();
        } else {
            bool every = true;
            for (int i = 1; i < m_values->count(); ++i)
                every = every && m_values->item(i)->checkState() == Qt::Checked;
            m_values->item(0)->setCheckState(every ? Qt::Checked : Qt::Unchecked);
        }
        m_syncing = false;
    });
    layout->addWidget(m_values, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Επιλογή"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("bbOk"));
    buttons->addButton(QStringLiteral("Καθαρισμός"), QDialogButtonBox::ResetRole)->setObjectName(QStringLiteral("bbClear"));
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("bbCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton* b) {
        // A reset button neither accepts nor rejects by itself. Here the dialog closes as
        // accepted, and value() then gives a filter with neither text nor values.
        if (buttons->buttonRole(b) == QDialogButtonBox::ResetRole) {
            clearFilter();
            accept();
        }
    });
    layout->addWidget(buttons);
    resize(320, 380);
}

void TColumnFilterDialog::allToggled()
{
    const Qt::CheckState state = m_values->item(0)->checkState();
    for (int i = 1; i < m_values->count(); ++i)
        m_values->item(i)->setCheckState(state);
}

void TColumnFilterDialog::clearFilter()
{
    // Ticking item 0 ticks the others through itemChanged. If it was ticked already no signal
    // comes, but then the others are ticked too, since the handler keeps item 0 ticked exactly
    // when they are.
    m_values->item(0)->setCheckState(Qt::Checked);
    if (m_text)
        m_text->clear();
}

TColumnFilter TColumnFilterDialog::value() const
{
    TColumnFilter f;
    if (m_text)
        f.contains = m_text->text().trimmed();
    QStringList chosen;
    bool every = true;
    for (int i = 1; i < m_values->count(); ++i) {
        if (m_values->item(i)->checkState() == Qt::Checked)
            chosen << m_values->item(i)->data(Qt::UserRole).toString();
        else
            every = false;
    }
    // With everything ticked the values stay unset, so texts that appear later pass as well; a
    // full list would shut them out. With nothing ticked the list is set but empty, and no row
    // passes.
    if (!every)
        f.values = chosen;
    return f;
}

// ---- proxy ----

void TColumnFilterProxy::setColumnFilter(int column, const TColumnFilter& filter)
{
    if (filter.active())
        m_filters.insert(column, filter);
    else
        m_filters.remove(column);
    invalidateFilter();
}

void TColumnFilterProxy::clearFilters()
{
    m_filters.clear();
    invalidateFilter();
}

// Tests the shown texts of a source row against the filters, leaving one column out; -1 names no
// column, so filterAcceptsRow applies them all. Filter keys are therefore source columns.
bool TColumnFilterProxy::passesExcept(int sourceRow, int skippedColumn) const
{
    const QAbstractItemModel* source = sourceModel();
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (it.key() != skippedColumn
            && !it.value().passes(source->data(source->index(sourceRow, it.key())).toString()))
            return false;
    return true;
}

bool TColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return !sourceParent.isValid() && passesExcept(sourceRow, -1);
}

// Leaves out the column's own filter: with column 2 limited to A, its list still offers B, which
// could not be ticked again otherwise. Filters on other columns do narrow the list.
QStringList TColumnFilterProxy::distinctTexts(int column) const
{
    const QAbstractItemModel* source = sourceModel();
    QStringList texts;
    QSet<QString> seen;
    for (int r = 0; source && r < source->rowCount(); ++r) {
        if (!passesExcept(r, column))
            continue;
        const QString text = source->data(source->index(r, column)).toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            texts << text;
        }
    }
    QCollator greek(QLocale(QLocale::Greek, QLocale::Greece));
    // Numeric mode compares runs of digits as numbers, so 2 comes before 10.
    greek.setNumericMode(true);
    std::sort(texts.begin(), texts.end(), greek);
    return texts;
}

// Reads the model as given: passed the proxy, it exports the filtered rows in their order; passed
// the source, it exports them all.
ExportTable ExportShownRows(const QAbstractItemModel& model)
{
    ExportTable table;
    for (int c = 0; c < model.columnCount(); ++c)
        table.titles << model.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        QList<ExportTable::Cell> cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex index = model.index(r, c);
            ExportTable::Cell cell{model.data(index).toString(), std::nullopt, false};
            const QVariant raw = model.data(index, RawValueRole);
            const int type = raw.typeId();
            // A number goes out beside its text: an int 7 gives 7 with decimal false, a double 7.5
            // gives 7.5 with decimal true. Null values and other types leave just the text.
            if (!raw.isNull() && (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)) {
                cell.number = raw.toDouble();
                cell.decimal = type == QMetaType::Double;
            }
            cells << cell;
        }
        table.rows << cells;
    }
    return table;
}

} // namespace qv
