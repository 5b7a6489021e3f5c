/*
 * Separates the administrators' own upgrade commands from the program's in an old dbupd.xml and
 * moves them to dbupd-local.xml, where AdministratorsUpgrades reads them. find loads the old file
 * and keeps the commands whose numbers the program does not ship; moveAdministratorsCommands
 * merges these into the local file and reports old and new numbers; setAside renames the old file.
 * Move before setting aside: a failed write then throws while the old file is still in its place.
 */
#include "shell/app/AdministratorsUpgrades.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

namespace qv {

namespace {

// A command may read differently per engine, so comparisons go through both. find uses int(engine)
// as an index into an array of two, so these values must be 0 and 1.
constexpr Engine Engines[] = {Engine::SQLite, Engine::PostgreSQL};

QString oldFile() { return AppHome::filePath(QStringLiteral("dbupd.xml")); }

// A command's script as far as telling two apart goes: blanks and line ends
// as they may have been rewritten.
QString comparable(const QString& sql) { return sql.simplified(); }

// Loads an upgrade file; raises qv::Error naming it when it cannot be read.
void load(pugi::xml_document& doc, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TSchemaUpgrade::NoUpgradeFile + QStringLiteral("\r\n") + path);
    const QByteArray bytes = file.readAll();
    // pugixml drops comments by default. They are kept here because the local file is loaded,
    // extended and saved again, and would otherwise lose its notes.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_comments);
    if (!parsed)
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 δεν είναι έγκυρο: %2")
                        .arg(path, QString::fromUtf8(parsed.description())));
}

// The type test passes over comments, which load keeps as nodes among the commands. Case in the
// tag name does not matter.
bool isCommand(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element
           && QString::fromUtf8(node.name()).compare(QLatin1String("command"), Qt::CaseInsensitive) == 0;
}

// Whether two commands run the same on both engines.
bool sameCommand(const pugi::xml_node& a, const pugi::xml_node& b)
{
    // One difference is enough: commands with equal SQLite scripts but different PostgreSQL ones
    // count as two.
    for (const Engine engine : Engines) {
        const TDbUpdateCommand ca = DbUpdateCommandOf(a, engine);
        const TDbUpdateCommand cb = DbUpdateCommandOf(b, engine);
        if (ca.DBVersion != cb.DBVersion || comparable(ca.SQLCmd) != comparable(cb.SQLCmd))
            return false;
    }
    return true;
}

// The node is a handle, so changing it through this copy changes the document it belongs to.
void renumber(pugi::xml_node command, int number)
{
    for (pugi::xml_node child : command.children()) {
        if (QString::fromUtf8(child.name()).compare(QLatin1String("dbversion"), Qt::CaseInsensitive) == 0)
            child.text().set(number);
    }
}

const char* const NewFileComment =
    "\n  Οι δικές σας εντολές αναβάθμισης της βάσης δεδομένων, στη μορφή του dbupd.xml:\n"
    "  <command><dbversion>αριθμός</dbversion><sql>εντολές, χωρισμένες με γραμμές GO</sql></command>.\n"
    "  Ο σταθμός εργασίας-διακομιστής εκτελεί κάθε εντολή μία φορά, μετά τις εντολές του\n"
    "  προγράμματος, κατά αύξουσα σειρά αριθμού. Οι αριθμοί είναι δικοί σας: δεν συγκρίνονται\n"
    "  με το DBVersion ούτε με τις εντολές του προγράμματος.\n";

} // namespace

QString AdministratorsUpgradeFile() { return AppHome::filePath(QStringLiteral("dbupd-local.xml")); }

// A missing file is normal and gives an empty list.
QList<TDbUpdateCommand> AdministratorsUpgrades(Engine engine)
{
    const QString path = AdministratorsUpgradeFile();
    if (!QFile::exists(path))
        return {};
    return ReadDbUpdateFile(path, engine);
}

OldHomeUpgradeFile::OldHomeUpgradeFile() : m_administrators(std::make_unique<pugi::xml_document>()) {}
// Defaulted here, where pugixml.hpp is included, because destroying the owned document needs its
// complete type. A moved-from object no longer owns a document and must not be used to move
// commands.
OldHomeUpgradeFile::~OldHomeUpgradeFile() = default;
OldHomeUpgradeFile::OldHomeUpgradeFile(OldHomeUpgradeFile&&) noexcept = default;

QString OldHomeUpgradeFile::SetAsideFile() { return oldFile() + QStringLiteral(".old"); }

