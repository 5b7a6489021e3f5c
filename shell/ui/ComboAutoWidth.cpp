/*
 * Widens a combo box's drop-down list to fit its entries when the box gets the focus. The
 * activator is an event filter owned by the box, and it measures through ComboDropDownWidth each
 * time, so entries added since are counted.
 */
#include "shell/ui/ComboAutoWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QStyle>

namespace qv {

namespace {

class ComboAutoWidthActivator : public QObject {
public:
    explicit ComboAutoWidthActivator(QComboBox* combo) : QObject(combo), m_combo(combo)
    {
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_combo && event->type() == QEvent::FocusIn) {
            const int w = ComboDropDownWidth(m_combo);
            if (m_combo->width() < w)
                m_combo->view()->setMinimumWidth(w);
        }
        // The event is only watched: the box must still handle its own focus.
        return false;
    }

private:
    QComboBox* m_combo;
};

} // namespace

int ComboDropDownWidth(const QComboBox* combo)
{
    const QFontMetrics fm(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(combo->itemText(i)));
    // A widest text of 100 pixels gives 108, before the scroll bar.
    int width = widest + 8;
    if (combo->count() > combo->maxVisibleItems())
        width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width;
}

QObject* AttachComboAutoWidth(QComboBox* combo) { return new ComboAutoWidthActivator(combo); }

} // namespace qv
