/*
 * Turns an upgrade file on disk into a parsed tree and reads the commands and their numbers out of
 * it, raising a Greek message that names the file when something does not fit. Loading comes
 * first: it fills the bytes and the tree that the other members work on. The bytes kept are the
 * ones parsed, after any change of encoding, because line numbers in messages are counted over
 * them. The strict way of loading puts the same bytes through a second, stricter parser and hands
 * back the root element.
 */
#include "shell/schema/UpgradeFile.h"

#include "shell/schema/SchemaUpgrade.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

namespace qv {

namespace {

// Why a file is no XML the program can read, in Greek, the parser's own words
// after it.
Error notXml(const QString& path, int line, const QString& parserSays)
{
    return Error(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι έγκυρο XML (γραμμή %2): κάθε στοιχείο κλείνει με το "
                                "όνομα με το οποίο άνοιξε, και ένα < ή & μιας εντολής γράφεται μέσα σε "
                                "<![CDATA[ … ]]>.\r\n(%3)")
                     .arg(path, QString::number(line), parserSays));
}

// A file's bytes in UTF-8 when its XML declaration names another encoding
// (an ISO-8859-7 file saved so by a Greek editor), else nothing: the reader
// takes UTF-8, and the forms of Unicode that announce themselves (a
// byte-order mark, UTF-16's zero bytes), as they are.
std::optional<QByteArray> utf8OfDeclared(const QString& path, const QByteArray& bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml\s[^>]*?\bencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    // Latin-1 gives one character for each byte, so the declaration can be searched before the
    // encoding is known. A byte-order mark or UTF-16's zero bytes keep the pattern from matching,
    // which leaves such files to the parser's own detection.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(256)));
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1);
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 δηλώνει την κωδικοποίηση %2, που το πρόγραμμα δεν γνωρίζει: "
                                   "αποθηκεύστε το σε UTF-8, με encoding=\"UTF-8\".")
                        .arg(path, name));
    // The decoder works only when its result is converted to QString, so hasError() means
    // something only after this line.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι γραμμένο στην κωδικοποίηση %2 που δηλώνει: "
                                   "αποθηκεύστε το σε UTF-8, με encoding=\"UTF-8\".")
                        .arg(path, name));
    // The text still carries its old declaration, now untrue; whoever parses it must be told the
    // encoding.
    return text.toUtf8();
}

} // namespace

bool ElementNamed(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool IsCommandElement(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element && ElementNamed(node, "command");
}

// For comparing only, not for running: "SELECT  1\r\n" becomes "SELECT 1", but the line break that
// ends a -- comment is lost too.
QString ComparableScript(const QString& sql) { return sql.simplified(); }

void UpgradeFile::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TSchemaUpgrade::NoUpgradeFile + QStringLiteral("\r\n") + m_path);
    m_bytes = file.readAll();
    // Read in the encoding its declaration names: a command's text, and
    // so its checksum, is the same whatever encoding it was saved in.
    if (std::optional<QByteArray> utf8 = utf8OfDeclared(m_path, m_bytes)) {
        m_bytes = std::move(*utf8);
        m_transcoded = true;
    }
    // UTF-8 is forced on transcoded bytes because automatic detection could believe the old
    // declaration and decode them a second time.
    const pugi::xml_parse_result parsed =
        m_doc.load_buffer(m_bytes.constData(), size_t(m_bytes.size()), pugi::parse_default | pugi::parse_comments,
                          m_transcoded ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (!parsed)
        throw notXml(m_path, lineAt(parsed.offset), QString::fromUtf8(parsed.description()));
}

// pugixml lets through text that is not well-formed, such as a bare & in a script; the second pass
// refuses it. The root is checked first, so a wrong root gets its own message. The node returned
// points into m_doc and lives no longer than that tree.
pugi::xml_node UpgradeFile::loadStrictly()
{
    load();
    const pugi::xml_node root = commandsRoot();
    // Transcoded, its text is read as such, its declaration aside.
    QXmlStreamReader xml;
    if (m_transcoded)
        xml.addData(QString::fromUtf8(m_bytes));
    else
        xml.addData(m_bytes);
    // An error also makes atEnd() true, so the loop stops at the first one.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        throw notXml(m_path, int(xml.lineNumber()), xml.errorString());
    return root;
}

pugi::xml_node UpgradeFile::commandsRoot() const
{
    pugi::xml_node root;
    int elements = 0;
    for (pugi::xml_node node : m_doc.children()) {
        if (node.type() == pugi::node_element) {
            root = node;
            ++elements;
        }
    }
    // pugixml accepts several top-level elements, so <commands/><commands/> counts 2 and is
    // refused here; comments beside the root are not counted.
    if (elements != 1 || !ElementNamed(root, "commands"))
        throw Error(QStringLiteral("Οι εντολές του αρχείου αναβάθμισης %1 πρέπει να βρίσκονται μέσα σε ένα στοιχείο "
                                   "<commands>: <commands><command>…</command></commands>.")
                        .arg(m_path));
    return root;
}

int UpgradeFile::numberOf(const pugi::xml_node& command) const
{
    // Takes the first match among the direct children, in any letter case, whereas
    // DbUpdateNumberOf takes the last.
    const pugi::xml_node version =
        command.find_child([](const pugi::xml_node& n) { return ElementNamed(n, "dbversion"); });
    if (!version)
        throw Error(QStringLiteral("Μια εντολή του αρχείου αναβάθμισης %1 (γραμμή %2) δεν έχει αριθμό <dbversion>.")
                        .arg(m_path, QString::number(lineOf(command))));
    return integerOf(command, QString::fromUtf8(version.text().get()).trimmed());
}

int UpgradeFile::numberAsReadBefore(const pugi::xml_node& command) const
{
    try {
        return DbUpdateNumberOf(command);
    } catch (const Error&) {
        // Should numberOf find a readable number after all, that number is the result.
        return numberOf(command); // says why, naming the file and the line
    }
}

Error UpgradeFile::commandError(int number, const QString& what) const
{
    // Returned, not thrown, so the caller throws it; the text in what continues the sentence after
    // the file's name.
    return Error(QStringLiteral("Η εντολή %1 του αρχείου αναβάθμισης %2 %3").arg(QString::number(number), m_path, what));
}

int UpgradeFile::integerOf(const pugi::xml_node& command, const QString& text) const
{
    bool ok = false;
    // Decimal and within int: "12" passes, while "", "1.5" and "2147483648" are refused.
    const int number = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("Ο αριθμός '%1' μιας εντολής του αρχείου αναβάθμισης %2 (γραμμή %3) δεν είναι ακέραιος.")
                        .arg(text, m_path, QString::number(lineOf(command))));
    return number;
}

int UpgradeFile::lineAt(ptrdiff_t offset) const
{
    if (offset < 0)
        return 0;
    return int(std::count(m_bytes.constBegin(), m_bytes.constBegin() + std::min<qsizetype>(offset, m_bytes.size()), '\n'))
           + 1;
}

} // namespace qv
