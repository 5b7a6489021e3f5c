/*
 * Reads settings text into a list of lines, answers lookups from it and writes it back. Each line
 * keeps its original text beside the kind, name and value read from it, so comments, blank lines
 * and unreadable lines survive an edit. Lookups find a section's header first and then search only
 * up to the next header; names match without regard to case, and the first match wins. Edits go
 * through the same line reader, which keeps text and parsed parts in step.
 */
#include "shell/core/IniFiles.h"

// The line reader of the settings files, apart from the files themselves so
// that it can be exercised on any bytes.
namespace qv {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QByteArray Bom("\xEF\xBB\xBF");

} // namespace

IniDocument::Line IniDocument::parseLine(const QString& text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        // The last bracket closes the name, so "[a]b]" is read as "a]b"; with none, the rest of
        // the line is the name.
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        line.kind = Line::Section;
        line.name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line without '=' or with nothing before it stays plain text. The first '=' divides the
    // pair: "a=b=c" has the name "a" and the value "b=c".
    if (eq <= 0)
        return line;
    line.kind = Line::Pair;
    line.name = t.left(eq).trimmed();
    line.value = t.mid(eq + 1).trimmed();
    return line;
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    // Every leading mark goes, however many an editor left: with one taken
    // off, the decoder would drop the next and keep the rest in the first
    // line, which then reads otherwise once written back behind one mark.
    QByteArrayView body(bytes);
    while (body.startsWith(Bom)) {
        doc.m_bom = true;
        body = body.sliced(Bom.size());
    }
    const QString text = QString::fromUtf8(body);
    // One CRLF anywhere makes CRLF the ending of every line written back.
    if (text.contains(QLatin1String("\r\n")))
        doc.m_newline = "\r\n";
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        doc.m_lines.append(parseLine(text.mid(start, end - start)));
        // CRLF counts as one line end, while a lone CR or LF also ends a line. In "a\r\nb" end
        // moves from 1 to 2 and the next line starts at 3. Blank lines are kept as entries, but a
        // final line end adds none.
        if (end + 1 < text.size() && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out = m_bom ? Bom : QByteArray();
    for (const Line& line : m_lines)
        out += line.text.toUtf8() + m_newline;
    return out;
}

qsizetype IniDocument::sectionAt(const QString& section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
            return i;
    return -1;
}

// Index just past the section's last line: the next header, or the size of the list.
qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype IniDocument::pairAt(qsizetype header, const QString& key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Pair && sameName(m_lines[i].name, key))
            return i;
    return -1;
}

bool IniDocument::hasSection(const QString& section) const { return sectionAt(section) >= 0; }

// A key that is present with nothing after '=' gives an empty string; nullopt means that the
// section or key is absent.
std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const qsizetype header = sectionAt(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype at = pairAt(header, key);
    if (at < 0)
        return std::nullopt;
    return m_lines[at].value;
}

std::optional<QMap<QString, QString>> IniDocument::section(const QString& section) const
{
    const qsizetype header = sectionAt(section);
    if (header < 0)
        return std::nullopt;
    QMap<QString, QString> pairs;
    QStringList seen;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        // Keeps the first of repeated keys, as value() does. The map alone would let a later one
        // overwrite it, and would hold "Port" and "port" as two keys.
        if (line.kind != Line::Pair || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen.append(line.name);
        pairs.insert(line.name, line.value);
    }
    return pairs;
}

bool IniDocument::set(const QString& section, const QString& key, const QString& value)
{
    auto holdsLineEnd = [](const QString& t) { return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')); };
    const QString k = key.trimmed();
    // Refuses what would read back as something else: a line end would split the line, '=' in a
    // key would move the division, and a leading '[', ';' or '#' would make a header or a comment.
    // This comes before any change, so a refusal leaves the document as it was.
    if (k.isEmpty() || holdsLineEnd(k) || holdsLineEnd(value) || holdsLineEnd(section) || k.contains(QLatin1Char('='))
        || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('#')))
        return false;
    const QString text = k + QLatin1Char('=') + value.trimmed();
    qsizetype header = sectionAt(section);
    if (header < 0) {
        m_lines.append(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
        header = m_lines.size() - 1;
    }
    const qsizetype at = pairAt(header, key);
    if (at >= 0) {
        // The stored key keeps the case it was written with.
        m_lines[at] = parseLine(m_lines[at].name + QLatin1Char('=') + value.trimmed());
        return true;
    }
    // After the section's last pair, before the blank lines that part it from the next one.
    qsizetype insertAt = sectionEnd(header);
    // With the header at 3, pairs at 4 and 5, a blank at 6 and the next header at 7, insertAt goes
    // from 7 to 6. A comment line stops the walk, and the lower bound keeps the pair behind its
    // own header.
    while (insertAt > header + 1 && m_lines[insertAt - 1].kind == Line::Other && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, parseLine(text));
    return true;
}

// Takes out only the first match, and leaves the header in place even when its section becomes
// empty.
void IniDocument::remove(const QString& section, const QString& key)
{
    const qsizetype header = sectionAt(section);
    if (header < 0)
        return;
    const qsizetype at = pairAt(header, key);
    if (at >= 0)
        m_lines.removeAt(at);
}

} // namespace qv
