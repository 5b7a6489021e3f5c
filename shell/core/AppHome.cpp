/*
 * Works out where the program's data and its executable live, and builds the paths below them. The
 * home is looked up afresh on each call, so a changed override or environment variable takes
 * effect at once. Both overrides share one mutex.
 */
#include "shell/core/AppHome.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace qv {

namespace {
QMutex g_mutex;
QString g_override;
QString g_programFolderOverride;
} // namespace

QString AppHome::path()
{
    {
        // The inner block releases the lock before the environment is read.
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString explicitHome = qEnvironmentVariable("QUORVANTELA_HOME");
    if (!explicitHome.isEmpty())
        return QDir::cleanPath(explicitHome);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
    return QDir(dataHome).filePath(QStringLiteral("quorvantela"));
}

// QDir::filePath() returns an absolute name unchanged, so only relative names land in the home.
QString AppHome::filePath(const QString& name) { return QDir(path()).filePath(name); }

void AppHome::setOverride(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    // cleanPath() drops a trailing separator, so GetExePath() adds the only one.
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString GetExePath() { return AppHome::path() + QLatin1Char('/'); }

QString GetProgramFolder()
{
    QMutexLocker lock(&g_mutex);
    const QString folder =
        g_programFolderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolderOverride;
    return folder + QLatin1Char('/');
}

void SetProgramFolderOverride(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_programFolderOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString GetSubmissionFolder(const QDate& date)
{
    // The year is padded to four digits and the month is not: year 987, month 3 gives
    // InvoiceSubmissions/0987/3.
    const QString folder = QDir(AppHome::path())
                               .filePath(QStringLiteral("InvoiceSubmissions/%1/%2")
                                             .arg(date.year(), 4, 10, QLatin1Char('0'))
                                             .arg(date.month()));
    if (!MakeFolder(folder))
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του φακέλου %1").arg(folder));
    return folder;
}

} // namespace qv
