/*
 * Replays on a test database what two earlier releases left behind, from files kept in a folder
 * for each. The record table is made first, then the rows of a tab-separated listing are walked: a
 * row with a time has its command run before it is recorded, a row without one is only recorded.
 * DBVersion is set from the listing too, since the scripts may move it themselves. The same
 * fixtures supply the home's files, and a query on the record answers whether a release would
 * refuse the database.
 */
#include "tests/support/RecordFirstRelease.h"

#include "shell/core/Errors.h"
#include "shell/core/Processes.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/support/ProgramVersions.h"
#include "tests/support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace qv::test {

namespace {

// The folder names end in a slash because the file name is simply appended to them.
const QString FirstRelease = QStringLiteral("record-first-release/");
const QString ByPlace = QStringLiteral("record-by-place/");

QByteArray fixture(const QString& name, const QString& folder = FirstRelease)
{
    // A missing file throws, so a test never plays an empty fixture; files that may rightly be
    // absent are asked for with fixtureExists first.
    QFile file(QDir(QStringLiteral(QV_TEST_SUPPORT_DIR)).filePath(folder + name));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1%2 is missing").arg(folder, name));
    return file.readAll();
}

bool fixtureExists(const QString& name)
{
    return QFile::exists(QDir(QStringLiteral(QV_TEST_SUPPORT_DIR)).filePath(QStringLiteral("record-first-release/") + name));
}

void runCommands(Database& db, const QByteArray& file)
{
    // Runs the scripts in file order and writes nothing to the record; the caller adds the row.
    for (const TDbUpdateCommand& c : ParseDbUpdates(file, db.engine()))
        DatabaseSchema::runScript(db, c.SQLCmd);
}

// The record table as a release made it: the statement it ran on SQLite, and
// on PostgreSQL the same with the engine's date-time type, checked against the
// table it made there.
void makeTable(Database& db, const QString& folder)
{
    const QString made = QString::fromUtf8(fixture(QStringLiteral("table-sqlite.sql"), folder)).trimmed();
    if (db.engine() == Engine::SQLite) {
        db.execRaw(made);
        return;
    }
    db.execRaw(QString(made).replace(QStringLiteral("DATETIME"), db.dialect().dateTimeType()));
    // The table is described as text, a line per column and then its constraint, to be compared
    // with the fixture character by character. A column that is not a date or time has no
    // precision, so its line has two spaces there, as in "x integer  NO".
    QString described;
    QSqlQuery q = db.exec(QStringLiteral("SELECT column_name, data_type, datetime_precision, is_nullable "
                                         "FROM information_schema.columns WHERE table_name = 'dbupdatesapplied' "
                                         "ORDER BY ordinal_position"));
    while (q.next())
        described += QStringLiteral("%1 %2 %3 %4\n")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    described += db.scalar(QStringLiteral("SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                                          "WHERE conrelid = 'dbupdatesapplied'::regclass"))
                     .toString();
    // No line break follows the constraint, so the fixture must not end with one either.
    if (described != QString::fromUtf8(fixture(QStringLiteral("table-postgresql.txt"), folder)))
        throw Error(QStringLiteral("the record table differs from the one it made:\n") + described);
}

} // namespace

QList<RecordFirstRelease::Company> RecordFirstRelease::companies(int administrators)
{
    QList<Company> all;
    // A scenario line opens a company and the lines after it fill in the last one opened, so it
    // must come before them. Lines of other kinds, empty ones included, are passed over.
    for (const QString& line : QString::fromUtf8(fixture(QStringLiteral("records.txt"))).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.front() == QLatin1String("scenario")) {
            // taken-over-N, other-N-ran, other-N-not-run
            const QStringList name = f.value(1).split(QLatin1Char('-'));
            // "taken-over-80" gives number 80 from the third part and counts as run before.
            // "other-71-ran" gives 71 from the second part and run; "other-71-not-run" has "not"
            // as its third part and so counts as not run.
            Company c;
            c.scenario = f.value(1);
            c.takenOver = name.front() == QLatin1String("taken");
            c.administrators = name.value(c.takenOver ? 2 : 1).toInt();
            c.administratorsRanBefore = c.takenOver || name.value(2) == QLatin1String("ran");
            all << c;
        } else if (f.front() == QLatin1String("before")) {
            all.last().versionBefore = f.value(1).toInt();
        } else if (f.front() == QLatin1String("dbversion")) {
            all.last().version = f.value(1).toInt();
        } else if (f.front() == QLatin1String("row")) {
            // NULL becomes an empty time, which upgrade() takes to mean recorded but not run.
            all.last().rows << Row{f.value(1).toInt(), f.value(2).toInt(),
                                   f.value(3) == QLatin1String("NULL") ? QString() : f.value(3)};
        }
    }
    // Filtered only at the end, because the lines after a scenario need its company in the list
    // whichever number it has.
    QList<Company> theirs;
    for (const Company& c : all) {
        if (c.administrators == administrators)
            theirs << c;
    }
    return theirs;
}

QByteArray RecordFirstRelease::command71File() { return fixture(QStringLiteral("71-first-wording.xml")); }

void RecordFirstRelease::upgrade(Database& db, const Company& company, const QString& administratorsCommand)
{
    makeTable(db, FirstRelease);
    const QString insert = QStringLiteral("INSERT INTO DBUpdatesApplied (Origin, VersionId, AppliedAt) VALUES (?, ?, ?)");
    for (const Row& row : company.rows) {
        // Only two commands can be played: the program's 71 in its first wording and the
        // administrator's. Any other row with a time throws, so the record never claims a command
        // whose effect is absent from the database.
        if (!row.appliedAt.isEmpty()) {
            if (row.origin == 0 && row.number == LastCommand)
                runCommands(db, command71File());
            else if (row.origin == 1)
                runCommands(db, UpgradeFile({administratorsCommand}));
            else
                throw Error(QStringLiteral("no command to play for %1/%2").arg(row.origin).arg(row.number));
        }
        // The empty time goes in as NULL, not as an empty text.
        db.exec(insert, {row.origin, row.number, row.appliedAt.isEmpty() ? QVariant() : QVariant(row.appliedAt)});
    }
    // Comes last, because the scripts played above may have moved DBVersion on to their own
    // numbers.
    db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {company.version});
}

