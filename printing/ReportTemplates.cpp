/*
 * Finds template files in the reports folder, copying a shipped one there on first use, and sets
 * the logo of a loaded template. load() relies on path() to have made the copy.
 */
#include "printing/ReportTemplates.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QDir>
#include <QFile>

namespace qv {

QString ReportTemplates::folder()
{
    return AppHome::filePath(QStringLiteral("Reports"));
}

QString ReportTemplates::path(const QString& fileName, const QString& reportsFolder)
{
    const QString name = SafeFileName(fileName);
    const QString target = QDir(reportsFolder).filePath(name);
    const QString shipped = QStringLiteral(":/reports/") + name;
    if (!QFile::exists(target) && QFile::exists(shipped)) {
        MakeFolder(reportsFolder);
        // A file copied out of Qt resources is read-only, so the owner is given write permission
        // to be able to edit it.
        if (QFile::copy(shipped, target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return target;
}

ReportTemplate ReportTemplates::load(const QString& fileName, const QString& reportsFolder)
{
    return ReportTemplate::load(path(fileName, reportsFolder));
}

ReportObject* PointLogo(ReportTemplate& layout, const QString& logoPath, const QString& rootPath)
{
    ReportObject* o = layout.findObject(QStringLiteral("InvLogo"));
    // An embedded picture wins over both files. Each [ in the path is doubled, or ReportText would
    // read a field there.
    if (o && !o->holdsPicture())
        o->fileLink = ReportText::parse(
            QString(logoPath.isEmpty() ? QDir(rootPath).filePath(QStringLiteral("Reports/ORVELIK-Logo.jpg")) : logoPath)
                .replace(QLatin1Char('['), QLatin1String("[[")));
    return o;
}

} // namespace qv
