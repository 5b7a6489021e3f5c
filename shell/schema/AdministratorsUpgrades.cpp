#include "shell/schema/AdministratorsUpgrades.h"

#include "shell/schema/FirstReleaseRecord.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/InstanceRegistry.h"
#include "shell/core/PrivateFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

namespace qv {

namespace {

const char* const NumberBefore = "olddbversion";
const char* const ProgramsBefore = "oldprogramversion";
// Ends a set-aside file this program took over (or recovered from).
const QByteArray TakenOverMark = QByteArrayLiteral("<!-- Οι εντολές του μεταφέρθηκαν στο dbupd-local.xml. -->\n");

QString oldFile() { return AppHome::filePath(QStringLiteral("dbupd.xml")); }

bool named(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isCommand(const pugi::xml_node& node) { return node.type() == pugi::node_element && named(node, "command"); }

// A command's script as far as telling two apart goes: blanks and line ends
// as they may have been rewritten.
QString comparable(const QString& sql) { return sql.simplified(); }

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
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι γραμμένο στην κωδικοποίηση %2 που δηλώνει: "
                                   "αποθηκεύστε το σε UTF-8, με encoding=\"UTF-8\".")
                        .arg(path, name));
    return text.toUtf8();
}

// An upgrade file loaded for reading, named in every error it raises.
class UpgradeFile {
public:
    explicit UpgradeFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    pugi::xml_document& doc() { return m_doc; }
    const pugi::xml_document& doc() const { return m_doc; }

    void load()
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
        const pugi::xml_parse_result parsed =
            m_doc.load_buffer(m_bytes.constData(), size_t(m_bytes.size()), pugi::parse_default | pugi::parse_comments,
                              m_transcoded ? pugi::encoding_utf8 : pugi::encoding_auto);
        if (!parsed)
            throw notXml(m_path, lineAt(parsed.offset), QString::fromUtf8(parsed.description()));
    }

    // The administrator's file: loaded, its commands in their root, and
    // well-formed as XML says, which the reader that loads it does not ask
    // (it takes a bare & or < as text, as the programs before took them in
    // their files). Answers the root.
    pugi::xml_node loadStrictly()
    {
        load();
        const pugi::xml_node root = commandsRoot();
        // Transcoded, its text is read as such, its declaration aside.
        QXmlStreamReader xml;
        if (m_transcoded)
            xml.addData(QString::fromUtf8(m_bytes));
        else
            xml.addData(m_bytes);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            throw notXml(m_path, int(xml.lineNumber()), xml.errorString());
        return root;
    }

    // The <commands> element, which must hold everything, alone.
    pugi::xml_node commandsRoot() const
    {
        pugi::xml_node root;
        int elements = 0;
        for (pugi::xml_node node : m_doc.children()) {
            if (node.type() == pugi::node_element) {
                root = node;
                ++elements;
            }
        }
        if (elements != 1 || !named(root, "commands"))
            throw Error(QStringLiteral("Οι εντολές του αρχείου αναβάθμισης %1 πρέπει να βρίσκονται μέσα σε ένα στοιχείο "
                                       "<commands>: <commands><command>…</command></commands>.")
                            .arg(m_path));
        return root;
    }

    // The line a node starts on.
    int lineOf(const pugi::xml_node& node) const { return lineAt(node.offset_debug()); }

    // A command's number: its one <dbversion>, an integer.
    int numberOf(const pugi::xml_node& command) const
    {
        const pugi::xml_node version = command.find_child([](const pugi::xml_node& n) { return named(n, "dbversion"); });
        if (!version)
            throw Error(QStringLiteral("Μια εντολή του αρχείου αναβάθμισης %1 (γραμμή %2) δεν έχει αριθμό <dbversion>.")
                            .arg(m_path, QString::number(lineOf(command))));
        return integerOf(command, QString::fromUtf8(version.text().get()).trimmed());
    }

    // A command's number as the programs before read it: its last <dbversion>.
    int numberAsReadBefore(const pugi::xml_node& command) const
    {
        try {
            return DbUpdateNumberOf(command);
        } catch (const Error&) {
            return numberOf(command); // says why, naming the file and the line
        }
    }

    Error commandError(int number, const QString& what) const
    {
        return Error(
            QStringLiteral("Η εντολή %1 του αρχείου αναβάθμισης %2 %3").arg(QString::number(number), m_path, what));
    }

