#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace qv {

// The providers' documents, requests and replies as JSON values that keep
// their members in the order they were written.
using Json = nlohmann::ordered_json;

// The optional members of the providers' document classes: written when they
// hold a value, even "" (see JsonObjectWriter::whenSet).
using OptText = std::optional<QString>;
using OptInt = std::optional<int>;
using OptInt64 = std::optional<qint64>;
using OptFloat = std::optional<double>;
using OptBool = std::optional<bool>;

// How a JSON text is laid out.
struct JsonLayout {
    int indent = 0;             // spaces per level; 0 writes everything on one line
    const char* newline = "";   // between lines when indented
    bool spaceAfterColon = false;

    // One line without blanks: the status request's body.
    static JsonLayout compact() { return {}; }
    // A document as the providers receive it: every member and every array
    // item on a line of its own, two more spaces a level, lines joined by CR LF.
    static JsonLayout document() { return {2, "\r\n", true}; }
    // The cancellation request: four spaces a level.
    static JsonLayout indented4() { return {4, "\r\n", true}; }
};

// Which characters a JSON text writes as \u escapes: only those below 32 (and
// the two that must be escaped), or every one outside printable ASCII, as the
// texts the program stores from a reply.
enum class JsonEscape { ControlOnly, NonAscii };

// The JSON text of a value. Numbers without fraction are written as integers;
// floating-point numbers in the general form with at most 15 significant
// digits and "." as separator (10, 12.4, 0.5; an exponent only for very small
// or very large magnitudes), whatever the locale. Empty objects and arrays are
// written "{}" and "[]".
QByteArray JsonTextOf(const Json& value, const JsonLayout& layout = JsonLayout::compact(),
                      JsonEscape escape = JsonEscape::ControlOnly);

// A floating-point number in that form; an empty text for one that JSON cannot
// hold (infinite, not a number).
QByteArray JsonNumberText(double value);

// A member's value: a QString is a JSON string, a double a floating-point
// number, the integer types integers, bool true or false; Json is taken as
// it stands.
inline Json JsonValue(const QString& v) { return v.toStdString(); }
inline Json JsonValue(const Json& v) { return v; }
inline Json JsonValue(bool v) { return v; }
inline Json JsonValue(int v) { return v; }
inline Json JsonValue(qint64 v) { return v; }
Json JsonValue(double v);

// One object of a provider document, built member by member in the order the
// provider expects, each by its write rule. The document classes of both
// providers (one class per JSON object, each member under its JSON name and in
// the order the provider reads them, in toJson()) write their members so:
// plain members (QString, int, double, an object, a list) always, optional
// ones when set, and the ones their comments mark "when not empty" (nested
// objects, lists, a few texts) only when something of them is written.
// Members the program's builders never assign are kept, so that a document
// class says what its provider can read.
//   always        written whatever its value ("" , 0, {} or [] when nothing was assigned)
//   whenSet       an optional value, written when it holds one (also "" when set to "")
//   whenNotEmpty  a text, object, array or list left out when empty
// A floating-point value that JSON cannot hold leaves its member out; the
// rest of the object is written.
class JsonObjectWriter {
public:
    template <class T>
    JsonObjectWriter& always(const char* name, const T& value)
    {
        put(name, JsonValue(value));
        return *this;
    }
    template <class T>
    JsonObjectWriter& whenSet(const char* name, const std::optional<T>& value)
    {
        if (value)
            put(name, JsonValue(*value));
        return *this;
    }
    JsonObjectWriter& whenNotEmpty(const char* name, const QString& text)
    {
        if (!text.isEmpty())
            put(name, JsonValue(text));
        return *this;
    }
    JsonObjectWriter& whenNotEmpty(const char* name, const Json& objectOrArray)
    {
        if (!objectOrArray.empty())
            put(name, objectOrArray);
        return *this;
    }
    // A list of objects of a class with toJson(), or of plain values.
    template <class Item>
    JsonObjectWriter& list(const char* name, const std::vector<Item>& items, bool whenNotEmptyOnly)
    {
        if (whenNotEmptyOnly && items.empty())
            return *this;
        put(name, JsonArrayOf(items));
        return *this;
    }

    const Json& object() const { return m_object; }
    Json take() { return std::move(m_object); }

    template <class Item>
    static Json JsonArrayOf(const std::vector<Item>& items)
    {
        Json array = Json::array();
        for (const Item& item : items) {
            if constexpr (requires { item.toJson(); })
                array.push_back(item.toJson());
            else
                array.push_back(JsonValue(item));
        }
        return array;
    }

private:
    void put(const char* name, Json value);

    Json m_object = Json::object();
};

// Named lists of objects of one class, written as an object with one member
// per name whose value is that list's array, in the order the names came.
template <class Item>
class JsonKeyedLists {
public:
    // The list under name, added when there was none.
    void set(const QString& name, std::vector<Item> items)
    {
        for (auto& [key, list] : m_lists)
            if (key == name) {
                list = std::move(items);
                return;
            }
        m_lists.emplace_back(name, std::move(items));
    }
    bool isEmpty() const { return m_lists.empty(); }
    const std::vector<std::pair<QString, std::vector<Item>>>& lists() const { return m_lists; }

    Json toJson() const
    {
        Json object = Json::object();
        for (const auto& [key, list] : m_lists)
            object[key.toStdString()] = JsonObjectWriter::JsonArrayOf(list);
        return object;
    }

private:
    std::vector<std::pair<QString, std::vector<Item>>> m_lists;
};

} // namespace qv
