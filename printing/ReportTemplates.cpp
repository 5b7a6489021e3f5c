#include "printing/ReportTemplates.h"

#include "shell/core/AppHome.h"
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
        QDir().mkpath(reportsFolder);
        if (QFile::copy(shipped, target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return target;
}

ReportTemplate ReportTemplates::load(const QString& fileName, const QString& reportsFolder)
{
    return ReportTemplate::load(path(fileName, reportsFolder));
}

} // namespace qv