private:
    int integerOf(const pugi::xml_node& command, const QString& text) const
    {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("Ο αριθμός '%1' μιας εντολής του αρχείου αναβάθμισης %2 (γραμμή %3) δεν είναι ακέραιος.")
                            .arg(text, m_path, QString::number(lineOf(command))));
        return number;
    }

    int lineAt(ptrdiff_t offset) const
    {
        if (offset < 0)
            return 0;
        return int(std::count(m_bytes.constBegin(), m_bytes.constBegin() + std::min<qsizetype>(offset, m_bytes.size()),
                              '\n'))
               + 1;
    }

    QString m_path;
    QByteArray m_bytes;
    bool m_transcoded = false;
    pugi::xml_document m_doc;
};

std::optional<int> integerAttribute(const UpgradeFile& file, const pugi::xml_node& command, int number, const char* name)
{
    const pugi::xml_attribute attribute = command.attribute(name);
    if (!attribute)
        return std::nullopt;
    bool ok = false;
    const int value = QString::fromUtf8(attribute.value()).trimmed().toInt(&ok);
    if (!ok)
        throw file.commandError(number, QStringLiteral("έχει %1=\"%2\", που δεν είναι ακέραιος.")
                                            .arg(QLatin1String(name), QString::fromUtf8(attribute.value())));
    return value;
}

// A command of the administrator's own, read strictly: its script for the engine.
QString strictScript(const UpgradeFile& file, const pugi::xml_node& command, int number, Engine engine)
{
    for (pugi::xml_attribute attribute : command.attributes()) {
        const QString name = QString::fromUtf8(attribute.name());
        if (name != QLatin1String(NumberBefore) && name != QLatin1String(ProgramsBefore))
            throw file.commandError(number, QStringLiteral("έχει το χαρακτηριστικό %1, που δεν αναγνωρίζεται.").arg(name));
    }
    int versions = 0;
    QHash<QString, pugi::xml_node> sqlFor; // by engine name, "" for the plain one
    for (pugi::xml_node child : command.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (named(child, "dbversion")) {
            if (++versions > 1)
                throw file.commandError(number, QStringLiteral("έχει δεύτερο <dbversion>."));
        } else if (named(child, "sql")) {
            const QString forEngine = QString::fromUtf8(child.attribute("engine").value()).trimmed().toLower();
            const bool known = forEngine == engineName(Engine::SQLite) || forEngine == engineName(Engine::PostgreSQL);
            if (!forEngine.isEmpty() && !known)
                throw file.commandError(number, QStringLiteral("έχει <sql engine=\"%1\">: η βάση δεδομένων είναι sqlite ή "
                                                               "postgresql.")
                                                    .arg(forEngine));
            if (sqlFor.contains(forEngine)) {
                const QString which = forEngine.isEmpty() ? QString() : QStringLiteral(" engine=\"%1\"").arg(forEngine);
                throw file.commandError(number, QStringLiteral("έχει δεύτερο <sql%1>.").arg(which));
            }
            sqlFor.insert(forEngine, child);
        } else {
            throw file.commandError(number,
                                    QStringLiteral("έχει το στοιχείο <%1>: μια εντολή έχει μόνο <dbversion> και <sql>.")
                                        .arg(QString::fromUtf8(child.name())));
        }
    }
    const pugi::xml_node sql = sqlFor.value(engineName(engine), sqlFor.value(QString()));
    return QString::fromUtf8(sql.text().get()).trimmed();
}

