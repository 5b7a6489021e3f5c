#include "printing/BandGrowth.h"

#include <algorithm>
#include <numeric>

namespace qv {

namespace {

constexpr double kEps = 0.01;

bool holds(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() - kEps && inner.right() <= outer.right() + kEps
           && inner.top() >= outer.top() - kEps && inner.bottom() <= outer.bottom() + kEps;
}

class Growth {
public:
    Growth(const std::vector<const ReportObject*>& objects, const std::vector<PreparedItem>& items)
        : m_objects(objects), m_n(objects.size()), m_place(m_n), m_grown(m_n, 0), m_moved(m_n, 0), m_columns(m_n)
    {
        for (size_t i = 0; i < m_n; ++i) {
            m_place[i] = objects[i]->rect.normalized(); // a line: the box its ends span
            if (objects[i]->kind == ReportObject::Kind::Text)
                m_grown[i] = std::max(0.0, items[i].rect.bottom() - m_place[i].bottom());
            m_anyGrown = m_anyGrown || m_grown[i] > kEps;
        }
    }

    bool anyGrown() const { return m_anyGrown; }

    // Top to bottom, so that whatever stands above an object has moved before it does.
    void moveDown()
    {
        for (size_t i = 0; i < m_n; ++i)
            m_columns[i] = columnsOf(i);
        std::vector<size_t> order(m_n);
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return m_place[a].top() != m_place[b].top() ? m_place[a].top() < m_place[b].top()
                                                        : m_place[a].bottom() < m_place[b].bottom();
        });
        for (size_t j : order)
            for (size_t i : order) {
                if (i == j || m_place[i].bottom() > m_place[j].top() + kEps || !across(m_columns[i], m_place[j]))
                    continue;
                m_moved[j] = std::max(m_moved[j], reach(i));
            }
    }

    double moved(size_t i) const { return m_moved[i]; }
    // How much further down a rectangle's bottom goes than its move takes it.
    double stretch(size_t j) const
    {
        if (m_objects[j]->kind != ReportObject::Kind::Rect)
            return 0;
        double s = 0;
        for (size_t i = 0; i < m_n; ++i)
            if (i != j && holds(m_place[j], m_place[i]) && !sameRect(i, j))
                s = std::max(s, reach(i) - m_moved[j]);
        return s;
    }

private:
    // Two rectangles on one place (a fill under a frame) hold each other; neither stretches for the other.
    bool sameRect(size_t i, size_t j) const
    {
        return m_objects[i]->kind == ReportObject::Kind::Rect && holds(m_place[i], m_place[j]);
    }

    // How far down an object's bottom went: its move and its growth.
    double reach(size_t i) const { return m_moved[i] + m_grown[i] + stretch(i); }

    static bool across(const std::pair<double, double>& columns, const QRectF& r)
    {
        return std::min(columns.second, r.right()) - std::max(columns.first, r.left()) > kEps;
    }

    // The columns an object pushes down: those of the innermost rectangle
    // around it, or its own.
    std::pair<double, double> columnsOf(size_t i) const
    {
        std::pair<double, double> columns{m_place[i].left(), m_place[i].right()};
        double smallest = -1;
        for (size_t k = 0; k < m_n; ++k) {
            if (k == i || m_objects[k]->kind != ReportObject::Kind::Rect || !holds(m_place[k], m_place[i]))
                continue;
            const double area = m_place[k].width() * m_place[k].height();
            if (smallest < 0 || area < smallest) {
                smallest = area;
                columns = {m_place[k].left(), m_place[k].right()};
            }
        }
        return columns;
    }

    const std::vector<const ReportObject*>& m_objects;
    size_t m_n;
    std::vector<QRectF> m_place;
    std::vector<double> m_grown;
    std::vector<double> m_moved;
    std::vector<std::pair<double, double>> m_columns;
    bool m_anyGrown = false;
};

} // namespace

std::vector<double> MoveBelowGrownTexts(const std::vector<const ReportObject*>& objects,
                                        std::vector<PreparedItem>& items)
{
    Growth growth(objects, items);
    std::vector<double> moved(objects.size(), 0);
    if (!growth.anyGrown())
        return moved;
    growth.moveDown();
    for (size_t j = 0; j < objects.size(); ++j) {
        moved[j] = growth.moved(j);
        items[j].rect.translate(0, moved[j]);
        if (const double s = growth.stretch(j); s > 0)
            items[j].rect.setBottom(items[j].rect.bottom() + s);
    }
    return moved;
}

} // namespace qv