// Returns nothing when there is no old file; one that cannot be read or parsed raises an error.
std::optional<OldHomeUpgradeFile> OldHomeUpgradeFile::find()
{
    if (!QFile::exists(oldFile()))
        return std::nullopt;
    pugi::xml_document doc;
    load(doc, oldFile());

    // Shipped scripts by command number, one table per engine.
    QHash<int, QString> shipped[2];
    for (const Engine engine : Engines) {
        for (const TDbUpdateCommand& c : ShippedDbUpdates(engine))
            shipped[int(engine)].insert(c.DBVersion, comparable(c.SQLCmd));
    }
    OldHomeUpgradeFile file;
    pugi::xml_node kept = file.m_administrators->append_child("commands");
    for (pugi::xml_node command : doc.document_element().children()) {
        if (!isCommand(command))
            continue;
        // Example: the program ships 10 and 11, and the file holds 10 unchanged, 11 reworded and
        // 900. Then 900 is kept as the administrators', m_programsUpTo becomes 10, and 11 counts
        // for neither.
        bool ours = true;
        bool asShipped = true;
        int number = 0;
        for (const Engine engine : Engines) {
            const TDbUpdateCommand c = DbUpdateCommandOf(command, engine);
            number = c.DBVersion;
            const auto it = shipped[int(engine)].constFind(c.DBVersion);
            // A number is the program's if it ships for both engines. This must be settled before
            // the next line, which reads *it and relies on ours to rule out the end iterator.
            ours = ours && it != shipped[int(engine)].constEnd();
            asShipped = asShipped && ours && *it == comparable(c.SQLCmd);
        }
        // A number the program ships is the program's: the file's own text of
        // it may be an earlier wording of the same command.
        if (!ours)
            kept.append_copy(command);
        else if (asShipped)
            file.m_programsUpTo = std::max(file.m_programsUpTo, number);
    }
    return file;
}

QList<MovedCommand> OldHomeUpgradeFile::moveAdministratorsCommands()
{
    const pugi::xml_node moving = m_administrators->document_element();
    // With nothing to move, the local file is neither created nor touched.
    if (!moving.first_child())
        return {};
    const QString target = AdministratorsUpgradeFile();
    pugi::xml_document doc;
    if (QFile::exists(target)) {
        load(doc, target);
    } else {
        pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        doc.append_child(pugi::node_comment).set_value(NewFileComment);
        doc.append_child("commands");
    }
    pugi::xml_node commands = doc.document_element();
    // Numbers already taken in the local file, with last as the highest of them, or 0 if there are
    // none.
    QHash<int, pugi::xml_node> there;
    int last = 0;
    for (pugi::xml_node command : commands.children()) {
        if (!isCommand(command))
            continue;
        const int number = DbUpdateCommandOf(command, Engine::SQLite).DBVersion;
        there.insert(number, command);
        last = std::max(last, number);
    }

    QList<MovedCommand> moved;
    bool changed = false;
    // Example: the local file holds 5, with another script, and 8; 5 and 6 are to move. 5 is
    // taken, so it becomes 9; 6 is free and stays 6. The result is {5, 9}, {6, 6}.
    for (pugi::xml_node command : moving.children()) {
        const int number = DbUpdateCommandOf(command, Engine::SQLite).DBVersion;
        const auto found = there.constFind(number);
        // The same command under the same number is already there, so it is reported as moved
        // without a second copy.
        if (found != there.constEnd() && sameCommand(*found, command)) {
            moved.append({number, number});
            continue;
        }
        pugi::xml_node copy = commands.append_copy(command);
        const int now = found == there.constEnd() ? number : last + 1;
        if (now != number)
            renumber(copy, now);
        // Recording the copy makes a later command with the same number see it as taken. found is
        // read before this point, since an insert can invalidate the iterator.
        there.insert(now, copy);
        last = std::max(last, now);
        moved.append({number, now});
        changed = true;
    }
    // The file is written once, after the whole merge, and left alone if all commands were already
    // there.
    if (changed) {
        std::ostringstream text;
        doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
        if (!WritePrivateFile(target, QByteArray::fromStdString(text.str())))
            throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(target));
    }
    return moved;
}

void OldHomeUpgradeFile::setAside()
{
    // QFile::rename does not overwrite, so an earlier set-aside file has to go first; its contents
    // are lost.
    QFile::remove(SetAsideFile());
    if (!QFile::rename(oldFile(), SetAsideFile()))
        throw Error(QStringLiteral("Αδυναμία μετονομασίας του αρχείου %1").arg(oldFile()));
}

} // namespace qv
