/*
 * Tells server from client workstations by a stored number, and reads the cloud setting without
 * changing it.
 */
#include "shell/app/WorkstationRole.h"

#include "shell/core/IniFiles.h"

namespace qv {

int ReadWorkstationRole()
{
    IniFile rgrw(SettingsFile::Workstation);
    // Any stored number is returned unchanged, so 2 stays 2.
    if (const auto role = rgrw.integer(QStringLiteral("MainModule"), QStringLiteral("TClnt")))
        return *role;
    rgrw.write(QStringLiteral("MainModule"), QStringLiteral("TClnt"), QStringLiteral("0"));
    return 0;
}

bool IsServerWorkstation() { return ReadWorkstationRole() == 0; }

std::optional<int> ReadCloudSetting()
{
    return IniFile(SettingsFile::Connection).integer(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"));
}

} // namespace qv
