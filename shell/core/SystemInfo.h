#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The files where the system keeps its machine id, in the order they are read.
const QStringList& SystemMachineIdFiles();

// The workstation's identity: /etc/machine-id folded to 8 upper-case
// hexadecimal digits (the four 32-bit words combined by exclusive-or).
QString GetVolumeSerialText();
// The same fold of any machine-id text (tests and other id sources).
QString FoldMachineId(const QString& machineId);

// The computer's name, at most 15 characters.
QString GetComputerNameText();

// The program's version as four numbers joined by ".".
QString GetFileVersionText();

// Another process holds the file: it exists and an exclusive lock on it
// cannot be taken at once. A missing file is not in use.
bool IsFileInUse(const QString& fileName);

} // namespace qv
