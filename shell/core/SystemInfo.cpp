/*
 * Gives the workstation's identity, name and version as text, and probes whether a file is locked.
 * The identity comes from the first machine-id file that opens, else from Qt's own id, and either
 * goes through the same fold.
 */
#include "shell/core/SystemInfo.h"

#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifndef QV_VERSION_TEXT
#define QV_VERSION_TEXT "1.0.0.0"
#endif

namespace qv {

QString FoldMachineId(const QString& machineId)
{
    const QString hex = machineId.trimmed();
    quint32 folded = 0;
    // A piece that does not parse as hexadecimal is skipped, so empty text folds to 00000000. For
    // example 0000000100000003 gives 1 xor 3, or 00000002.
    for (qsizetype at = 0; at < hex.size(); at += 8) {
        bool ok = false;
        const quint32 word = hex.mid(at, 8).toUInt(&ok, 16);
        if (ok)
            folded ^= word;
    }
    return QStringLiteral("%1").arg(folded, 8, 16, QLatin1Char('0')).toUpper();
}

const QStringList& SystemMachineIdFiles()
{
    static const QStringList files = {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
    return files;
}

QString GetVolumeSerialText()
{
    for (const QString& path : SystemMachineIdFiles()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return FoldMachineId(QString::fromLatin1(f.readAll()));
    }
    return FoldMachineId(QString::fromLatin1(QSysInfo::machineUniqueId().toHex()));
}

QString GetComputerNameText() { return QSysInfo::machineHostName().left(15); }

QString GetFileVersionText()
{
    QString v = QStringLiteral(QV_VERSION_TEXT);
    while (v.count(QLatin1Char('.')) < 3)
        v += QStringLiteral(".0");
    return v;
}

bool IsFileInUse(const QString& fileName)
{
    if (!QFile::exists(fileName))
        return false;
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    // A file that exists but cannot be opened for reading and writing, for lack of permission too,
    // counts as in use.
    if (fd < 0)
        return true;
    // LOCK_NB makes the probe answer at once instead of waiting for the holder.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

} // namespace qv
