/*
 * Brings the company's database to the schema this program carries, then runs the administrator's
 * own commands. An upgrade file is parsed into a list sorted by number, the record of applied
 * commands is completed with what ran before it was kept, and the commands still due run one
 * transaction at a time. The order matters: the record is completed before anything is judged due,
 * and the administrator's commands start only once the program's have succeeded. The shipped
 * commands can be replaced by a text held in a global under a mutex, which every reader of them
 * consults first. The workstation's version and role decide only whether ApplyDbUpdates starts at
 * all; upgrade and applyCommands do not ask.
 */
#include "shell/app/SchemaUpgrade.h"

#include "shell/app/AdministratorsUpgrades.h"
#include "shell/app/FirstReleaseRecord.h"
#include "shell/app/SchemaRecord.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <utility>

namespace qv {

namespace {

// The last version that ran no upgrade: 1.3.0.500, or 130500 written without dots.
const QList<int> LastVersionWithoutUpgrades{1, 3, 0, 500};
constexpr int LastDotlessVersionWithoutUpgrades = 130500;
const QString ShippedFile = QStringLiteral(":/schema/dbupd.xml");

// Guards g_shippedOverride. An empty override means the shipped file is read.
QMutex g_shippedMutex;
QByteArray g_shippedOverride;

QString trimmedText(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()).trimmed(); }

bool sameName(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Starts from 0, so an empty list answers 0 rather than failing.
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

// A command to run when due: its entry in the record and its script.
struct DueCommand {
    CommandKey key;
    QString sql;
};

// The program's commands with their place among those of their number.
QList<DueCommand> keyed(const QList<TDbUpdateCommand>& commands)
{
    QList<DueCommand> keyedCommands;
    for (const TDbUpdateCommand& c : commands) {
        // Looks only at the entry just before, so the list must come sorted by number: 68, 70, 70,
        // 71 become (68,0), (70,0), (70,1), (71,0). With equal numbers apart, two commands would
        // share a key and one record row would stand for both.
        const bool again = !keyedCommands.isEmpty() && keyedCommands.last().key.number == c.DBVersion;
        keyedCommands.append({{c.DBVersion, again ? keyedCommands.last().key.part + 1 : 0}, c.SQLCmd});
    }
    return keyedCommands;
}

// The program's commands that a program before the record ran on a database
// it left at this DBVersion (LastProgramsCommandRunBefore).
QList<CommandKey> programsRunBefore(const QList<TDbUpdateCommand>& programs,
                                    const QList<AdministratorsCommand>& administrators, int version)
{
    const int upTo = LastProgramsCommandRunBefore(administrators, version);
    QList<CommandKey> keys;
    for (const DueCommand& c : keyed(programs)) {
        if (c.key.number <= upTo)
            keys << c.key;
    }
    return keys;
}

// Runs the commands of one origin that are due, in order, each in one
// transaction with its record; false when one failed (shown, the rest not
// run). A command is due when the record lacked it at the start or, for the
// program's, when its number is above the version the database had. Its
// transaction first takes the upgrade's lock and reads its entry again: when
// it changed meanwhile, another server workstation starting at once ran it.
// The entry is written after the command's statements, which may ask the
// record whether the command ran before (a conversion of rows the program
// goes on writing converts only then).
bool runCommands(Database& db, CommandOrigin origin, const QList<DueCommand>& commands,
                 const QHash<CommandKey, QVariant>& atStart, std::optional<int> above,
                 const std::function<QString(const DueCommand&, const std::exception&)>& failure)
{
    SchemaRecord record(db);
    for (const DueCommand& command : commands) {
        // Two levels of absence are kept apart: an empty optional means no row, while a row whose
        // AppliedAt is NULL is an optional holding a null value. Flattening them would make
        // commands recorded as run before the record look missing.
        const auto entry = atStart.constFind(command.key);
        const std::optional<QVariant> before =
            entry == atStart.constEnd() ? std::nullopt : std::optional<QVariant>(*entry);
        // With above at 70, a recorded 69 is skipped, a missing 69 runs, and 71 runs even if
        // recorded. Without above, a recorded command is always skipped.
        if (before && !(above && command.key.number > *above))
            continue;
        try {
            RunWhenUnlocked(db, [&] {
                Transaction tx(db);
                // Leaves the lambda only: this command's statements are not run here, and the loop
                // goes on to the next one.
                if (record.lockEntry(origin, command.key) != before)
                    return;
                DatabaseSchema::runStatements(db, command.sql);
                record.record(origin, command.key);
                // Comes after the command's row is written, because DBVersion is worked out from
                // the rows recorded; it also settles the number whatever the script itself did to
                // DBVersion.
                record.keepVersion();
                tx.commit();
            });
        } catch (const std::exception& e) {
            // Commands that already committed stay applied and recorded, so the next upgrade
            // resumes from the one that failed.
            UserPrompt::current().error(failure(command, e));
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
            // A missing attribute reads as empty text, so an sql without an engine is the plain
            // one. One for another engine is ignored, and among several that match the last wins.
            const QString forEngine = QString::fromUtf8(child.attribute("engine").value());
            if (forEngine.isEmpty())
                plainSql = child;
            else if (engineFromName(forEngine) == engine)
                engineSql = child;
        }
    }
    // The test below is for the elements, not their text: an empty sql element is accepted and
    // gives an empty script.
    const pugi::xml_node sql = engineSql ? engineSql : plainSql;
    if (!version || !sql)
        throw Error(QStringLiteral("Λείπει ο αριθμός ή το SQL μιας εντολής του αρχείου αναβάθμισης."));
    bool ok = false;
    // The text is trimmed first, so a number on a line of its own still parses; an empty element
    // fails here like any other text that is not an integer.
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
    // Must be stable: commands of one number run in file order, and their place in that order is
    // the part of their key in the record. A changed order would match rows to the wrong scripts.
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
        // The lock is released at the end of this block, before ShippedDbUpdates takes the same
        // mutex; holding it across that call would deadlock, as a QMutex is not recursive. The
        // override's number is worked out on each call, since only the shipped file's can be kept
        // in the static.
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
    // Keeps the text that was in force, so scopes can nest, provided they end in the reverse order
    // of their making.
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
    // At most nine digits, so toInt cannot overflow: 999999999 still fits an int. An empty part,
    // as in "1..3", does not match and is refused.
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
    // The table's existence is asked first, so the record is not queried on a database that has
    // none.
    SchemaRecord record(m_db);
    return record.exists() && record.highestOfProgram() > ProgramSchemaVersion();
}

void TSchemaUpgrade::ApplyDbUpdates(int clientRole)
{
    // The role is tested before the version because InstalledVersion may write the setting; a
    // client leaves here without touching it.
    if (clientRole != 0)
        return;
    if (!VersionRunsUpgrades(InstalledVersion()))
        return;
    if (!m_db.tableExists(QStringLiteral("DBVersion")))
        throw Error(OlderDatabase);
    upgrade();
}

QString TSchemaUpgrade::AdministratorsCommandFailed(int number, const QString& why)
{
    // All three values go in with one arg call, so a percent sign and digit inside the path or the
    // reason is not taken for a placeholder.
    return QStringLiteral("Η εντολή %1 του αρχείου αναβάθμισης %2 απέτυχε:\r\n%3")
        .arg(QString::number(number), AdministratorsUpgradeFile(), why);
}

bool TSchemaUpgrade::upgrade()
{
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(m_db.engine());
    if (shipped.isEmpty())
        throw Error(NoCommands);
    // What the home's files hold never keeps the program's commands from
    // running: a file that cannot be read is told once they ran.
    QStringList unread;
    try {
        const std::optional<QList<MovedCommand>> moved = OldHomeUpgradeFile::takeOver(m_db.engine());
        if (moved && !moved->isEmpty())
            UserPrompt::current().inform(OldHomeUpgradeFile::MovedText(*moved));
    } catch (const Error& e) {
        unread << e.message();
    }
    // Where the record is not in its present form (none yet, or the first
    // release's), the first release may have taken the old file over.
    const SchemaRecord::Contents before = SchemaRecord(m_db).read();
    if (!before.exists || before.firstRelease) {
        try {
            const std::optional<QList<MovedCommand>> recovered =
                OldHomeUpgradeFile::recoverFromTheFirstRelease(m_db.engine());
            if (recovered && !recovered->isEmpty())
                UserPrompt::current().inform(OldHomeUpgradeFile::RecoveredText(*recovered));
        } catch (const Error& e) {
            unread << e.message();
        }
    }
    // Stays empty when the file cannot be read, which is different from a file with no commands:
    // runDue then gets a null pointer and leaves the administrator's commands alone.
    std::optional<QList<AdministratorsCommand>> administrators;
    try {
        administrators = AdministratorsUpgrades(m_db.engine());
    } catch (const Error& e) {
        unread << e.message();
    }
    const SchemaRecord::Contents record =
        recordWhatRanBefore(before, shipped, administrators.value_or(QList<AdministratorsCommand>()));
    const bool ran = runDue(record, shipped, administrators ? &*administrators : nullptr);
    // The steps above can fail on the same file with the same message, which is then told once.
    unread.removeDuplicates();
    if (!unread.isEmpty())
        throw Error(unread.join(QStringLiteral("\r\n")));
    return ran;
}

bool TSchemaUpgrade::applyCommands(const QList<TDbUpdateCommand>& commands)
{
    // No administrator's commands are passed, so none are recorded or run here.
    return runDue(recordWhatRanBefore(SchemaRecord(m_db).read(), commands, {}), commands, nullptr);
}

SchemaRecord::Contents TSchemaUpgrade::recordWhatRanBefore(SchemaRecord::Contents contents,
                                                           const QList<TDbUpdateCommand>& programs,
                                                           const QList<AdministratorsCommand>& administrators)
{
    SchemaRecord record(m_db);
    // The contents passed in describe the old form, so they are read again after the conversion;
    // everything below relies on the new ones.
    if (contents.firstRelease) {
        FirstReleaseRecord(m_db).bringToPresentForm(programs, administrators);
        contents = record.read();
    }
    int olderProgramsKnew = 0;
    for (const AdministratorsCommand& a : administrators)
        olderProgramsKnew = std::max(olderProgramsKnew, a.numberBefore.value_or(0));
    // Dereferences versionBefore, so it may be called only once that is known; the condition below
    // tests it first.
    const auto unrecordedRunBefore = [&](const AdministratorsCommand& a) {
        return a.ranBefore(*contents.versionBefore) && !contents.administrator.contains(a.key());
    };
    const bool theirsToRecord = contents.versionBefore
                                && std::any_of(administrators.begin(), administrators.end(), unrecordedRunBefore);
    // The usual start ends here, without a lock or a write. A file number of 72 against a recorded
    // 70 is enough to go on.
    if (contents.versionBefore && !theirsToRecord && olderProgramsKnew <= contents.olderProgramsKnew)
        return contents;
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        record.lock();
        // What was read above was read outside the lock, so another workstation may have made the
        // record since; the answer is then the version that one stored.
        const int before = contents.versionBefore ? *contents.versionBefore : record.makeWithVersionBefore();
        if (!contents.versionBefore)
            record.ranBefore(CommandOrigin::Program, programsRunBefore(programs, administrators, before));
        QList<CommandKey> theirs;
        for (const AdministratorsCommand& a : administrators) {
            if (a.ranBefore(before))
                theirs << a.key();
        }
        record.ranBefore(CommandOrigin::Administrator, theirs);
        if (olderProgramsKnew > 0)
            record.olderProgramsKnew(olderProgramsKnew);
        // Last, because it depends on both the program's rows and the older programs' number just
        // written: with commands recorded to 72 and an older number of 75, DBVersion must end past
        // 75.
        record.keepVersion();
        tx.commit();
    });
    return record.read();
}

bool TSchemaUpgrade::runDue(const SchemaRecord::Contents& contents, const QList<TDbUpdateCommand>& programs,
                            const QList<AdministratorsCommand>* administrators)
{
    // The version is read once, after the record is completed, and stays the threshold for the
    // whole run although each command may move DBVersion.
    const bool programsRan =
        runCommands(m_db, CommandOrigin::Program, keyed(programs), contents.program, currentVersion(),
                    [](const DueCommand&, const std::exception& e) { return errorText(e); });
    if (!programsRan || !administrators)
        return programsRan;
    QList<DueCommand> theirs;
    for (const AdministratorsCommand& a : *administrators)
        theirs.append({a.key(), a.command.SQLCmd});
    // No version is given, so the record alone decides: an administrator's command 12 missing from
    // it runs even when DBVersion is 70.
    return runCommands(m_db, CommandOrigin::Administrator, theirs, contents.administrator, std::nullopt,
                       [](const DueCommand& c, const std::exception& e) {
                           return AdministratorsCommandFailed(c.key.number, errorText(e));
                       });
}

} // namespace qv
