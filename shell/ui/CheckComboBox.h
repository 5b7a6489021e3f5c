#pragma once

#include <QComboBox>
#include <QList>

class QStandardItemModel;

namespace qv {

// A drop-down whose items are ticked rather than chosen: a click in the list
// ticks or unticks an item and leaves the list open, so several can be
// ticked; Enter on an item does the same. The box shows the ticked texts.
class TCheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckComboBox(QWidget* parent = nullptr);
    ~TCheckComboBox() override;

    // An item with the id it stands for, unticked.
    void addCheckItem(const QString& text, int id);
    QList<int> checkedIds() const;
    void setChecked(int id, bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChecked();
    void toggle(int row);

    QStandardItemModel* m_items;
};

} // namespace qv