// One command of the administrator's file for the engine: their own read
// strictly, one moved from the old dbupd.xml as the programs before read it
// there (an element or an engine name they passed over is no fault of it).
AdministratorsCommand commandOf(const UpgradeFile& file, const pugi::xml_node& command, Engine engine)
{
    const int number = file.numberOf(command);
    AdministratorsCommand read;
    read.numberBefore = integerAttribute(file, command, number, NumberBefore);
    read.programsBefore = integerAttribute(file, command, number, ProgramsBefore).value_or(0);
    const QString script = read.numberBefore ? DbUpdateScriptOf(command, engine).value_or(QString())
                                             : strictScript(file, command, number, engine);
    if (script.isEmpty())
        throw file.commandError(number,
                                QStringLiteral("δεν έχει SQL για %1 (<sql> ή <sql engine=\"%1\">).").arg(engineName(engine)));
    read.command = {number, script};
    read.checksum = CommandChecksum(script);
    return read;
}

// What a command ran on each engine, as far as telling two apart goes: the
// programs before read a command of the old file so, and a copy of it is the
// same command whatever its form.
QStringList scriptsOf(const pugi::xml_node& command)
{
    QStringList scripts;
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL})
        scripts << comparable(DbUpdateScriptOf(command, engine).value_or(QString()));
    return scripts;
}

void setNumber(pugi::xml_node command, const char* attribute, int number)
{
    command.remove_attribute(attribute);
    command.append_attribute(attribute) = number;
}

// A copy of a command of the old file, numbered now so, in the form the
// administrator's file is read in: what the programs before ran of it on
// each engine (one plain <sql> where that is the same), its comments kept,
// what they passed over left out. One they could run nowhere is copied as it
// was written, for the administrator to mend.
pugi::xml_node appendCopyAsItRan(pugi::xml_node commands, const pugi::xml_node& old, int now)
{
    const std::optional<QString> sqlite = DbUpdateScriptOf(old, Engine::SQLite);
    const std::optional<QString> postgres = DbUpdateScriptOf(old, Engine::PostgreSQL);
    if (!sqlite && !postgres) {
        pugi::xml_node copy = commands.append_copy(old);
        for (pugi::xml_node child : copy.children()) {
            if (named(child, "dbversion"))
                child.text().set(now);
        }
        return copy;
    }
    pugi::xml_node copy = commands.append_child("command");
    for (pugi::xml_node child : old.children()) {
        if (child.type() == pugi::node_comment)
            copy.append_copy(child);
    }
    copy.append_child("dbversion").text().set(now);
    const auto addSql = [&](const QString& script, const char* engine) {
        pugi::xml_node sql = copy.append_child("sql");
        if (engine)
            sql.append_attribute("engine") = engine;
        sql.append_child(pugi::node_cdata).set_value((QLatin1Char('\n') + script + QLatin1Char('\n')).toUtf8().constData());
    };
    if (sqlite && postgres && *sqlite == *postgres) {
        addSql(*sqlite, nullptr);
    } else {
        if (sqlite)
            addSql(*sqlite, "sqlite");
        if (postgres)
            addSql(*postgres, "postgresql");
    }
    return copy;
}

const char* const NewFileComment =
    "\n  Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων, στη μορφή του dbupd.xml:\n"
    "  <command><dbversion>αριθμός</dbversion><sql>εντολές, χωρισμένες με γραμμές GO</sql></command>.\n"
    "  Ο σταθμός εργασίας-διακομιστής εκτελεί κάθε εντολή μία φορά, μετά τις εντολές του\n"
    "  προγράμματος, κατά αύξουσα σειρά αριθμού. Οι αριθμοί είναι δικοί σας: δεν συγκρίνονται\n"
    "  με το DBVersion ούτε με τις εντολές του προγράμματος. Μια εντολή αναγνωρίζεται από τον\n"
    "  αριθμό και το κείμενό της: όταν αλλάξει αφού εκτελέστηκε, δεν ξανατρέχει. Μια νέα εντολή\n"
    "  παίρνει νέο αριθμό, στο τέλος. Τα olddbversion και oldprogramversion των εντολών που\n"
    "  μεταφέρθηκαν από το παλιό dbupd.xml μένουν όπως είναι.\n";

