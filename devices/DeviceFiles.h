#pragma once

#include "shell/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv::devices {

// The exchange folders of the fiscal devices' driver programs, in the home's
// devices/ folder: the cash register's FText and the signature device's
// SBOX/EXEC. The driver programs watch them; the program writes a command
// file there and waits for the driver's result file.
QString CashRegisterFolder();
QString SignatureDeviceFolder();

// Makes an exchange folder (and its missing parents) for the user alone;
// raises FileCreateError when it cannot be made.
void MakeExchangeFolder(const QString& folder);

// The drivers read and write the Greek ANSI code page (Windows-1253).
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

// Writes the lines, each ended by CR LF, in the ANSI code page, replacing the
// file at once (the driver never sees half a command) and readable by the
// user only. Raises FileCreateError with the system's reason.
void WriteAnsiLines(const QString& path, const QStringList& lines);
// The lines of a driver's result file (CR LF, LF or CR), of which only the
// first 64 KiB are read. Raises FileCreateError when it cannot be opened.
QStringList ReadAnsiLines(const QString& path);

// The driver has written the file and let it go: it exists and no other
// process holds it (IsFileInUse).
bool IsFileReady(const QString& path);

// Polls done() through Clock::current(), sleeping stepMs between checks and
// counting the time slept; true as soon as done() holds, false once the time
// slept reaches limitMs.
bool WaitUntil(const std::function<bool()>& done, int stepMs, int limitMs);

// Waits, up to limitMs in stepMs steps, while another process holds the file,
// then deletes it. False (the file left in place) when it was still held at
// the limit.
bool RemoveWhenReleased(const QString& path, int stepMs, int limitMs);

// A device file that could not be made, written or read; the kind is the one
// the cash register's error answer names.
class FileCreateError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EFCreateError"); }
};

} // namespace qv::devices
