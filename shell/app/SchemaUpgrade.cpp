#include "shell/app/SchemaUpgrade.h"

#include "shell/app/AdministratorsUpgrades.h"
#include "shell/app/SchemaRecord.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <utility>

namespace qv {

namespace {

// The last version that ran no upgrade: 1.3.0.500, or 130500 written without dots.
const QList<int> LastVersionWithoutUpgrades{1, 3, 0, 500};
constexpr int LastDotlessVersionWithoutUpgrades = 130500;
const QString ShippedFile = QStringLiteral(":/schema/dbupd.xml");

QMutex g_shippedMutex;
QByteArray g_shippedOverride;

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

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TSchemaUpgrade::NoUpgradeFile);
    return file.readAll();
}

// The numbers of the commands up to a number.
QList<int> numbersUpTo(const QList<TDbUpdateCommand>& commands, int last)
{
    QList<int> numbers;
    for (const TDbUpdateCommand& c : commands) {
        if (c.DBVersion <= last && (numbers.isEmpty() || numbers.last() != c.DBVersion))
            numbers << c.DBVersion;
    }
    return numbers;
}

// Runs the commands of one origin that are due, in order, each in one
// transaction with its record; false when one failed (shown, the rest not
// run). A command is due when the record lacks its number or, for the
// program's, when its number is above the version the database had. Several
// commands of one number all run, and the number is recorded with the last.
bool runCommands(Database& db, CommandOrigin origin, const QList<TDbUpdateCommand>& commands,
                 std::optional<int> above)
{
    SchemaRecord record(db);
    const QSet<int> applied = record.applied(origin);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const TDbUpdateCommand& command = commands[i];
        if (applied.contains(command.DBVersion) && !(above && command.DBVersion > *above))
            continue;
        const bool lastOfItsNumber = i + 1 == commands.size() || commands[i + 1].DBVersion != command.DBVersion;
        try {
            DatabaseSchema::runScript(db, command.SQLCmd, {}, [&] {
                if (lastOfItsNumber)
                    record.record(origin, command.DBVersion);
                record.keepVersion();
            });
        } catch (const std::exception& e) {
            UserPrompt::current().error(errorText(e));
            return false;
        }
    }
    return true;
}

} // namespace

TDbUpdateCommand DbUpdateCommandOf(const pugi::xml_node& command, Engine engine)
{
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
    return {number, trimmedText(sql)};
}

QList<TDbUpdateCommand> ParseDbUpdates(const QByteArray& bytes, Engine engine)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed)
        throw Error(QStringLiteral("Το αρχείο αναβάθμισης δεν είναι έγκυρο: %1").arg(QString::fromUtf8(parsed.description())));

    QList<TDbUpdateCommand> commands;
    for (pugi::xml_node command : doc.document_element().children()) {
        if (command.type() == pugi::node_element && sameName(command, "command"))
            commands.append(DbUpdateCommandOf(command, engine));
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const TDbUpdateCommand& a, const TDbUpdateCommand& b) { return a.DBVersion < b.DBVersion; });
    return commands;
}

QList<TDbUpdateCommand> ReadDbUpdateFile(const QString& path, Engine engine) { return ParseDbUpdates(readAll(path), engine); }

QList<TDbUpdateCommand> ShippedDbUpdates(Engine engine)
{
    {
        QMutexLocker lock(&g_shippedMutex);
        if (!g_shippedOverride.isEmpty())
            return ParseDbUpdates(g_shippedOverride, engine);
    }
    return ParseDbUpdates(readAll(ShippedFile), engine);
}

int ProgramSchemaVersion()
{
    {
        QMutexLocker lock(&g_shippedMutex);
        if (!g_shippedOverride.isEmpty())
            return highestCommand(ParseDbUpdates(g_shippedOverride, Engine::SQLite));
    }
    // Both engines' commands carry the same numbers.
    static const int version = highestCommand(ShippedDbUpdates(Engine::SQLite));
    return version;
}

ScopedShippedUpgrades::ScopedShippedUpgrades(QByteArray file)
{
    QMutexLocker lock(&g_shippedMutex);
    m_before = std::exchange(g_shippedOverride, std::move(file));
}

ScopedShippedUpgrades::~ScopedShippedUpgrades()
{
    QMutexLocker lock(&g_shippedMutex);
    g_shippedOverride = m_before;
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
    SchemaRecord record(m_db);
    return record.exists() && record.highest(CommandOrigin::Program) > ProgramSchemaVersion();
}

void TSchemaUpgrade::ApplyDbUpdates(int clientRole)
{
    if (clientRole != 0)
        return;
    if (!VersionRunsUpgrades(InstalledVersion()))
        return;
    if (!m_db.tableExists(QStringLiteral("DBVersion")))
        throw Error(OlderDatabase);
    upgrade();
}

bool TSchemaUpgrade::upgrade()
{
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(m_db.engine());
    if (shipped.isEmpty())
        throw Error(NoCommands);
    if (std::optional<OldHomeUpgradeFile> old = OldHomeUpgradeFile::find()) {
        // The administrator's commands are in their file before anything
        // records them, and the old file goes only once both are done: a
        // start that ends on the way takes it over again, finding what it
        // already copied.
        const QList<MovedCommand> moved = old->moveAdministratorsCommands();
        SchemaRecord record(m_db);
        if (!record.exists()) {
            // What ran under the old rule: the program's commands as far as
            // DBVersion can be trusted, the administrator's up to DBVersion.
            const int version = currentVersion();
            QList<int> administrators;
            for (const MovedCommand& m : moved) {
                if (m.before <= version)
                    administrators << m.now;
            }
            record.create(numbersUpTo(shipped, std::min(version, old->programsUpTo())), administrators);
        }
        old->setAside();
        if (!moved.isEmpty())
            UserPrompt::current().inform(OldHomeUpgradeFile::Moved.arg(AdministratorsUpgradeFile()));
    }
    return applyCommands(shipped) && applyAdministratorsCommands();
}

bool TSchemaUpgrade::applyCommands(const QList<TDbUpdateCommand>& commands)
{
    SchemaRecord record(m_db);
    const int version = currentVersion();
    if (!record.exists())
        record.create(numbersUpTo(commands, version), {});
    return runCommands(m_db, CommandOrigin::Program, commands, version);
}

bool TSchemaUpgrade::applyAdministratorsCommands()
{
    return runCommands(m_db, CommandOrigin::Administrator, AdministratorsUpgrades(m_db.engine()), std::nullopt);
}

} // namespace qv
