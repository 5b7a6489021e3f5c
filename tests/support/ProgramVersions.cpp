/*
 * Makes upgrade files in memory for tests that need another version of the program, and plays them
 * against a database. The variants start from the embedded resource and are edited as plain text,
 * found by their tags, so the rest stays as shipped. A missing resource or command throws, so no
 * test goes on with an unedited file.
 */
#include "tests/support/ProgramVersions.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QFile>
#include <utility>

namespace qv::test {

namespace {

QString shippedText()
{
    QFile shipped(QStringLiteral(":/schema/dbupd.xml"));
    if (!shipped.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("the shipped upgrade file is missing"));
    return QString::fromUtf8(shipped.readAll());
}

// Where a file's <command> element of this number starts, and its length.
std::pair<qsizetype, qsizetype> commandElement(const QString& file, int number)
{
    // The number's tag is found first, then the nearest opening tag before it. The length takes in
    // the closing tag: with the start at 100 and "</command>" at 250, it is 250 + 10 - 100 = 160.
    const qsizetype version = file.indexOf(QStringLiteral("<dbversion>%1</dbversion>").arg(number));
    if (version < 0)
        throw Error(QStringLiteral("no command %1 in the upgrade file").arg(number));
    const qsizetype start = file.lastIndexOf(QStringLiteral("<command>"), version);
    const QString end = QStringLiteral("</command>");
    return {start, file.indexOf(end, start) + end.size() - start};
}

} // namespace

QString UpgradeCommand(int number, const QString& sql)
{
    // The number fills both %1 places before the script goes in, so a "%1" inside the script stays
    // as it is.
    return QStringLiteral("<command><dbversion>%1</dbversion><sql><![CDATA[\n%2\nGO\n"
                          "UPDATE DBVersion SET VersionId = %1\n]]></sql></command>")
        .arg(number)
        .arg(sql);
}

QByteArray UpgradeFile(const QStringList& commands)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<commands>\n<!-- note -->\n")
            + commands.join(QLatin1Char('\n')) + QStringLiteral("\n</commands>\n"))
        .toUtf8();
}

QByteArray LaterUpgradeFile(const QStringList& commands)
{
    QString file = shippedText();
    const qsizetype end = file.lastIndexOf(QStringLiteral("</commands>"));
    file.insert(end, commands.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return file.toUtf8();
}

QByteArray UpgradeFileWithCommandOf(int number, const QByteArray& otherFile)
{
    QString file = shippedText();
    const QString other = QString::fromUtf8(otherFile);
    const auto [at, length] = commandElement(file, number);
    const auto [otherAt, otherLength] = commandElement(other, number);
    file.replace(at, length, other.mid(otherAt, otherLength));
    return file.toUtf8();
}

QByteArray UpgradeFileFailingFrom(int number)
{
    QString file = shippedText();
    for (int failing = number; failing <= ProgramSchemaVersion(); ++failing) {
        // Looked up again on each pass, because the replacement before it changed the text's
        // length and moved the later elements.
        const auto [at, length] = commandElement(file, failing);
        file.replace(at, length, UpgradeCommand(failing, QStringLiteral("INSERT INTO NOWHERE (x) VALUES (1)")));
    }
    return file.toUtf8();
}

QByteArray NewerUpgradeFile()
{
    const int next = ProgramSchemaVersion() + 1;
    return LaterUpgradeFile({UpgradeCommand(next, QStringLiteral("CREATE TABLE NEWER_%1 (Id INTEGER NOT NULL)").arg(next))});
}

bool UpgradeFromBefore(Database& db, int number)
{
    // Rows with a negative Part and rows of other origins stay in the record.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE Origin = ? AND VersionId >= ? AND Part >= 0").arg(SchemaRecord::Table),
            {int(CommandOrigin::Program), number});
    db.exec(QStringLiteral("UPDATE DBVersion SET VersionId = ?"), {number - 1});
    return TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine()));
}

void UpgradeAsANewerProgram(Database& db)
{
    // The newer file is built before it is put in place, so its number counts from this program's
    // version. It must stay in place while ShippedDbUpdates reads the commands.
    ScopedShippedUpgrades newer(NewerUpgradeFile());
    if (!TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine())))
        throw Error(QStringLiteral("the newer program's command failed"));
}

} // namespace qv::test