// The administrator's file read as its commands are read (a copy goes into
// no file that has a fault), or a new one.
void loadOrBegin(UpgradeFile& file)
{
    if (QFile::exists(file.path())) {
        file.loadStrictly();
        return;
    }
    pugi::xml_node declaration = file.doc().append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    file.doc().append_child(pugi::node_comment).set_value(NewFileComment);
    file.doc().append_child("commands");
}

bool hasNumberBefore(const pugi::xml_node& command) { return bool(command.attribute(NumberBefore)); }

// Whose copies the administrator's file may hold already: this program's
// (with the numbers of the old file) or also the record's first release's
// (without them, numbered as the old file or past the last there).
enum class Copies { OfThisProgram, AlsoOfTheFirstRelease };

// Copies the old file's commands of the administrator's to their file (an
// existing copy found, not made again; one of the first release numbered
// then); answers each one's number there, or with AlsoOfTheFirstRelease only
// those copied now: the ones it dropped (FirstReleaseRecord::movedByIt).
QList<MovedCommand> copyToAdministratorsFile(UpgradeFile& file, const UpgradeFile& old,
                                             const QList<pugi::xml_node>& theirs, int programsUpTo, Copies copies,
                                             const QList<TDbUpdateCommand>& programs)
{
    pugi::xml_node commands = file.commandsRoot();
    QList<std::pair<int, pugi::xml_node>> there;
    QSet<int> taken;
    int last = 0;
    for (pugi::xml_node command : commands.children()) {
        if (!isCommand(command))
            continue;
        const int number = file.numberOf(command);
        there.append({number, command});
        taken.insert(number);
        last = std::max(last, number);
    }
    const auto copiedBefore = [&](const pugi::xml_node& command, int number) -> std::optional<int> {
        for (const auto& [now, copy] : there) {
            if (copy.attribute(NumberBefore).as_int(-1) == number && scriptsOf(copy) == scriptsOf(command))
                return now;
        }
        return std::nullopt;
    };
    const auto copiedByTheFirstRelease = [&](const pugi::xml_node& command) -> std::optional<pugi::xml_node> {
        for (const auto& [now, copy] : there) {
            if (!hasNumberBefore(copy) && scriptsOf(copy) == scriptsOf(command))
                return copy;
        }
        return std::nullopt;
    };
    const auto numbered = [&](pugi::xml_node copy, int number) {
        setNumber(copy, NumberBefore, number);
        setNumber(copy, ProgramsBefore, programsUpTo);
    };

    QList<MovedCommand> moved;
    bool changed = false;
    for (const pugi::xml_node& command : theirs) {
        const int number = old.numberAsReadBefore(command);
        if (const std::optional<int> now = copiedBefore(command, number)) {
            if (copies == Copies::OfThisProgram)
                moved.append({number, *now});
            continue;
        }
        if (copies == Copies::AlsoOfTheFirstRelease) {
            if (const std::optional<pugi::xml_node> copy = copiedByTheFirstRelease(command)) {
                numbered(*copy, number);
                changed = true;
                continue;
            }
            if (FirstReleaseRecord::movedByIt(number, programs))
                continue; // it moved the command, and the administrator took it out since
        }
        const int now = taken.contains(number) ? last + 1 : number;
        numbered(appendCopyAsItRan(commands, command, now), number);
        taken.insert(now);
        last = std::max(last, now);
        moved.append({number, now});
        changed = true;
    }
    if (changed) {
        std::ostringstream text;
        file.doc().save(text, "  ", pugi::format_default, pugi::encoding_utf8);
        if (!WritePrivateFile(file.path(), QByteArray::fromStdString(text.str())))
            throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(file.path()));
    }
    return moved;
}

