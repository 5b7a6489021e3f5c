/*
 * Loads, holds and writes whole XML documents over pugixml. Loading parses into a separate tree,
 * applies stricter rules than the parser's own, and only then replaces the held tree. The
 * declaration is taken out of the tree and kept as two strings, which the writer puts back in
 * front of the root. Saving to a file goes through the same text writer. The formatter stands
 * apart: it parses a text into a tree of its own and prints that indented, sharing no state with a
 * document.
 */
#include "mydata/XmlNode.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <optional>
#include <sstream>

namespace qv::mydata {

TXMLDocument::TXMLDocument() = default;
TXMLDocument::~TXMLDocument() = default;

namespace {

// Why a text is refused as an XML document of ours, or nothing: it must be
// UTF-8 (valid, and so declared when it declares anything) and hold exactly
// one root element with nothing but comments and blanks beside it.
std::optional<QString> strictnessProblem(const QByteArray& text, const pugi::xml_document& parsed)
{
    QByteArrayView body(text);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // Checked on the raw bytes, because QString::fromUtf8 replaces bad sequences without reporting
    // them.
    if (!QUtf8StringView(body).isValidUtf8())
        return QStringLiteral("δεν είναι έγκυρο UTF-8");
    const pugi::xml_node declaration = parsed.first_child();
    if (declaration.type() == pugi::node_declaration) {
        // A declaration without an encoding gives "" here and passes; "utf-8" and "UTF8" pass too,
        // while "ISO-8859-7" is refused.
        const QString encoding = QString::fromUtf8(declaration.attribute("encoding").value()).trimmed();
        if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
            && encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("κωδικοποίηση %1 αντί για UTF-8").arg(encoding.left(40));
    }
    // Fragment parsing accepts no root or several, so they are counted here: two elements side by
    // side give 2, a text of blanks alone gives 0, and both are refused.
    int roots = 0;
    for (pugi::xml_node n = parsed.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            ++roots;
        else if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                 && !QString::fromUtf8(n.value()).trimmed().isEmpty())
            return QStringLiteral("κείμενο έξω από το στοιχείο ρίζας");
    }
    if (roots == 0)
        return QStringLiteral("δεν υπάρχει στοιχείο ρίζας");
    if (roots > 1)
        return QStringLiteral("%1 στοιχεία ρίζας").arg(roots);
    return std::nullopt;
}

} // namespace

void TXMLDocument::loadXml(const QByteArray& text, const QString& whatFor)
{
    // As a fragment, so that text beside the root element is kept and seen.
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(
        text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment,
        pugi::encoding_utf8);
    // Only a text that parsed reaches the strictness check; otherwise the parser's own description
    // and offset become the reason.
    const std::optional<QString> problem =
        result ? strictnessProblem(text, parsed)
               : QStringLiteral("%1, θέση %2").arg(QString::fromUtf8(result.description())).arg(qint64(result.offset));
    if (problem) {
        const QString what = whatFor.isEmpty() ? QStringLiteral("Το κείμενο") : whatFor;
        throw Error(QStringLiteral("%1 δεν είναι έγκυρο XML (%2).").arg(what, *problem));
    }
    // Nothing has been changed before this point, so a refused text leaves the old declaration in
    // place along with the old tree.
    m_doc = std::move(parsed);
    const pugi::xml_node decl = m_doc.first_child();
    if (decl.type() == pugi::node_declaration) {
        m_version = QString::fromUtf8(decl.attribute("version").value());
        m_encoding = QString::fromUtf8(decl.attribute("encoding").value());
        // xml() writes the declaration from the two strings; left in the tree as well, it would
        // come out twice.
        m_doc.remove_child(decl);
    } else {
        m_version.clear();
        m_encoding.clear();
    }
}

void TXMLDocument::setDeclaration(const QString& version, const QString& encoding)
{
    m_version = version;
    m_encoding = encoding;
}

namespace {

// pugixml's output appended to a QByteArray.
struct ByteArrayWriter : pugi::xml_writer {
    explicit ByteArrayWriter(QByteArray& out) : out(out) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
    // A reference, since pugixml may hand over its output in several pieces and each must land in
    // the caller's array, which has to outlive the writer.
    QByteArray& out;
};

} // namespace

QByteArray TXMLDocument::xml() const
{
    QByteArray out;
    // Either string alone is enough for a declaration: an empty version with encoding "UTF-8" is
    // written as version "1.0", encoding "UTF-8".
    if (!m_version.isEmpty() || !m_encoding.isEmpty()) {
        out += "<?xml version=\"" + (m_version.isEmpty() ? QByteArray("1.0") : m_version.toUtf8()) + '"';
        if (!m_encoding.isEmpty())
            out += " encoding=\"" + m_encoding.toUtf8() + '"';
        out += "?>";
    }
    ByteArrayWriter writer{out};
    // The tree holds no declaration after loadXml(), and without format_no_declaration pugixml
    // would add one of its own.
    m_doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

void TXMLDocument::saveToFile(const QString& path) const
{
    if (!WritePrivateFile(path, xml()))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1.").arg(path));
}

void TXMLDocument::clear()
{
    // Only the tree goes; the declaration strings stay and are still written by xml().
    m_doc.reset();
}

pugi::xml_node TXMLDocument::root() const { return m_doc.document_element(); }

QByteArray FormatXMLData(const QByteArray& text)
{
    // Parsed without parse_fragment, so pugixml itself refuses a text that has no root element.
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.constData(), size_t(text.size()),
                        pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!result)
        throw Error(QStringLiteral("Το κείμενο δεν είναι έγκυρο XML (%1, θέση %2).")
                        .arg(QString::fromUtf8(result.description()))
                        .arg(qint64(result.offset)));
    std::ostringstream stream;
    // The declaration, when the text had one, is a child node and is kept.
    doc.save(stream, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(stream.str());
}

} // namespace qv::mydata
