#pragma once

#include <QScrollArea>
#include <QToolButton>

class QAction;
class QVBoxLayout;

namespace qv {

// One entry of a side-bar group: a flat button that runs its action. It is
// on screen only while both the entry and its action are visible, so a group
// can offer a subset of its entries (the client-register services).
class TGroupBarItem : public QToolButton {
    Q_OBJECT
public:
    TGroupBarItem(QAction* action, int tag, QWidget* parent);
    int tag() const { return m_tag; }
    bool itemVisible() const { return m_itemVisible; }
    void setItemVisible(bool visible);

private:
    void sync();
    int m_tag;
    bool m_itemVisible = true;
};

// A titled group of entries that folds away when its title is clicked.
class TGroupBarGroup : public QWidget {
    Q_OBJECT
public:
    TGroupBarGroup(const QString& caption, QWidget* parent);
    TGroupBarItem* addItem(QAction* action, int tag = -1);
    const QList<TGroupBarItem*>& items() const { return m_items; }
    QString caption() const;
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);

private:
    QToolButton* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QList<TGroupBarItem*> m_items;
};

// The side bar of the main window: groups stacked from the top.
class TGroupBar : public QScrollArea {
    Q_OBJECT
public:
    explicit TGroupBar(QWidget* parent = nullptr);
    TGroupBarGroup* addGroup(const QString& objectName, const QString& caption);
    const QList<TGroupBarGroup*>& groups() const { return m_groups; }

private:
    QVBoxLayout* m_layout;
    QList<TGroupBarGroup*> m_groups;
};

} // namespace qv
