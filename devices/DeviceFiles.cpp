/*
 * Gives the device classes their file exchange: folder paths, text in the driver's code page, and
 * polling for files another process may still hold. Writing encodes all lines before the file is
 * touched, and reading undoes the same encoding. IsFileReady and RemoveWhenReleased both rely on
 * IsFileInUse, the latter through WaitUntil.
 */
#include "devices/DeviceFiles.h"

#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace qv::devices {

namespace {

constexpr const char* kAnsiCodePage = "windows-1253";
constexpr qint64 kMostResultBytes = 64 * 1024;

QString fileError(const QString& path, const QString& reason)
{
    return QStringLiteral("Δεν είναι δυνατή η πρόσβαση στο αρχείο \"%1\".\r\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString CashRegisterFolder() { return AppHome::filePath(QStringLiteral("devices/FText")); }

QString SignatureDeviceFolder() { return AppHome::filePath(QStringLiteral("devices/SBOX/EXEC")); }

void MakeExchangeFolder(const QString& folder)
{
    if (!MakePrivateFolder(folder))
        throw FileCreateError(fileError(folder, QStringLiteral("Ο φάκελος δεν μπορεί να δημιουργηθεί.")));
}

// An encoder the Qt build does not offer raises an error here instead of yielding wrong bytes.
QByteArray ToAnsi(const QString& text)
{
    QStringEncoder encoder(kAnsiCodePage);
    if (!encoder.isValid())
        throw Error(QStringLiteral("Η κωδικοσελίδα %1 δεν είναι διαθέσιμη.").arg(QLatin1String(kAnsiCodePage)));
    return encoder.encode(text);
}

QString FromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder(kAnsiCodePage);
    if (!decoder.isValid())
        throw Error(QStringLiteral("Η κωδικοσελίδα %1 δεν είναι διαθέσιμη.").arg(QLatin1String(kAnsiCodePage)));
    return decoder.decode(bytes);
}

void WriteAnsiLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = ToAnsi(text);
    if (!WritePrivateFile(path, bytes))
        throw FileCreateError(fileError(path, QStringLiteral("Το αρχείο δεν μπορεί να δημιουργηθεί.")));
}

QStringList ReadAnsiLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileCreateError(fileError(path, file.errorString()));
    const QString text = FromAnsi(file.read(kMostResultBytes));
    // CR LF comes first in the pattern so that the pair counts as one break and not as two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // \"0\\r\\n57\\r\\n\" splits into \"0\", \"57\" and an empty piece, which is dropped. An empty
    // file gives an empty list, so callers must check the size before indexing.
    QStringList lines = text.split(lineBreak);
    // A last line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsFileReady(const QString& path) { return QFile::exists(path) && !IsFileInUse(path); }

// With a step of 200 and a limit of 1000, done() is checked at 0, 200, 400, 600, 800 and 1000 ms,
// then false is returned. A limit of 0 still checks once. stepMs must be above zero, since the
// count grows only by it.
bool WaitUntil(const std::function<bool()>& done, int stepMs, int limitMs)
{
    int waited = 0;
    while (!done()) {
        if (waited >= limitMs)
            return false;
        Clock::current().sleepMs(stepMs);
        waited += stepMs;
    }
    return true;
}

bool RemoveWhenReleased(const QString& path, int stepMs, int limitMs)
{
    if (!QFile::exists(path))
        return true;
    if (!WaitUntil([&] { return !IsFileInUse(path); }, stepMs, limitMs))
        return false;
    QFile::remove(path);
    // The result of the deletion is judged by whether the path is gone, so a file already removed
    // by someone else also counts as success.
    return !QFile::exists(path);
}

} // namespace qv::devices
