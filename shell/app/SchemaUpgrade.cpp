#include "shell/app/SchemaUpgrade.h"

#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <pugixml.hpp>

namespace qv {

namespace {

// The last version that ran no upgrade: 1.3.0.500, or 130500 written without dots.
const QList<int> LastVersionWithoutUpgrades{1, 3, 0, 500};
constexpr int LastDotlessVersionWithoutUpgrades = 130500;
const QString ShippedFile = QStringLiteral(":/schema/dbupd.xml");

QString trimmedText(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()).trimmed(); }

bool sameName(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int highestCommand(const QList<TDbUpdateCommand>& commands)
{
    int highest = 0;
    for (const TDbUpdateCommand& c : commands)
        highest = std::max(highest, c.DBVersion);
    return highest;
}

QList<TDbUpdateCommand> parse(const QByteArray& bytes, Engine engine)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed)
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης δεν είναι έγκυρο: %1").arg(QString::fromUtf8(parsed.description())));

    QList<TDbUpdateCommand> commands;
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node command : root.children()) {
        if (command.type() != pugi::node_element || !sameName(command, "command"))
            continue;
        pugi::xml_node version;
        pugi::xml_node plainSql;
        pugi::xml_node engineSql;
        for (pugi::xml_node child : command.children()) {
            if (sameName(child, "dbversion")) {
                version = child;
            } else if (sameName(child, "sql")) {
                const QString forEngine = QString::fromUtf8(child.attribute("engine").value());
                if (forEngine.isEmpty())
                    plainSql = child;
                else if (engineFromName(forEngine) == engine)
                    engineSql = child;
            }
        }
        const pugi::xml_node sql = engineSql ? engineSql : plainSql;
        if (!version || !sql)
            throw Error(QStringLiteral("Λείπει ο αριθμός ή το SQL μιας εντολής του αρχείου αναβάθμισης."));
        bool ok = false;
        const int number = trimmedText(version).toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("Ο αριθμός '%1' του αρχείου αναβάθμισης δεν είναι ακέραιος.").arg(trimmedText(version)));
        commands.append({number, trimmedText(sql)});
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const TDbUpdateCommand& a, const TDbUpdateCommand& b) { return a.DBVersion < b.DBVersion; });
    return commands;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TSchemaUpgrade::NoUpgradeFile);
    return file.readAll();
}

} // namespace

QList<TDbUpdateCommand> ReadDbUpdateFile(const QString& path, Engine engine) { return parse(readAll(path), engine); }

QList<TDbUpdateCommand> ShippedDbUpdates(Engine engine) { return parse(readAll(ShippedFile), engine); }

int ProgramSchemaVersion()
{
    // Both engines' commands carry the same numbers.
    static const int version = highestCommand(ShippedDbUpdates(Engine::SQLite));
    return version;
}

QString InstallDbUpdateFile()
{
    const QString target = AppHome::filePath(QStringLiteral("dbupd.xml"));
    const QByteArray shipped = readAll(ShippedFile);
    // A copy that cannot be read is reported, not replaced: it may hold the
    // administrator's own commands.
    if (QFile::exists(target)
        && highestCommand(ReadDbUpdateFile(target, Engine::SQLite)) >= highestCommand(parse(shipped, Engine::SQLite)))
        return target;
    WritePrivateFile(target, shipped);
    return target;
}

int KnownSchemaVersion(Engine engine)
{
    const QString home = AppHome::filePath(QStringLiteral("dbupd.xml"));
    int inHome = 0;
    if (QFile::exists(home)) {
        try {
            inHome = highestCommand(ReadDbUpdateFile(home, engine));
        } catch (const std::exception&) {
            // The upgrade itself reports a file it cannot read.
        }
    }
    return std::max(ProgramSchemaVersion(), inHome);
}

QList<int> InstalledVersion()
{
    IniFile rgrw(SettingsFile::Workstation);
    QString text = rgrw.readString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), QString());
    if (text.isEmpty()) {
        text = GetFileVersionText();
        rgrw.write(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), text);
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    QList<int> parts;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        if (!digits.match(part).hasMatch())
            throw Error(QStringLiteral("Η έκδοση '%1' του σταθμού εργασίας δεν είναι αριθμός.").arg(text));
        parts << part.toInt();
    }
    return parts;
}

bool VersionRunsUpgrades(const QList<int>& version)
{
    if (version.size() == 1)
        return version.front() > LastDotlessVersionWithoutUpgrades;
    // Part by part, a missing part read as 0: 2.0.1.5 is above 1.3.0.500,
    // though its digits (2015) are not above 130500.
    for (qsizetype i = 0; i < std::max(version.size(), LastVersionWithoutUpgrades.size()); ++i) {
        const int mine = i < version.size() ? version[i] : 0;
        const int last = i < LastVersionWithoutUpgrades.size() ? LastVersionWithoutUpgrades[i] : 0;
        if (mine != last)
            return mine > last;
    }
    return false;
}

int TSchemaUpgrade::currentVersion()
{
    return m_db.scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt();
}

bool TSchemaUpgrade::newerThanProgram()
{
    return m_db.tableExists(QStringLiteral("DBVersion")) && currentVersion() > KnownSchemaVersion(m_db.engine());
}

void TSchemaUpgrade::ApplyDbUpdates(int clientRole)
{
    if (clientRole != 0)
        return;
    if (!VersionRunsUpgrades(InstalledVersion()))
        return;
    if (!m_db.tableExists(QStringLiteral("DBVersion")))
        throw Error(OlderDatabase);

    const QString file = InstallDbUpdateFile();
    if (!QFile::exists(file))
        throw Error(NoUpgradeFile);
    const QList<TDbUpdateCommand> commands = ReadDbUpdateFile(file, m_db.engine());
    if (commands.isEmpty())
        throw Error(NoCommands);
    applyCommands(commands);
}

bool TSchemaUpgrade::applyCommands(const QList<TDbUpdateCommand>& commands)
{
    const int version = currentVersion();
    for (const TDbUpdateCommand& command : commands) {
        if (command.DBVersion <= version)
            continue;
        try {
            DatabaseSchema::runScript(m_db, command.SQLCmd);
        } catch (const std::exception& e) {
            UserPrompt::current().error(errorText(e));
            return false;
        }
    }
    return true;
}

} // namespace qv