// The commands of an old home file of the programs before the record that are
// not the program's own, read as they read them on the engine: under its
// first element, whatever its name, each numbered by its last <dbversion>.
struct OldFileCommands {
    QList<pugi::xml_node> theirs;
    // The last program's command the file holds as this program ships it.
    int programsUpTo = 0;
};

OldFileCommands administratorsOf(const UpgradeFile& old, const QList<TDbUpdateCommand>& programs, Engine engine)
{
    struct OldCommand {
        pugi::xml_node node;
        int number = 0;
        std::optional<QString> script;
    };
    QList<OldCommand> commands;
    for (pugi::xml_node node : old.doc().document_element().children()) {
        if (isCommand(node))
            commands.append({node, old.numberAsReadBefore(node), DbUpdateScriptOf(node, engine)});
    }

    // The program that wrote the file shipped the commands up to the last it
    // holds as this program ships it: an earlier wording below that is still
    // the program's. Above it, and past the last command any program before
    // the record shipped, a command is the administrator's, whatever its
    // number.
    QHash<int, QString> shipped;
    for (const TDbUpdateCommand& c : programs)
        shipped.insert(c.DBVersion, comparable(c.SQLCmd));
    OldFileCommands found;
    for (const OldCommand& c : commands) {
        if (c.number <= SchemaRecord::LastCommandBeforeTheRecord && c.script
            && shipped.value(c.number) == comparable(*c.script))
            found.programsUpTo = std::max(found.programsUpTo, c.number);
    }
    for (const OldCommand& c : commands) {
        if (!(c.number <= found.programsUpTo && shipped.contains(c.number)))
            found.theirs.append(c.node);
    }
    return found;
}

// The set-aside file is marked once this program took it over, or recovered
// what the record's first release left out of it.
bool markedAsTakenOver(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.seek(std::max<qint64>(0, file.size() - TakenOverMark.size() - 2));
    return file.readAll().contains(TakenOverMark);
}

void markAsTakenOver(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(QByteArrayLiteral("\n") + TakenOverMark) < 0)
        throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(path));
}

// The commands moved, a line each: their number then and now.
QString movedLines(const QList<MovedCommand>& moved)
{
    QStringList lines;
    for (const MovedCommand& m : moved) {
        lines << (m.before == m.now ? QStringLiteral("- η εντολή %1, με τον ίδιο αριθμό").arg(m.before)
                                    : QStringLiteral("- η εντολή %1, με τον αριθμό %2").arg(m.before).arg(m.now));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString lockFile() { return AdministratorsUpgradeFile() + QStringLiteral(".lock"); }

} // namespace

QString AdministratorsUpgradeFile() { return AppHome::filePath(QStringLiteral("dbupd-local.xml")); }

QString CommandChecksum(const QString& sql)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(comparable(sql).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QList<AdministratorsCommand> AdministratorsUpgrades(Engine engine)
{
    UpgradeFile file(AdministratorsUpgradeFile());
    if (!QFile::exists(file.path()))
        return {};
    const pugi::xml_node root = file.loadStrictly();
    QList<AdministratorsCommand> commands;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element)
            continue;
        if (!named(node, "command"))
            throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 έχει στη γραμμή %2 το στοιχείο <%3>: μέσα στο <commands> "
                                       "μπαίνουν μόνο στοιχεία <command>.")
                            .arg(file.path(), QString::number(file.lineOf(node)), QString::fromUtf8(node.name())));
        commands.append(commandOf(file, node, engine));
        commands.last().line = file.lineOf(node);
    }
    std::stable_sort(commands.begin(), commands.end(), [](const AdministratorsCommand& a, const AdministratorsCommand& b) {
        return a.command.DBVersion < b.command.DBVersion;
    });
    return commands;
}

