#pragma once

#include <QString>
#include <optional>

namespace qv {

// RgRw.dat [MainModule] TClnt: 0 server or stand-alone workstation, any other
// value a client workstation. A missing value counts as 0 and is written, so
// a fresh installation is a server workstation.
int ReadWorkstationRole();
bool IsServerWorkstation();

// cSr.dat [DbConnect] CLOUD as a whole number; nothing when missing or not a number.
std::optional<int> ReadCloudSetting();

} // namespace qv
