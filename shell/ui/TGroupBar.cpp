/*
 * Builds a side bar of foldable groups whose buttons run actions. TGroupBar stacks the groups in a
 * scrolled column, and each group keeps its entries in a body below its header. An entry shows by
 * its own flag combined with its action's visibility, while a group folds by its header's checked
 * state, which is kept in step with the body.
 */
#include "shell/ui/TGroupBar.h"

#include <QAction>
#include <QVBoxLayout>

namespace qv {

TGroupBarItem::TGroupBarItem(QAction* action, int tag, QWidget* parent) : QToolButton(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("item_") + action->objectName());
    setDefaultAction(action);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action emits changed for its visibility too, so the entry follows it. sync reads the
    // default action, which must therefore be set first.
    connect(action, &QAction::changed, this, &TGroupBarItem::sync);
    sync();
}

void TGroupBarItem::setItemVisible(bool visible)
{
    m_itemVisible = visible;
    sync();
}

void TGroupBarItem::sync() { setVisible(m_itemVisible && defaultAction()->isVisible()); }

TGroupBarGroup::TGroupBarGroup(const QString& caption, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_body(new QWidget(this)),
      m_bodyLayout(new QVBoxLayout(m_body))
{
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_bodyLayout->setContentsMargins(8, 0, 0, 4);
    m_bodyLayout->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
    connect(m_header, &QToolButton::toggled, this, [this](bool open) { setCollapsed(!open); });
}

TGroupBarItem* TGroupBarGroup::addItem(QAction* action, int tag)
{
    // The body owns the entry as its parent; m_items only points to it.
    auto* item = new TGroupBarItem(action, tag, m_body);
    m_bodyLayout->addWidget(item);
    m_items.append(item);
    return item;
}

QString TGroupBarGroup::caption() const { return m_header->text(); }

// Reads the body's own hidden state: hiding the whole side bar does not turn an open group into a
// collapsed one, as a test of isVisible would.
bool TGroupBarGroup::isCollapsed() const { return m_body->isHidden(); }

void TGroupBarGroup::setCollapsed(bool collapsed)
{
    m_body->setVisible(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // setChecked emits toggled, which calls back here. After setCollapsed(true) on an open group
    // the second call finds the header already unchecked and stops.
    if (m_header->isChecked() == collapsed)
        m_header->setChecked(!collapsed);
}

TGroupBar::TGroupBar(QWidget* parent) : QScrollArea(parent)
{
    auto* content = new QWidget(this);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(210);
    setMaximumWidth(260);
}

TGroupBarGroup* TGroupBar::addGroup(const QString& objectName, const QString& caption)
{
    auto* group = new TGroupBarGroup(caption, widget());
    group->setObjectName(objectName);
    // Goes in before the stretch, which must stay last to push the groups up: the first group gets
    // index 0, the second index 1.
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups.append(group);
    return group;
}

} // namespace qv
