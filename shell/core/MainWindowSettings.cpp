/*
 * Fills the file-based part of the main window's settings and turns mode numbers into the texts
 * and choices the window shows. The remaining functions work on their arguments alone, without
 * files or shared state.
 */
#include "shell/core/MainWindowSettings.h"

#include "shell/core/IniFiles.h"
#include "shell/core/SystemInfo.h"
#include "shell/core/WorkstationRole.h"

namespace qv {

void ReadMainWindowFileSettings(TfrMainSettings& settings)
{
    const IniFile workstation(SettingsFile::Workstation);
    // A client workstation never writes its version (the server's upgrade
    // does): the program running tells it there.
    settings.CurrentVersion = workstation.readString(QStringLiteral("MainModule"), QStringLiteral("CurrentVersion"), {});
    // An empty value in the file is treated like a missing one.
    if (settings.CurrentVersion.isEmpty())
        settings.CurrentVersion = GetFileVersionText();
    // The strict integer() passes a missing or malformed role on as nothing, leaving the default
    // to WorkstationRoleOf.
    settings.TClnt = WorkstationRoleOf(workstation.integer(QStringLiteral("MainModule"), QStringLiteral("TClnt")));
    settings.Cloud = IniFile(SettingsFile::Connection).readInteger(QStringLiteral("DbConnect"), QStringLiteral("CLOUD"), -1);
}

std::optional<QString> FiscalModeText(int driverB)
{
    switch (driverB) {
    case 0: return QStringLiteral("Driver A");
    case 1: return QStringLiteral("Driver A AFP SBOX (E.txt)");
    case 2: return QStringLiteral("Driver B");
    case 3: return QStringLiteral("Driver A SAMTEC SIGN (E.txt)");
    case 4: return QStringLiteral("Driver A CARAT SIGN PLUS (E.txt)");
    case 5: return QStringLiteral("Driver A ALGOBOX (E.txt)");
    case 6: return QStringLiteral("Driver A SYNTHEX (E.txt)");
    case 7: return QStringLiteral("Datecs FText");
    default: return std::nullopt;
    }
}

bool FiscalMenuShown(int driverB) { return driverB == 2; }

QString InstallationKindText(int cloud, int tClnt)
{
    // Cloud 1 wins over the role; with the -1 of a missing key, even a client workstation gets
    // "LOCAL".
    if (cloud == 1)
        return QStringLiteral("CLOUD");
    if (cloud == 0 && tClnt == WorkstationRole::Client)
        return QStringLiteral("CLIENT");
    return QStringLiteral("LOCAL");
}

FitRect FitToWorkArea(const FitRect& workArea, int width, int height)
{
    // Shrinking first keeps the margins below from going negative: 800 x 900 in a 1000 x 700 area
    // at 0,0 becomes 800 x 700 at left 100, top 0.
    width = std::min(width, workArea.width);
    height = std::min(height, workArea.height);
    return {workArea.left + (workArea.width - width) / 2, workArea.top + (workArea.height - height) / 2, width, height};
}

} // namespace qv
