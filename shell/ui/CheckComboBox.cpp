/*
 * Keeps the ticks as check states in the combo box's own item model and shows the ticked texts in
 * a read-only line edit. Mouse releases in the list go through eventFilter and keyboard choices
 * through activated; both end in toggle(). A changed check state makes the model emit itemChanged,
 * which runs showChecked().
 */
#include "shell/ui/CheckComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>

namespace qv {

TCheckComboBox::TCheckComboBox(QWidget* parent) : QComboBox(parent), m_items(new QStandardItemModel(this))
{
    setModel(m_items);
    setEditable(true);
    lineEdit()->setReadOnly(true);
    view()->viewport()->installEventFilter(this);
    connect(m_items, &QStandardItemModel::itemChanged, this, &TCheckComboBox::showChecked);
    connect(this, &QComboBox::activated, this, [this](int row) {
        toggle(row);
        showChecked();
    });
}

// The filter comes off while the list still exists, before the base class is destroyed.
TCheckComboBox::~TCheckComboBox() { view()->viewport()->removeEventFilter(this); }

void TCheckComboBox::addCheckItem(const QString& text, int id)
{
    auto* item = new QStandardItem(text);
    item->setData(id, Qt::UserRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    m_items->appendRow(item);
    showChecked();
}

QList<int> TCheckComboBox::checkedIds() const
{
    QList<int> ids;
    for (int r = 0; r < m_items->rowCount(); ++r)
        if (m_items->item(r)->checkState() == Qt::Checked)
            ids << m_items->item(r)->data(Qt::UserRole).toInt();
    return ids;
}

void TCheckComboBox::setChecked(int id, bool checked)
{
    // Goes through all rows: items sharing the id change together, and an unknown id changes
    // nothing.
    for (int r = 0; r < m_items->rowCount(); ++r)
        if (m_items->item(r)->data(Qt::UserRole).toInt() == id)
            m_items->item(r)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckComboBox::toggle(int row)
{
    if (QStandardItem* item = m_items->item(row))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TCheckComboBox::showChecked()
{
    QStringList texts;
    for (int r = 0; r < m_items->rowCount(); ++r)
        if (m_items->item(r)->checkState() == Qt::Checked)
            texts << m_items->item(r)->text();
    // No entry stays current. This also clears the line edit, so the joined texts must be set
    // after it.
    setCurrentIndex(-1);
    lineEdit()->setText(texts.join(QStringLiteral(", ")));
}

bool TCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A release beside the items gives row -1, for which toggle() finds no item. The event is
        // consumed either way, so the base class never closes the list on it.
        toggle(view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace qv