void RecordFirstRelease::takeBackgroundLock(Database& db)
{
    // The time is an expression the server works out, so it is put into the text rather than
    // bound. The lock's row must already exist: the update adds none. The holder named is this
    // very process.
    db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? WHERE Id = 1")
                .arg(db.dialect().utcTimestampIn(QStringLiteral("0"))),
            {ThisProcessOnThisComputer()});
}

void RecordFirstRelease::leaveHome(const TestHome& home, int administrators, const QByteArray& oldHomeFile)
{
    // The listing has a line per file: the hash in lower-case hex, two spaces, then the
    // administrator's number. The check comes before any write, so a wrong file leaves the home
    // untouched.
    const QByteArray seen = QCryptographicHash::hash(oldHomeFile, QCryptographicHash::Sha256).toHex();
    if (!fixture(QStringLiteral("old-home-files.sha256")).contains(seen + "  " + QByteArray::number(administrators)))
        throw Error(QStringLiteral("the old home file is not the one it set aside"));
    home.write(QStringLiteral("dbupd.xml.old"), QString::fromUtf8(oldHomeFile));
    const QString theirs = QStringLiteral("home-%1-dbupd-local.xml").arg(administrators);
    // No fixture for this number means the release wrote no administrator's file, so none is left
    // in the home.
    if (fixtureExists(theirs))
        home.write(QStringLiteral("dbupd-local.xml"), QString::fromUtf8(fixture(theirs)));
}

namespace {

// The gate of the programs that kept a record: the highest of the program's
// commands recorded past their own last.
bool recordPast(Database& db, int last)
{
    // A database without the table is not refused, and an empty record counts as 0. Only rows of
    // origin 0 count: with a last command of 71, a recorded 72 is refused, while an
    // administrator's 80 is not.
    return db.tableExists(QStringLiteral("DBUpdatesApplied"))
           && db.scalar(QStringLiteral("SELECT COALESCE(MAX(VersionId), 0) FROM DBUpdatesApplied WHERE Origin = 0")).toInt()
                  > last;
}

} // namespace

bool RecordFirstRelease::refuses(Database& db) { return recordPast(db, LastCommand); }

// One command further than the release before: a record whose highest program command is 72 passes
// here but is refused by RecordFirstRelease.
bool RecordByPlace::refuses(Database& db) { return recordPast(db, 72); }

QString RecordByPlace::administratorsFile() { return QString::fromUtf8(fixture(QStringLiteral("home-dbupd-local.xml"), ByPlace)); }

QString RecordByPlace::describedAdministratorsFile()
{
    return QString::fromUtf8(fixture(QStringLiteral("home-described-dbupd-local.xml"), ByPlace));
}

void RecordByPlace::upgrade(Database& db)
{
    makeTable(db, ByPlace);
    // The program's commands are played in the wording ShippedDbUpdates gives now; the
    // administrator's come from the file that release left.
    const QList<TDbUpdateCommand> programs = ShippedDbUpdates(db.engine());
    const QList<TDbUpdateCommand> theirs = ParseDbUpdates(administratorsFile().toUtf8(), db.engine());
    const auto commandOf = [](const QList<TDbUpdateCommand>& commands, int number, int part) {
        for (const TDbUpdateCommand& c : commands) {
            // The part counts down only on commands of the wanted number. For number 5, part 1,
            // the first 5 lowers it to 0 and the second 5 is returned.
            if (c.DBVersion == number && part-- == 0)
                return c.SQLCmd;
        }
        throw Error(QStringLiteral("no command %1/%2 to play").arg(number).arg(part));
    };
    for (const QString& line : QString::fromUtf8(fixture(QStringLiteral("records.txt"), ByPlace)).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.front() == QLatin1String("dbversion")) {
            // Takes effect at its place in the listing, so the order of the lines matters: a
            // script played after it can move DBVersion again.
            db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {f.value(1).toInt()});
            continue;
        }
        if (f.front() != QLatin1String("row"))
            continue;
        const int origin = f.value(1).toInt();
        const int number = f.value(2).toInt();
        const int part = f.value(3).toInt();
        const bool ran = f.value(4) != QLatin1String("NULL");
        // The origin chooses the list: 0 is the program's, anything else the administrator's. The
        // script runs before its row is added, so a script that throws leaves no row saying it
        // ran.
        if (ran)
            DatabaseSchema::runScript(db, commandOf(origin == 0 ? programs : theirs, number, part));
        db.exec(QStringLiteral("INSERT INTO DBUpdatesApplied (Origin, VersionId, Part, AppliedAt) VALUES (?, ?, ?, ?)"),
                {origin, number, part, ran ? QVariant(f.value(4)) : QVariant()});
    }
}

} // namespace qv::test