namespace {

// A number and the lines of its texts, a line each: "- αριθμός 5: γραμμές 3, 9".
QString changedNumberLines(const QList<ChangedNumber>& numbers)
{
    QStringList lines;
    for (const ChangedNumber& n : numbers) {
        QStringList at;
        for (const int line : n.lines)
            at << QString::number(line);
        lines << QStringLiteral("- αριθμός %1: %2 %3")
                     .arg(QString::number(n.number), at.size() == 1 ? QStringLiteral("γραμμή") : QStringLiteral("γραμμές"),
                          at.join(QStringLiteral(", ")));
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString TextChangedText(const QList<ChangedNumber>& numbers)
{
    return QStringLiteral("Εντολές του αρχείου αναβάθμισης %1 δεν εκτελούνται: ο αριθμός τους ανήκει σε εντολή που "
                          "εκτελέστηκε και το κείμενό της δεν υπάρχει πια στο αρχείο, και λογίζονται ως εκείνη, με το "
                          "κείμενο αλλαγμένο:\r\n%2\r\n"
                          "Αν κάποια είναι νέα εντολή (όπως όταν ένας αριθμός ξαναχρησιμοποιείται αφού διαγράφηκε η "
                          "εντολή του), γράψτε τη με νέο αριθμό, μετά τον τελευταίο σας, στο τέλος του αρχείου: τότε "
                          "εκτελείται.")
        .arg(AdministratorsUpgradeFile(), changedNumberLines(numbers));
}

QString AmbiguousNumbersText(const QList<ChangedNumber>& numbers, bool laterWait)
{
    return QStringLiteral("Εντολές του αρχείου αναβάθμισης %1 δεν εκτελούνται: ο αριθμός τους ανήκει σε εντολή που "
                          "εκτελέστηκε και το κείμενό της δεν υπάρχει πια στο αρχείο, και δεν φαίνεται ποια από αυτές "
                          "είναι εκείνη, με το κείμενο αλλαγμένο:\r\n%2\r\n"
                          "Αφήστε τον αριθμό μόνο στην εντολή που εκτελέστηκε (σε όσες εκτελέστηκαν), με το κείμενο "
                          "αλλαγμένο: λογίζεται ως εκτελεσμένη και δεν εκτελείται ξανά. Κάθε άλλη γράψτε τη με νέο "
                          "αριθμό, μετά τον τελευταίο σας, στο τέλος του αρχείου: τότε εκτελείται.%3")
        .arg(AdministratorsUpgradeFile(), changedNumberLines(numbers),
             laterWait ? QStringLiteral("\r\nΩς τότε δεν εκτελούνται ούτε οι εντολές σας με μεγαλύτερο αριθμό.") : QString());
}

QString OldHomeUpgradeFile::SetAsideFile() { return oldFile() + QStringLiteral(".old"); }

std::optional<QList<MovedCommand>> OldHomeUpgradeFile::takeOver(Engine engine)
{
    if (!QFile::exists(oldFile()))
        return std::nullopt;
    FileLock turn(lockFile());
    if (!QFile::exists(oldFile()))
        return std::nullopt; // another instance of the program took it over meanwhile

    UpgradeFile old(oldFile());
    old.load();
    const QList<TDbUpdateCommand> programs = ShippedDbUpdates(engine);
    const OldFileCommands found = administratorsOf(old, programs, engine);
    // Copied first, the file set aside after: a take-over that stops between
    // the two is done again, finding its copies.
    QList<MovedCommand> moved;
    if (!found.theirs.isEmpty()) {
        UpgradeFile theirs(AdministratorsUpgradeFile());
        loadOrBegin(theirs);
        moved = copyToAdministratorsFile(theirs, old, found.theirs, found.programsUpTo, Copies::OfThisProgram, programs);
    }
    QFile::remove(SetAsideFile());
    if (!QFile::rename(oldFile(), SetAsideFile()))
        throw Error(QStringLiteral("Αδυναμία μετονομασίας του αρχείου %1").arg(oldFile()));
    markAsTakenOver(SetAsideFile());
    return moved;
}

std::optional<QList<MovedCommand>> OldHomeUpgradeFile::recoverFromTheFirstRelease(Engine engine)
{
    if (!QFile::exists(SetAsideFile()) || markedAsTakenOver(SetAsideFile()))
        return std::nullopt;
    FileLock turn(lockFile());
    if (markedAsTakenOver(SetAsideFile()))
        return std::nullopt; // another instance of the program did it meanwhile
    UpgradeFile theirs(AdministratorsUpgradeFile());
    loadOrBegin(theirs);
    std::optional<QList<MovedCommand>> recovered;
    const auto anyNumbered = [&] {
        for (pugi::xml_node command : theirs.commandsRoot().children()) {
            if (isCommand(command) && hasNumberBefore(command))
                return true;
        }
        return false;
    };
    // Numbers there: this program's take-over (before it marked the files it
    // set aside) or this recovery was here.
    if (!anyNumbered()) {
        UpgradeFile old(SetAsideFile());
        old.load();
        const QList<TDbUpdateCommand> programs = ShippedDbUpdates(engine);
        const OldFileCommands found = administratorsOf(old, programs, engine);
        if (!found.theirs.isEmpty())
            recovered = copyToAdministratorsFile(theirs, old, found.theirs, found.programsUpTo,
                                                 Copies::AlsoOfTheFirstRelease, programs);
    }
    markAsTakenOver(SetAsideFile());
    if (recovered && recovered->isEmpty())
        return std::nullopt;
    return recovered;
}

QString OldHomeUpgradeFile::MovedText(const QList<MovedCommand>& moved)
{
    return QStringLiteral("Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων μεταφέρθηκαν από το αρχείο dbupd.xml στο "
                          "αρχείο\r\n%1:\r\n%2\r\n"
                          "Εκεί προσθέτετε πλέον τις δικές σας εντολές: ο σταθμός εργασίας-διακομιστής εκτελεί την καθεμία "
                          "μία φορά, μετά τις εντολές του προγράμματος. Το dbupd.xml δεν διαβάζεται πια (φυλάχτηκε ως "
                          "dbupd.xml.old). Οι σταθμοί εργασίας-πελάτες δεν χρειάζονται πλέον αρχείο αναβάθμισης: "
                          "το dbupd.xml τους μπορεί να αφαιρεθεί.")
        .arg(AdministratorsUpgradeFile(), movedLines(moved));
}

QString OldHomeUpgradeFile::RecoveredText(const QList<MovedCommand>& recovered)
{
    return QStringLiteral("Εντολές αναβάθμισης της βάσης δεδομένων που είχατε προσθέσει στο παλιό αρχείο dbupd.xml με "
                          "αριθμό εντολής του προγράμματος είχαν παραλειφθεί κατά τη μεταφορά τους από την προηγούμενη "
                          "έκδοση. Προστέθηκαν τώρα από το dbupd.xml.old στο αρχείο\r\n%1:\r\n%2\r\n"
                          "Καθεμία εκτελείται μία φορά σε κάθε εταιρεία όπου δεν είχε εκτελεστεί. Σε εταιρεία που "
                          "αναβάθμισε η προηγούμενη έκδοση, όπου δεν φαίνεται αν είχε εκτελεστεί, λογίζεται ως "
                          "εκτελεσμένη: αν εκεί δεν είχε εκτελεστεί, προσθέστε τη ξανά με νέο αριθμό.")
        .arg(AdministratorsUpgradeFile(), movedLines(recovered));
}

} // namespace qv
