#pragma once

// Private to the pre-send check's sources: finding the elements the checks
// ask for. The checks of a node ask for each element of its type in turn:
// its children are listed once, by their place in the node's layout, and a
// name the layout knows is found by that place. Every node's listing is kept
// for the whole check, as the checks go from a line to its classifications
// and back, and the sums read the lines again.

#include "mydata/XmlNode.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::mydata::check {

// An element as a plain pointer: a node view is one pointer, and comparing,
// storing and zeroing those needs no call into pugixml.
using ElementKey = const void*;
static_assert(sizeof(pugi::xml_node) == sizeof(ElementKey) && std::is_trivially_copyable_v<pugi::xml_node>);
inline ElementKey keyOf(pugi::xml_node e) { return std::bit_cast<ElementKey>(e); }

// The place of a name in a layout, as the checker last found it (by the
// name's address and the layout's).
struct KnownPlace {
    const char* name = nullptr;
    const char* const* order = nullptr;
    int place = -1;
};
constexpr size_t kKnownPlaces = 512;
inline constinit thread_local std::array<KnownPlace, kKnownPlaces> t_known{};

// The children of the nodes one check asks for. The lists of the thread's
// last check are taken over, emptied, with their room.
class CheckedElements {
public:
    CheckedElements() { swapLists(); }
    ~CheckedElements();
    CheckedElements(const CheckedElements&) = delete;
    CheckedElements& operator=(const CheckedElements&) = delete;

    // The first child element of this local name.
    [[gnu::always_inline]] pugi::xml_node childOf(const TXMLNode& node, const char* name)
    {
        const NodeLayout& layout = node.layout();
        Listing& l = listing(node.resolve(), layout);
        if (const int place = placeOf(l, layout, name); place >= 0)
            return std::bit_cast<pugi::xml_node>(m_places[l.first + size_t(place)]);
        return otherChild(l.othersFirst, l.othersEnd, name);
    }

    // f(element, k) for every child element of this local name, in document
    // order, k counting from 0. The checks f runs may list other nodes.
    template <class F>
    void eachChild(const TXMLNode& node, const char* name, F&& f)
    {
        const NodeLayout& layout = node.layout();
        Listing& l = listing(node.resolve(), layout);
        const int place = placeOf(l, layout, name);
        const size_t first = l.allFirst, end = l.allEnd;
        int k = 0;
        for (size_t i = first; i < end; ++i) {
            const auto [at, c] = m_all[i];
            if (place >= 0 ? at == place : at < 0 && std::strcmp(m_others[size_t(-1 - at)].first, name) == 0)
                f(c, k++);
        }
    }

    // A view of the first child of this name, found in the parent's listing
    // (a view of no element when there is none).
    template <class View>
    View part(const TXMLNode& parent, const char* name)
    {
        return View(childOf(parent, name));
    }

private:
    // The children of one node by their place in its layout (m_places from
    // first on), and those its layout does not know (m_others in their range).
    struct Listing {
        ElementKey element = nullptr;
        const char* const* order = nullptr;
        size_t first = 0;
        size_t othersFirst = 0, othersEnd = 0;
        size_t allFirst = 0, allEnd = 0; // every child in document order, in m_all
        size_t hint = 0;
    };

    // A child whose name the node's layout does not know (among m_others from first to end).
    [[gnu::noinline]] pugi::xml_node otherChild(size_t first, size_t end, const char* name) const;

    // The node asked for last is most often asked for again: that is found
    // here, any other in newListing.
    [[gnu::always_inline]] Listing& listing(pugi::xml_node e, const NodeLayout& layout)
    {
        if (!m_listings.empty()) {
            Listing& newest = m_listings[m_newest];
            if (newest.order == layout.order.data() && newest.element == keyOf(e))
                return newest;
        }
        return newListing(e, layout);
    }

    [[gnu::noinline]] Listing& newListing(pugi::xml_node e, const NodeLayout& layout);

    // The place of a name in the layout, looked for from the place `from` on
    // and then from the start: the checks ask for the elements of a node in
    // schema order, and its children stand in that order.
    static int placeFrom(const NodeLayout& layout, const char* name, size_t from);

    // The names asked for are the checks' own literals: the place found for
    // a name in a layout is kept by the name's address (and confirmed by its
    // text), so a lookup scans the layout once per thread (t_known).
    [[gnu::always_inline]] static int placeOf(Listing& l, const NodeLayout& layout, const char* name)
    {
        const char* const* order = layout.order.data();
        KnownPlace& k = knownPlace(name, order);
        if (k.name == name && k.order == order && (order[size_t(k.place)] == name || SameName(order[size_t(k.place)], name)))
            return k.place;
        return newPlace(l, layout, name, k);
    }

    // The slot of t_known that keeps the place of name in the layout of order.
    [[gnu::always_inline]] static KnownPlace& knownPlace(const char* name, const char* const* order)
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(order) << 4);
        return t_known[(key >> 3) % kKnownPlaces];
    }

    [[gnu::noinline]] static int newPlace(Listing& l, const NodeLayout& layout, const char* name, KnownPlace& k);

    // Trades this check's lists for the thread's spare ones.
    struct Lists;
    void swapLists();

    std::vector<Listing> m_listings;                                // every node listed
    std::vector<std::pair<ElementKey, size_t>> m_listingOf;         // its listing by element
    size_t m_newest = 0;                                            // the one asked for last
    std::vector<ElementKey> m_places;                             // the listed nodes' children by their place
    std::vector<std::pair<const char*, pugi::xml_node>> m_others; // and those their layouts do not know
    std::vector<std::pair<int, pugi::xml_node>> m_all; // every child listed: its place, or -1 - its index in m_others
};

} // namespace qv::mydata::check
