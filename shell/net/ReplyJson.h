#pragma once

#include <QByteArrayView>

namespace qv {

// How deep the arrays and objects of JSON from outside (a service's reply, a
// terminal's or a provider's answer) may nest. The services' own go a few
// levels deep; a deeper text is not read: each level would cost the parse
// memory (some tens of bytes per byte of text) and every walk of the value
// (written back, indented) a call deeper, until the stack ran out.
inline constexpr int MaxReplyJsonNesting = 32;

// Whether the JSON text opens more than maxDepth arrays or objects inside one
// another (brackets inside strings do not count). Linear, allocates nothing.
bool JsonNestsDeeperThan(QByteArrayView text, int maxDepth);

// The text as JSON, or a discarded value (is_discarded()) when it is not JSON
// or nests deeper than MaxReplyJsonNesting. Every reading of outside JSON
// goes through here.
template <class Json>
Json ParseReplyJson(QByteArrayView text)
{
    if (JsonNestsDeeperThan(text, MaxReplyJsonNesting))
        return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace qv
