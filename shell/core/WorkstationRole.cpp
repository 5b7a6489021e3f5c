/*
 * Reads the workstation's role and the cloud number from the settings files. IsServerWorkstation()
 * goes through ReadWorkstationRole(), so even that question can write the default role.
 */
#include "shell/core/WorkstationRole.h"

#include "shell/core/IniFiles.h"

namespace qv {

int WorkstationRoleOf(const std::optional<int>& tClnt)
{
    return !tClnt || *tClnt == 0 ? WorkstationRole::Server : WorkstationRole::Client;
}

int ReadWorkstationRole()
{
    IniFile rgrw(SettingsFile::Workstation);
    const auto tClnt = rgrw.integer(QStringLiteral("MainModule"), QStringLiteral("TClnt"));
    // tClnt itself stays empty after the write, and WorkstationRoleOf() takes that as the server,
    // the same as the 0 written.
    if (!tClnt)
        rgrw.write(QStringLiteral("MainModule"), QStringLiteral("TClnt"), QStringLiteral("0"));
    return WorkstationRoleOf(tClnt);
}

bool IsServerWorkstation() { return ReadWorkstationRole() == WorkstationRole::Server; }

std::optional<int> ReadCloudSetting()
{
    return IniFile(SettingsFile::Connection).integer(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"));
}

} // namespace qv
