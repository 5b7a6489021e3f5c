#include "shell/schema/SchemaUpgrade.h"

#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/db/LockWaits.h"
#include "shell/db/Transaction.h"
#include "shell/schema/AdministratorsUpgrades.h"
#include "shell/schema/FirstReleaseRecovery.h"
#include "shell/schema/OldHomeUpgradeFile.h"
#include "shell/schema/ProgramViews.h"
#include "shell/schema/RecordForms.h"
#include "shell/schema/SchemaCatalogue.h"
#include "shell/schema/SchemaCatalogueCommands.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/UpgradePlan.h"
#include "shell/schema/ViewWording.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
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

// Runs the planned commands of one origin, in order, each in one transaction
// with its record; false when one failed (told to failed, the rest not run).
// Its transaction first takes the upgrade's lock and reads its entry again:
// when it changed since the plan, another server workstation starting at once
// ran it. The entry is written after the command's statements, which may ask
// the record whether the command ran before (a conversion of rows the program
// goes on writing converts only then). The views' directives of the program's
// commands go to views; what of the administrator's objects they could not
// make again is added to lost once the command's transaction is committed.
bool runCommands(Database& db, CommandOrigin origin, const QList<PlannedCommand>& commands,
                 const std::function<void(const PlannedCommand&, const std::exception&)>& failed,
                 ProgramViews* views = nullptr, QList<DependentObject>* lost = nullptr)
{
    SchemaRecord record(db);
    for (const PlannedCommand& command : commands) {
        QList<DependentObject> notMade;
        try {
            RunWhenUnlocked(db, [&] {
                notMade.clear();
                Transaction tx(db);
                if (record.lockEntry(origin, command.key) != command.entry)
                    return;
                DatabaseSchema::runStatements(db, command.sql, [&](const QString& statement) {
                    return views && views->directive(statement, notMade);
                });
                record.record(origin, command.key);
                record.keepVersion();
                tx.commit();
            });
        } catch (const std::exception& e) {
            failed(command, e);
            return false;
        }
        if (lost)
            *lost += notMade;
    }
    return true;
}

} // namespace

int DbUpdateNumberOf(const pugi::xml_node& command)
{
    pugi::xml_node version;
    for (pugi::xml_node child : command.children()) {
        if (sameName(child, "dbversion"))
            version = child;
    }
    if (!version)
        throw Error(QStringLiteral("Λείπει ο αριθμός ή το SQL μιας εντολής του αρχείου αναβάθμισης."));
    bool ok = false;
    const int number = trimmedText(version).toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("Ο αριθμός '%1' του αρχείου αναβάθμισης δεν είναι ακέραιος.").arg(trimmedText(version)));
    return number;
}

std::optional<QString> DbUpdateScriptOf(const pugi::xml_node& command, Engine engine)
{
    pugi::xml_node plainSql;
    pugi::xml_node engineSql;
    for (pugi::xml_node child : command.children()) {
        if (!sameName(child, "sql"))
            continue;
        const QString forEngine = QString::fromUtf8(child.attribute("engine").value());
        if (forEngine.isEmpty())
            plainSql = child;
        else if (engineFromName(forEngine) == engine)
            engineSql = child;
    }
    const pugi::xml_node sql = engineSql ? engineSql : plainSql;
    if (!sql)
        return std::nullopt;
    return trimmedText(sql);
}

