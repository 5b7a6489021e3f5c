/*
 * Replays how an earlier release upgraded a company, so tests can start from the database it left.
 * The shipped command file is the base: homeFile cuts or extends a copy of it, and upgrade picks
 * between that copy and the shipped commands. Both upgrade paths end in startWith, which runs the
 * commands above the stored DBVersion. refuses compares the same numbers without changing
 * anything.
 */
#include "tests/support/ReleaseBeforeTheRecord.h"

#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace qv::test {

namespace {

// Gives 0 for an empty list, so a file without commands ranks below any positive version.
int highest(const QList<TDbUpdateCommand>& commands)
{
    int last = 0;
    for (const TDbUpdateCommand& c : commands)
        last = std::max(last, c.DBVersion);
    return last;
}

int version(Database& db) { return db.scalar(QStringLiteral("SELECT VersionId FROM DBVersion")).toInt(); }

} // namespace

QByteArray ReleaseBeforeTheRecord::shippedFile()
{
    QFile file(QDir(QStringLiteral(QV_TEST_SUPPORT_DIR)).filePath(QStringLiteral("release-before-record/dbupd.xml")));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("the release before the record's dbupd.xml is missing"));
    return file.readAll();
}

int ReleaseBeforeTheRecord::lastCommand() { return highest(ParseDbUpdates(shippedFile(), Engine::SQLite)); }

QByteArray ReleaseBeforeTheRecord::homeFile(const QStringList& administratorsCommands, int shippedUpTo)
{
    QByteArray file = shippedFile();
    // The commands past shippedUpTo taken out, each from its <command> to its </command>.
    for (qsizetype at = file.indexOf("<command>"); shippedUpTo >= 0 && at >= 0; at = file.indexOf("<command>", at)) {
        const qsizetype end = file.indexOf("</command>", at) + qsizetype(strlen("</command>"));
        const qsizetype number = file.indexOf("<dbversion>", at) + qsizetype(strlen("<dbversion>"));
        // After a removal the next command has moved to the same position, so at stays; otherwise
        // it steps past the closing tag. With shippedUpTo 5, command 5 stays and command 6 goes.
        if (file.mid(number, file.indexOf("</dbversion>", number) - number).trimmed().toInt() > shippedUpTo)
            file.remove(at, end - at);
        else
            at = end;
    }
    // Placed before the last closing tag, so the added commands follow the shipped ones inside the
    // list.
    file.insert(file.lastIndexOf("</commands>"), (administratorsCommands.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file;
}

void ReleaseBeforeTheRecord::makeCompany(Database& db, const QByteArray& homeFile)
{
    DatabaseSchema::create(db, DatabaseSchema::NormalEdition);
    if (!upgrade(db, homeFile))
        throw Error(QStringLiteral("the release before the record failed to upgrade the company"));
}

namespace {

// A server workstation's start of the programs before the record: its row,
// then the commands above DBVersion, in ascending order, stopping at the
// first that fails.
bool startWith(Database& db, const QList<TDbUpdateCommand>& commands)
{
    WriteIniString(QStringLiteral("MainModule"), QStringLiteral("TClnt"), SettingsFile::Workstation, QStringLiteral("0"));
    TDmMain(db, 0, 0, QStringLiteral("demo")).SetUpWorkstationRow();
    // Read once, before the loop: if two commands carry number 12 and the database stands at 11,
    // both run even when the first raises DBVersion.
    const int above = version(db);
    for (const TDbUpdateCommand& command : commands) {
        if (command.DBVersion <= above)
            continue;
        try {
            DatabaseSchema::runScript(db, command.SQLCmd);
        } catch (const std::exception&) {
            // Nothing here undoes the commands that ran before the failing one.
            return false;
        }
    }
    return true;
}

} // namespace

bool ReleaseBeforeTheRecord::upgrade(Database& db, const QByteArray& homeFile)
{
    const QList<TDbUpdateCommand> shipped = ParseDbUpdates(shippedFile(), db.engine());
    QList<TDbUpdateCommand> commands = ParseDbUpdates(homeFile, db.engine());
    // The lists are swapped whole, not merged. If the home's file ends at 40 and the shipped one
    // at 42, the home's added commands are lost; on equal numbers the home's list is kept.
    if (highest(commands) < highest(shipped))
        commands = shipped;
    return startWith(db, commands);
}

bool ReleaseBeforeTheRecord::upgradeAsAnOlderRelease(Database& db, const QByteArray& homeFile)
{
    // Never falls back to the shipped file, so a home's file that ends earlier is used as it is.
    return startWith(db, ParseDbUpdates(homeFile, db.engine()));
}

void ReleaseBeforeTheRecord::takeBackgroundLock(Database& db)
{
    // The time is an SQL expression of the engine and so goes into the text, while the holder is
    // bound as a value. The row with Id 1 must exist, or nothing is locked.
    db.exec(QStringLiteral("UPDATE mdx_ProcessLock SET IsRunning = 1, LockedAt = %1, LockedBy = ? WHERE Id = 1")
                .arg(db.dialect().currentTimestamp()),
            {QStringLiteral("4242@server-1")});
}

bool ReleaseBeforeTheRecord::refuses(Database& db, const QByteArray& homeFile)
{
    int known = lastCommand();
    if (!homeFile.isEmpty()) {
        try {
            known = std::max(known, highest(ParseDbUpdates(homeFile, db.engine())));
        } catch (const std::exception&) {
            // It added nothing for a file it could not read.
        }
    }
    // The table is looked for first, because version would query it. With known at 42, a database
    // at 42 is accepted and one at 43 refused.
    return db.tableExists(QStringLiteral("DBVersion")) && version(db) > known;
}

} // namespace qv::test
