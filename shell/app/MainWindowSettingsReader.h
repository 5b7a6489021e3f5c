#pragma once

#include "shell/core/MainWindowSettings.h"

namespace qv {

class Database;
class TDmMain;

// What the main window shows, read once at start from the company row, the
// client-register services, the company's provider, the workstation row and
// the settings files.
TfrMainSettings ReadMainWindowSettings(Database& db, TDmMain& dm);

} // namespace qv