TDbUpdateCommand DbUpdateCommandOf(const pugi::xml_node& command, Engine engine)
{
    const std::optional<QString> script = DbUpdateScriptOf(command, engine);
    if (!script)
        throw Error(QStringLiteral("Λείπει ο αριθμός ή το SQL μιας εντολής του αρχείου αναβάθμισης."));
    return {DbUpdateNumberOf(command), *script};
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

bool ShippedSchemaCarried()
{
    QByteArray played;
    {
        QMutexLocker lock(&g_shippedMutex);
        played = g_shippedOverride;
    }
    if (played.isEmpty())
        return true;
    QSet<int> numbers;
    for (const TDbUpdateCommand& c : ParseDbUpdates(played, Engine::SQLite))
        numbers.insert(c.DBVersion);
    for (const TDbUpdateCommand& c : ParseDbUpdates(readAll(ShippedFile), Engine::SQLite)) {
        if (!numbers.contains(c.DBVersion))
            return false;
    }
    return true;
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
    return record.exists() && record.highestOfProgram() > ProgramSchemaVersion();
}

bool TSchemaUpgrade::ApplyDbUpdates(int clientRole)
{
    if (clientRole != 0)
        return true;
    if (!VersionRunsUpgrades(InstalledVersion()))
        return true;
    if (!m_db.tableExists(QStringLiteral("DBVersion")))
        throw Error(OlderDatabase);
    const UpgradeOutcome outcome = run();
    if (!outcome.programsRan) {
        QStringList told{outcome.failure, ProgramEnds};
        told += outcome.unread;
        UserPrompt::current().error(told.join(QStringLiteral("\r\n")));
        return false;
    }
    if (!outcome.unread.isEmpty())
        throw Error(outcome.unread.join(QStringLiteral("\r\n")));
    return true;
}

QString TSchemaUpgrade::AdministratorsCommandFailed(int number, const QString& why)
{
    return QStringLiteral("Η εντολή %1 του αρχείου αναβάθμισης %2 απέτυχε:\r\n%3")
        .arg(QString::number(number), AdministratorsUpgradeFile(), why);
}

UpgradeOutcome TSchemaUpgrade::run()
{
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(m_db.engine());
    if (shipped.isEmpty())
        throw Error(NoCommands);
    // What the home's files hold never keeps the program's commands from
    // running: a file that cannot be read is told once they ran.
    UpgradeOutcome outcome;
    try {
        const std::optional<QList<MovedCommand>> moved = OldHomeUpgradeFile::takeOver(m_db.engine());
        if (moved && !moved->isEmpty())
            UserPrompt::current().inform(OldHomeUpgradeFile::MovedText(*moved));
    } catch (const Error& e) {
        outcome.unread << e.message();
    }
    try {
        const std::optional<QList<MovedCommand>> recovered = FirstReleaseRecovery::recover(m_db.engine());
        if (recovered)
            UserPrompt::current().inform(FirstReleaseRecovery::RecoveredText(*recovered));
    } catch (const Error& e) {
        outcome.unread << e.message();
    }
    std::optional<QList<AdministratorsCommand>> administrators;
    try {
        administrators = AdministratorsUpgrades(m_db.engine());
    } catch (const Error& e) {
        outcome.unread << e.message();
    }
    const UpgradePlan plan = settle(shipped, administrators);
    runPrograms(plan.programs, outcome);
    if (outcome.programsRan) {
        outcome.administratorsRan =
            runCommands(m_db, CommandOrigin::Administrator, plan.administrators,
                        [](const PlannedCommand& c, const std::exception& e) {
                            UserPrompt::current().error(AdministratorsCommandFailed(c.key.number, errorText(e)));
                        });
        if (!plan.ambiguous.isEmpty()) {
            UserPrompt::current().error(AmbiguousNumbersText(plan.ambiguous, plan.waiting > 0));
            outcome.administratorsRan = false;
        }
    }
    outcome.unread.removeDuplicates();
    return outcome;
}

UpgradeHold::~UpgradeHold()
{
    if (!m_held)
        return;
    try {
        m_db.exec(m_db.dialect().letGoOfUpgrade()).finish();
    } catch (const std::exception&) {
        // The connection's end lets it go.
    }
}

void UpgradeHold::take()
{
    const QString hold = m_db.dialect().holdUpgrade();
    if (m_held || hold.isEmpty())
        return;
    RunWhenUnlocked(m_db, [&] { m_db.exec(hold).finish(); });
    m_held = true;
}

void TSchemaUpgrade::runPrograms(const QList<PlannedCommand>& commands, UpgradeOutcome& outcome)
{
    ProgramViews views(m_db);
    QList<DependentObject> lost;
    // Another server workstation's upgrade at the same time is waited for
    // whole: its commands, then its views and mending, which a read of the
    // catalogue beside them would see half done.
    UpgradeHold hold(m_db);
    if (!commands.isEmpty())
        hold.take();
    outcome.programsRan =
        runCommands(m_db, CommandOrigin::Program, commands,
                    [&](const PlannedCommand&, const std::exception& e) { outcome.failure = errorText(e); }, &views,
                    &lost);
    if (outcome.programsRan && ShippedSchemaCarried()) {
        try {
            converge(views, hold, !commands.isEmpty(), lost, outcome);
        } catch (const std::exception& e) {
            outcome.programsRan = false;
            outcome.failure = errorText(e);
        }
    }
    if (!lost.isEmpty()) {
        try {
            UserPrompt::current().inform(KeepAdministratorsObjects(m_db, lost));
        } catch (const Error& e) {
            UserPrompt::current().error(e.message());
        }
    }
}

namespace {

// The catalogue this program carries, as a fingerprint of the schema is
// kept with it: a later program's catalogue checks the schema again. Of the
// carried file's bytes, which a start with nothing to compare does not parse.
QString carriedKeyOf(Engine engine)
{
    QFile file(QStringLiteral(":/schema/") + SchemaCatalogue::fileName(engine));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Δεν βρέθηκε ο κατάλογος του σχήματος της βάσης: %1").arg(file.fileName()));
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

const QString& carriedKey(Engine engine)
{
    if (engine == Engine::PostgreSQL) {
        static const QString postgres = carriedKeyOf(Engine::PostgreSQL);
        return postgres;
    }
    static const QString sqlite = carriedKeyOf(Engine::SQLite);
    return sqlite;
}

// The schema's fingerprint as the record keeps it: of the schema as the
// engine keeps it and of the catalogue it is compared with.
QString schemaFingerprint(Database& db)
{
    const QString schema = db.scalar(db.dialect().schemaFingerprintQuery()).toString();
    return QString::fromLatin1(
        QCryptographicHash::hash((schema + QLatin1Char('\n') + carriedKey(db.engine())).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

QStringList viewsDiffering(const QList<CatalogueDifference>& differences)
{
    QStringList names;
    for (const CatalogueDifference& d : differences)
        if (d.kind == CatalogueDifference::Kind::MissingView || d.kind == CatalogueDifference::Kind::ViewDefinition)
            names << d.name;
    return names;
}

// A column that differs from the program's by its default alone (made
// without one by a later command that added it too, where the command that
// gives it one never ran): what a command's run again cannot change.
struct OtherDefault {
    QString table;
    QString column;
    QString value;
};

QList<OtherDefault> otherDefaults(const QList<CatalogueDifference>& differences, const SchemaCatalogue& expected,
                                  const SchemaCatalogue& actual)
{
    QList<OtherDefault> found;
    for (const CatalogueDifference& d : differences) {
        if (d.kind != CatalogueDifference::Kind::ColumnType)
            continue;
        const CatalogueColumn* want = expected.tables.value(d.table.toLower()).column(d.name);
        const CatalogueColumn* have = actual.tables.value(d.table.toLower()).column(d.name);
        if (want && have && want->type == have->type && want->notNull == have->notNull
            && want->primaryKey == have->primaryKey && want->defaultValue != have->defaultValue
            && !want->defaultValue.startsWith(QLatin1String("GENERATED")))
            found.append({expected.tables.value(d.table.toLower()).name, want->name, want->defaultValue});
    }
    return found;
}

} // namespace

void TSchemaUpgrade::converge(ProgramViews& views, UpgradeHold& hold, bool changed, QList<DependentObject>& lost,
                              UpgradeOutcome& outcome)
{
    const Engine engine = m_db.engine();
    // Nothing changed since the record found the schema whole: one cheap ask.
    if (!changed && !m_schemaWhole.isEmpty() && schemaFingerprint(m_db) == m_schemaWhole)
        return;
    const SchemaCatalogue& carried = SchemaCatalogue::carried(engine);
    SchemaCatalogue actual;
    // Found whole: kept with its fingerprint, for the starts after.
    const auto whole = [&] {
        RunWhenUnlocked(m_db, [&] {
            Transaction tx(m_db);
            SchemaRecord(m_db).schemaWhole(schemaFingerprint(m_db));
            tx.commit();
        });
    };
    QList<CatalogueDifference> differences;
    const auto readAgain = [&] {
        actual = SchemaCatalogue::read(m_db);
        differences = CompareCatalogues(ExpectedCatalogue(m_db, actual), actual);
    };
    bool read = false;
    try {
        readAgain();
        read = true;
    } catch (const DbError&) {
        // Read beside another server workstation's upgrade: again, after it.
    }
    if (read && differences.isEmpty() && !changed)
        return whole();
    // What differs may be another server workstation's upgrade half done:
    // read again once it ended.
    if (!hold.held()) {
        hold.take();
        readAgain();
        if (differences.isEmpty() && !changed)
            return whole();
    } else if (!read) {
        readAgain();
    }
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine);

    // What a command makes is made by running it again.
    QSet<int> numbers;
    for (const CatalogueDifference& d : differences) {
        if (const std::optional<int> command = CommandMaking(d, shipped, engine))
            numbers.insert(*command);
    }
    if (!numbers.isEmpty()) {
        const SchemaRecord::Contents record = SchemaRecord(m_db).read();
        QList<PlannedCommand> again;
        for (PlannedCommand& command : ProgramCommandsKeyed(shipped)) {
            if (!numbers.contains(command.key.number))
                continue;
            const auto entry = record.program.constFind(command.key);
            if (entry != record.program.constEnd())
                command.entry = *entry;
            again << command;
        }
        outcome.programsRan = runCommands(
            m_db, CommandOrigin::Program, again,
            [&](const PlannedCommand&, const std::exception& e) { outcome.failure = errorText(e); }, &views, &lost);
        if (!outcome.programsRan)
            return;
        readAgain();
    }

    // A column's default that no command's run gives it, set; the views at
    // their present definitions where they differ; on an engine that lets a
    // view stand over what it no longer reads, the others' asked.
    const QList<OtherDefault> defaults = otherDefaults(differences, carried, actual);
    const QStringList remake = viewsDiffering(differences);
    if (!defaults.isEmpty() || !remake.isEmpty() || changed || !numbers.isEmpty()) {
        RunWhenUnlocked(m_db, [&] {
            Transaction tx(m_db);
            SchemaRecord(m_db).lock();
            const Dialect& dialect = m_db.dialect();
            for (const OtherDefault& d : defaults) {
                const QString statement = dialect.tableStatementQuery().isEmpty()
                                              ? QString()
                                              : m_db.scalar(dialect.tableStatementQuery(), {d.table}).toString();
                const int version = dialect.schemaVersionQuery().isEmpty()
                                        ? 0
                                        : m_db.scalar(dialect.schemaVersionQuery()).toInt();
                for (const QString& s : dialect.setColumnDefault(d.table, d.column, d.value, statement, version))
                    m_db.execRaw(s);
            }
            QList<DependentObject> notMade = views.make(remake);
            notMade += views.dropViewsThatNoLongerRead();
            tx.commit();
            lost += notMade;
        });
        // Told where the company was found whole before: a view changed by
        // hand, or by another release, since.
        if (!remake.isEmpty() && !m_schemaWhole.isEmpty())
            UserPrompt::current().inform(ViewsMadeAgainText(remake));
        if (!defaults.isEmpty() || !remake.isEmpty())
            readAgain();
    }
    if (differences.isEmpty())
        return whole();
    QStringList told;
    for (const CatalogueDifference& d : differences)
        told << CatalogueDifferenceText(d, CommandMaking(d, shipped, engine));
    outcome.programsRan = false;
    outcome.failure = told.join(QStringLiteral("\r\n"));
}

bool TSchemaUpgrade::applyCommands(const QList<TDbUpdateCommand>& commands)
{
    UpgradeOutcome outcome;
    runPrograms(settle(commands, std::nullopt).programs, outcome);
    if (!outcome.programsRan)
        UserPrompt::current().error(outcome.failure);
    return outcome.programsRan;
}

bool TSchemaUpgrade::runAgain(const QList<TDbUpdateCommand>& commands)
{
    settle(commands, std::nullopt);
    const SchemaRecord::Contents record = SchemaRecord(m_db).read();
    QList<PlannedCommand> again = ProgramCommandsKeyed(commands);
    for (PlannedCommand& command : again) {
        const auto entry = record.program.constFind(command.key);
        if (entry != record.program.constEnd())
            command.entry = *entry;
    }
    UpgradeOutcome outcome;
    runPrograms(again, outcome);
    if (!outcome.programsRan)
        UserPrompt::current().error(outcome.failure);
    return outcome.programsRan;
}

UpgradePlan TSchemaUpgrade::settle(const QList<TDbUpdateCommand>& programs,
                                   const std::optional<QList<AdministratorsCommand>>& administrators)
{
    SchemaRecord record(m_db);
    SchemaRecord::Contents contents = record.read();
    if (contents.exists && contents.form != SchemaRecord::Form::Present) {
        RecordForms::bringToPresent(m_db);
        contents = record.read();
    }
    m_schemaWhole = contents.schemaWhole;
    UpgradePlan plan = PlanUpgrade({contents, currentVersion(), programs, administrators});
    if (plan.upkeep.isEmpty())
        return plan;
    // Planned again behind the upgrade's lock: a second server workstation
    // starting at once may have kept the same first. It may have made the
    // record too since this one looked, which this connection does not learn
    // by itself: taken for missing, the record would be made again with the
    // DBVersion that workstation left as the one before it.
    RunWhenUnlocked(m_db, [&] {
        Transaction tx(m_db);
        record.lock();
        if (!contents.exists)
            m_db.tableExistsNow(SchemaRecord::Table);
        plan = PlanUpgrade({record.read(), currentVersion(), programs, administrators});
        plan.upkeep.writeTo(record);
        record.keepVersion();
        tx.commit();
    });
    // Told once the record keeps it, each text by its line in the file.
    QList<ChangedNumber> changed;
    for (const CommandKey& key : plan.upkeep.textChanged) {
        if (changed.isEmpty() || changed.last().number != key.number)
            changed.append(ChangedNumber{key.number, {}});
        const auto a = std::find_if(administrators->begin(), administrators->end(),
                                    [&](const AdministratorsCommand& c) { return c.key() == key; });
        if (a != administrators->end())
            changed.last().lines << a->line;
    }
    if (!changed.isEmpty())
        UserPrompt::current().inform(TextChangedText(changed));
    return plan;
}

} // namespace qv
