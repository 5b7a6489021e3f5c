#include "tests/support/ProgramVersions.h"

#include "shell/app/SchemaUpgrade.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

#include <QFile>

namespace qv::test {

QString UpgradeCommand(int number, const QString& sql)
{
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
    QFile shipped(QStringLiteral(":/schema/dbupd.xml"));
    if (!shipped.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("the shipped upgrade file is missing"));
    QString file = QString::fromUtf8(shipped.readAll());
    const qsizetype end = file.lastIndexOf(QStringLiteral("</commands>"));
    file.insert(end, commands.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return file.toUtf8();
}

QByteArray NewerUpgradeFile()
{
    const int next = ProgramSchemaVersion() + 1;
    return LaterUpgradeFile({UpgradeCommand(next, QStringLiteral("CREATE TABLE NEWER_%1 (Id INTEGER NOT NULL)").arg(next))});
}

void UpgradeAsANewerProgram(Database& db)
{
    ScopedShippedUpgrades newer(NewerUpgradeFile());
    if (!TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine())))
        throw Error(QStringLiteral("the newer program's command failed"));
}

} // namespace qv::test
