#include "shell/core/ComputerIdentity.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SystemInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qv {

namespace {

// A machine id as the system writes one: 32 hexadecimal digits, not all zero
// (an image prepared for cloning may hold zeros or "uninitialized").
QString machineIdIn(const QByteArray& text)
{
    static const QRegularExpression id(QStringLiteral("^[0-9a-f]{32}$"));
    const QString candidate = QString::fromLatin1(text.trimmed()).toLower();
    if (!id.match(candidate).hasMatch() || candidate == QString(32, QLatin1Char('0')))
        return {};
    return candidate;
}

QString machineIdOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? machineIdIn(f.read(256)) : QString();
}

// The kept id, made once: of two programs that start at once, the one that
// writes second finds the file there and reads the first one's.
QString keptId(const QString& homeFile)
{
    if (const QString kept = machineIdOfFile(homeFile); !kept.isEmpty())
        return kept;
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString made;
    for (quint32 w : words)
        made += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    if (WriteNewPrivateFile(homeFile, made.toLatin1() + '\n') == NewFileOutcome::Failed)
        return {};
    return machineIdOfFile(homeFile);
}

} // namespace

QString ComputerIdFrom(const QStringList& systemFiles, const QString& homeFile)
{
    QString id;
    for (const QString& path : systemFiles) {
        id = machineIdOfFile(path);
        if (!id.isEmpty())
            break;
    }
    if (id.isEmpty())
        id = keptId(homeFile);
    if (id.isEmpty())
        return {};
    // The system's id stays on this computer: the shared rows get a hash of it.
    const QByteArray hash =
        QCryptographicHash::hash("quorvantela computer " + id.toLatin1(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hash.left(16));
}

QString ThisComputerId()
{
    static const QString id = [] {
        const QString found = ComputerIdFrom(SystemMachineIdFiles(), AppHome::filePath(QStringLiteral("computer-id")));
        // Without any id (a home that cannot be written) the computer is
        // taken for one that no other shares, this run only: its claims of
        // an earlier run then lapse by their time instead of at once.
        return found.isEmpty() ? QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                               : found;
    }();
    return id;
}

QString ThisBootId()
{
    static const QString id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().remove(QLatin1Char('-')) : QString();
        return text.size() >= 8 ? text.left(8).toLower() : QStringLiteral("00000000");
    }();
    return id;
}

} // namespace qv
