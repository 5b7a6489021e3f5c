#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// This computer as the rows that several workstations share tell it apart
// (who holds a claim or a background job's lock). Not by its host name, which
// two computers installed from one image or left at a default name share, but
// by the system's machine id; on a system without one, by an id the program
// makes once and keeps in its home. The id goes into the shared database only
// as a hash, never as the system's own id.

// 16 lower-case hexadecimal digits, the same for the life of the system (or
// of the program's home, where the id is kept there).
QString ThisComputerId();

// The same from given places: the first of the system's files that holds a
// machine id (32 hexadecimal digits, not all zero), else the id kept in
// homeFile, made there (readable by the user only) when it is missing. Empty
// when neither can be had.
QString ComputerIdFrom(const QStringList& systemFiles, const QString& homeFile);

// The system's start that this process runs in, 8 hexadecimal digits
// (the kernel's boot id): a process id and its start time count within it.
QString ThisBootId();

} // namespace qv
