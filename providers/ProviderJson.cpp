/*
 * Turns a Json tree into bytes with its own number format, escaping and layout. JsonTextOf makes
 * one Writer per call, which walks the tree recursively and appends to a single buffer. On the
 * building side, JsonValue maps a number that is not finite to null and JsonObjectWriter::put
 * leaves nulls out, so such a member is missing from the object rather than written as null.
 */
#include "providers/ProviderJson.h"

#include <charconv>
#include <cmath>

namespace qv {

namespace {

void appendHex4(QByteArray& out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}

void appendString(QByteArray& out, const std::string& utf8, JsonEscape escape)
{
    out += '"';
    if (escape == JsonEscape::NonAscii) {
        // UTF-16 units, so that a character beyond the first plane becomes
        // its surrogate pair, as JSON writes it.
        const QString text = QString::fromStdString(utf8);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '"' || u == '\\') {
                out += '\\';
                out += char(u);
            } else if (u < 32 || u > 127) {
                appendHex4(out, u);
            } else {
                out += char(u);
            }
        }
    } else {
        for (const char c : utf8) {
            // Without the cast, bytes of 128 and above would be negative where char is signed and
            // be taken for control characters; as it is, multi-byte UTF-8 passes through
            // unchanged.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 32) {
                appendHex4(out, u);
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

class Writer {
public:
    Writer(const JsonLayout& layout, JsonEscape escape) : m_layout(layout), m_escape(escape) {}

    void write(const Json& value, int level)
    {
        switch (value.type()) {
        case Json::value_t::object:
            container(value, level, '{', '}', true);
            break;
        case Json::value_t::array:
            container(value, level, '[', ']', false);
            break;
        case Json::value_t::string:
            appendString(m_out, value.get_ref<const std::string&>(), m_escape);
            break;
        case Json::value_t::boolean:
            m_out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            m_out += QByteArray::number(value.get<qint64>());
            break;
        // Kept apart from the signed case so that values above the qint64 maximum are written as
        // they are.
        case Json::value_t::number_unsigned:
            m_out += QByteArray::number(value.get<quint64>());
            break;
        case Json::value_t::number_float: {
            const QByteArray number = JsonNumberText(value.get<double>());
            // JSON has no NaN or infinity; JsonNumberText answers empty for them and null is
            // written.
            m_out += number.isEmpty() ? QByteArray("null") : number;
            break;
        }
        default:
            m_out += "null";
            break;
        }
    }

    QByteArray take() { return std::move(m_out); }

private:
    void newLine(int level)
    {
        if (m_layout.indent <= 0)
            return;
        m_out += m_layout.newline;
        m_out += QByteArray(level * m_layout.indent, ' ');
    }

    void container(const Json& value, int level, char open, char close, bool members)
    {
        m_out += open;
        if (value.empty()) {
            m_out += close;
            return;
        }
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                m_out += ',';
            first = false;
            newLine(level + 1);
            // Arrays have no keys, and it.key() would throw on one.
            if (members) {
                appendString(m_out, it.key(), m_escape);
                m_out += m_layout.spaceAfterColon ? ": " : ":";
            }
            write(it.value(), level + 1);
        }
        newLine(level);
        m_out += close;
    }

    // Held by reference, so the layout must outlive the writer; JsonTextOf keeps to this because
    // its writer is local.
    const JsonLayout& m_layout;
    JsonEscape m_escape;
    QByteArray m_out;
};

} // namespace

QByteArray JsonNumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0.0)
        return QByteArrayLiteral("0"); // never "-0"
    char buffer[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written 0.3, not
    // 0.30000000000000004. From 1e15 up the exponent form is used (1e+15). to_chars writes no
    // terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray JsonTextOf(const Json& value, const JsonLayout& layout, JsonEscape escape)
{
    Writer writer(layout, escape);
    writer.write(value, 0);
    return writer.take();
}

Json JsonValue(double v)
{
    if (!std::isfinite(v))
        return Json(); // null: a member that cannot be written
    return Json(v);
}

void JsonObjectWriter::put(const char* name, Json value)
{
    // Skipping a null also leaves an earlier value under the same name in place; any other value
    // replaces it.
    if (value.is_null())
        return;
    m_object[name] = std::move(value);
}

} // namespace qv
