/*
 * Lists a node's children once and answers later lookups from that listing. A listing holds no
 * elements itself, only index ranges into vectors shared by the whole check: m_places has one slot
 * per layout name, m_others the children the layout lacks, m_all every child element in document
 * order. Those vectors only grow while the check lives, so earlier ranges stay valid; they are
 * emptied at its end and handed to the thread's next check.
 */
#include "mydata/InvoicesDocCheckElements.h"

#include <algorithm>
#include <span>

namespace qv::mydata::check {

// The lists of a check, kept for the thread's next one.
struct CheckedElements::Lists {
    std::vector<Listing> listings;
    std::vector<std::pair<ElementKey, size_t>> listingOf;
    std::vector<ElementKey> places;
    std::vector<std::pair<const char*, pugi::xml_node>> others;
    std::vector<std::pair<int, pugi::xml_node>> all;
};

// Emptied before the swap, so the spare lists keep their capacity but no pointers into a document
// that may be gone by the next check.
CheckedElements::~CheckedElements()
{
    m_listings.clear();
    m_listingOf.clear();
    m_places.clear();
    m_others.clear();
    m_all.clear();
    swapLists();
}

pugi::xml_node CheckedElements::otherChild(size_t first, size_t end, const char* name) const
{
    for (size_t i = first; i < end; ++i) {
        const auto& [local, c] = m_others[i];
        if (local[0] == name[0] && std::strcmp(local, name) == 0)
            return c;
    }
    return {};
}

// The returned reference lasts only until the next new listing, which may reallocate m_listings.
CheckedElements::Listing& CheckedElements::newListing(pugi::xml_node e, const NodeLayout& layout)
{
    const char* const* order = layout.order.data();
    // A node listed before (a few dozen at most: looked for from the newest).
    const ElementKey key = keyOf(e);
    auto known = std::find_if(m_listingOf.rbegin(), m_listingOf.rend(),
                              [key](const std::pair<ElementKey, size_t>& k) { return k.first == key; });
    if (known != m_listingOf.rend() && m_listings[known->second].order == order) {
        m_newest = known->second;
        return m_listings[m_newest];
    }
    // The same element under another layout is listed anew and its entry redirected, as places
    // from one layout mean nothing in the other.
    if (known != m_listingOf.rend())
        known->second = m_listings.size();
    else
        m_listingOf.emplace_back(key, m_listings.size());
    m_newest = m_listings.size();
    Listing& l = m_listings.emplace_back();
    l.element = keyOf(e);
    l.order = order;
    l.first = m_places.size();
    l.othersFirst = l.othersEnd = m_others.size();
    l.allFirst = m_all.size();
    // Slots left null mean that the node has no such child.
    m_places.resize(m_places.size() + layout.order.size(), nullptr);
    size_t from = 0;
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* local = LocalName(c.name());
        const int place = placeFrom(layout, local, from);
        if (place >= 0) {
            from = size_t(place);
            // Only the first of repeated siblings takes the slot; the others are reached through
            // m_all.
            if (!m_places[l.first + from])
                m_places[l.first + from] = keyOf(c);
            m_all.emplace_back(place, c);
        } else {
            // Index 0 is stored as -1 and index 3 as -4, so it never collides with a place. The
            // size must be read before the child is appended below.
            m_all.emplace_back(-1 - int(m_others.size()), c);
            m_others.emplace_back(local, c);
        }
    }
    l.othersEnd = m_others.size();
    l.allEnd = m_all.size();
    return l;
}

// With 5 names and from 3 the order tried is 3, 4, 0, 1, 2; -1 means the layout lacks the name.
int CheckedElements::placeFrom(const NodeLayout& layout, const char* name, size_t from)
{
    const std::span<const char* const> order = layout.order;
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t k = from + i < n ? from + i : from + i - n;
        if (order[k][0] == name[0] && SameName(order[k], name))
            return int(k);
    }
    return -1;
}

int CheckedElements::newPlace(Listing& l, const NodeLayout& layout, const char* name, KnownPlace& k)
{
    const char* const* order = layout.order.data();
    const int place = placeFrom(layout, name, l.hint);
    if (place >= 0) {
        l.hint = size_t(place);
        // Only found names are kept, since placeOf uses the kept place as an index without testing
        // for -1.
        k = {name, order, place};
    }
    return place;
}

void CheckedElements::swapLists()
{
    thread_local Lists spare;
    m_listings.swap(spare.listings);
    m_listingOf.swap(spare.listingOf);
    m_places.swap(spare.places);
    m_others.swap(spare.others);
    m_all.swap(spare.all);
}

} // namespace qv::mydata::check
