/*
 * Stores transmission files under names still free in the submission folder, renumbering a name
 * that is taken. WriteSubmissionArchive() writes a single file, while SubmissionArchiveRun writes
 * many and leaves one sync for the end. Both take their first candidate from freeArchiveName(),
 * which counts on through NextNumberedFileName().
 */
#include "mydata/SubmissionArchive.h"

#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

QString freeArchiveName(const QDir& folder, QString name, ArchiveRenumber mode)
{
    if (!QFileInfo::exists(folder.filePath(name)))
        return name;
    // A trailing time would itself read as a number: "R_101530.xml" must become "R_101530_1.xml",
    // not "R_101531.xml". Once "_1" is there, the loop below can count on from it.
    if (mode == ArchiveRenumber::AfterTime) {
        const QFileInfo info(name);
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        name = name.left(name.size() - suffix.size()) + QStringLiteral("_1") + suffix;
    } else {
        name = NextNumberedFileName(name);
    }
    while (QFileInfo::exists(folder.filePath(name)))
        name = NextNumberedFileName(name);
    return name;
}

} // namespace

QString WriteSubmissionArchive(QString name, const QByteArray& content, ArchiveRenumber mode, const QDate& day)
{
    const QDir folder(GetSubmissionFolder(day.isValid() ? day : Clock::current().now().date()));
    name = freeArchiveName(folder, name, mode);
    if (!WritePrivateFile(folder.filePath(name), content))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1.").arg(folder.filePath(name)));
    return name;
}

SubmissionArchiveRun::~SubmissionArchiveRun()
{
    // An exception leaving a destructor would end the program. Callers that need to know of a
    // failed sync must call sync() themselves.
    try {
        sync();
    } catch (...) {
        // The run's outcome is stored already; an unsynced copy is no reason to fail.
    }
}

QString SubmissionArchiveRun::write(QString name, const QByteArray& content, ArchiveRenumber mode, const QDate& day)
{
    const QDir folder(GetSubmissionFolder(day.isValid() ? day : Clock::current().now().date()));
    name = freeArchiveName(folder, name, mode);
    // The name found free may be taken before the file is created, so the creation decides: a
    // refused name is raised by one and tried again, until a write succeeds or fails for another
    // reason.
    for (;;) {
        switch (WriteNewPrivateFile(folder.filePath(name), content)) {
        case NewFileOutcome::Written:
            m_unsynced = folder.path();
            return name;
        case NewFileOutcome::Exists: // written meanwhile by another run
            name = NextNumberedFileName(name);
            continue;
        case NewFileOutcome::Failed:
            throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου %1.").arg(folder.filePath(name)));
        }
    }
}

void SubmissionArchiveRun::sync()
{
    if (m_unsynced.isEmpty())
        return;
    // Cleared before the attempt, so after a failure the destructor finds nothing to sync and does
    // not try again.
    const QString folder = std::exchange(m_unsynced, QString());
    if (!SyncFileSystemOf(folder))
        throw Error(QStringLiteral("Δεν ήταν δυνατή η εγγραφή των αρχείων του φακέλου %1 στο δίσκο.").arg(folder));
}

void SplitNumberedFileName(const QString& fileName, QString& base, int& number, QString& extension)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot inside a folder name starts no extension: in "a.b/c" the dot is at 1 and the slash at
    // 3. With neither present both are -1, and the extension stays empty.
    if (dot > slash) {
        extension = fileName.mid(dot);
        base = fileName.left(dot);
    } else {
        extension.clear();
        base = fileName;
    }
    number = 0;
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return;
    bool ok = false;
    const int n = base.mid(underscore + 1).toInt(&ok);
    // Digits too large for an int fail here as words do, so the base keeps them and the next name
    // gets "_1" appended. Leading zeros are lost: "X_007.xml" is followed by "X_8.xml".
    if (ok) {
        number = n;
        base = base.left(underscore);
    }
}

QString NextNumberedFileName(const QString& fileName)
{
    QString base, extension;
    int number = 0;
    SplitNumberedFileName(fileName, base, number, extension);
    return QStringLiteral("%1_%2%3").arg(base).arg(number + 1).arg(extension);
}

} // namespace qv
