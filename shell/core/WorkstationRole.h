#pragma once

#include <QString>
#include <optional>

namespace qv {

// The workstation's role is one of two values everywhere (vClntSrv,
// APPLPARAMS.IsClnt, the status bar): the server or stand-alone workstation,
// which creates and upgrades the database, and a client workstation.
namespace WorkstationRole {
enum : int { Server = 0, Client = 1 };
}

// RgRw.dat [MainModule] TClnt as a role: 0 is the server, any other value a
// client; a missing value (or one that is not a number) counts as the server.
int WorkstationRoleOf(const std::optional<int>& tClnt);

// The role of this workstation. A missing TClnt is written as 0, so a fresh
// installation is a server workstation.
int ReadWorkstationRole();
bool IsServerWorkstation();

// cSr.dat [DbConnect] CLOUD as a whole number; nothing when missing or not a number.
std::optional<int> ReadCloudSetting();

} // namespace qv
