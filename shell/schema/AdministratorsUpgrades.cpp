/*
 * Turns the administrator's XML file of upgrade commands into a sorted list for one engine.
 * AdministratorsUpgrades loads the file and walks the root's children; commandOf reads one
 * element, and picks strictScript or the lenient DbUpdateScriptOf by whether the command carries
 * its old number. The script found then yields the checksum the record knows the command by. The
 * first fault raises an Error, so a caller gets the whole list or nothing.
 */
#include "shell/schema/AdministratorsUpgrades.h"

#include "shell/schema/UpgradeFile.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace qv {

namespace {

// An absent attribute gives nullopt, while one that is present must hold an integer once trimmed:
// " 12 " gives 12, but "12a" or an empty value raises the error.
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
        if (name != QLatin1String(NumberBeforeAttribute) && name != QLatin1String(ProgramsBeforeAttribute))
            throw file.commandError(number, QStringLiteral("έχει το χαρακτηριστικό %1, που δεν αναγνωρίζεται.").arg(name));
    }
    int versions = 0;
    QHash<QString, pugi::xml_node> sqlFor; // by engine name, "" for the plain one
    for (pugi::xml_node child : command.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (ElementNamed(child, "dbversion")) {
            if (++versions > 1)
                throw file.commandError(number, QStringLiteral("έχει δεύτερο <dbversion>."));
        } else if (ElementNamed(child, "sql")) {
            // A missing engine attribute reads as empty text and so becomes the plain script's
            // key. Trimming and lower case come first, so " SQLite " and "sqlite" are one key and
            // count as a duplicate below.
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
    // The engine's own script wins over the plain one, even when its element is empty. With
    // neither, the node is null and its text reads as empty, which commandOf turns into the error
    // about missing SQL.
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
    read.numberBefore = integerAttribute(file, command, number, NumberBeforeAttribute);
    read.programsBefore = integerAttribute(file, command, number, ProgramsBeforeAttribute).value_or(0);
    const QString script = read.numberBefore ? DbUpdateScriptOf(command, engine).value_or(QString())
                                             : strictScript(file, command, number, engine);
    if (script.isEmpty())
        throw file.commandError(number,
                                QStringLiteral("δεν έχει SQL για %1 (<sql> ή <sql engine=\"%1\">).").arg(engineName(engine)));
    read.command = {number, script};
    // Covers the script chosen for this engine alone: a change to the other engine's script leaves
    // the checksum as it was.
    read.checksum = CommandChecksum(script);
    return read;
}

} // namespace

QString AdministratorsUpgradeFile() { return AppHome::filePath(QStringLiteral("dbupd-local.xml")); }

QString CommandChecksum(const QString& sql)
{
    // The record finds a command by this text, so a change in the hash or in the form
    // ComparableScript gives would make commands already run look new.
    return QString::fromLatin1(
        QCryptographicHash::hash(ComparableScript(sql).toUtf8(), QCryptographicHash::Sha256).toHex());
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
        if (!ElementNamed(node, "command"))
            throw Error(QStringLiteral("Το αρχείο αναβάθμισης %1 έχει στη γραμμή %2 το στοιχείο <%3>: μέσα στο <commands> "
                                       "μπαίνουν μόνο στοιχεία <command>.")
                            .arg(file.path(), QString::number(file.lineOf(node)), QString::fromUtf8(node.name())));
        commands.append(commandOf(file, node, engine));
        // commandOf leaves the line at 0, so it is filled in here.
        commands.last().line = file.lineOf(node);
    }
    // Stable, since equal numbers must keep their order in the file: 5, 3, 5 come out as 3, the
    // first 5, then the second.
    std::stable_sort(commands.begin(), commands.end(), [](const AdministratorsCommand& a, const AdministratorsCommand& b) {
        return a.command.DBVersion < b.command.DBVersion;
    });
    return commands;
}

} // namespace qv
