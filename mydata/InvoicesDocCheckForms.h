#pragma once

// Private to the pre-send check's sources: the quick reading of texts in the
// forms the builder writes, without a QString; every other text (blanks,
// signs, other characters) goes the way of the general rules.

#include <pugixml.hpp>

#include <QtGlobal>
#include <optional>
#include <string_view>

namespace qv::mydata::check {

// The text of an element held in one text node, as it stands; nothing when
// the element is missing or its text is split (the QString path reads those).
inline std::optional<std::string_view> plainText(pugi::xml_node element)
{
    if (!element)
        return std::nullopt;
    const pugi::xml_node first = element.first_child();
    if (!first)
        return std::string_view();
    if (first.type() != pugi::node_pcdata || first.next_sibling())
        return std::nullopt;
    return std::string_view(first.value());
}

enum class Quick { Valid, Invalid, Unknown };

// AmountType: digits, a "." and digits; not negative, at most two decimals and
// 15 digits in all.
Quick quickAmount(std::string_view t);
// An optional "-" and at most 18 digits, within min and max.
Quick quickInteger(std::string_view t, qint64 min, qint64 max);
// yyyy-MM-dd of a valid day.
Quick quickDate(std::string_view t);
// The value of an amount written as the builder writes it (an optional "-",
// digits, at most two decimals, 15 digits in all) in cents; nothing for
// any other form.
std::optional<qint64> quickCents(std::string_view t);

} // namespace qv::mydata::check
