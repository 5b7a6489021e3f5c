#include "printing/ReportTemplates.h"

#include "shell/core/AppHome.h"

#include <QDir>
#include <QFile>

namespace qv {

QString ReportTemplates::folder()
{
    return AppHome::filePath(QStringLiteral("Reports"));
}

QString ReportTemplates::path(const QString& fileName)
{
    const QString target = QDir(folder()).filePath(fileName);
    const QString shipped = QStringLiteral(":/reports/") + fileName;
    if (!QFile::exists(target) && QFile::exists(shipped)) {
        QDir().mkpath(folder());
        if (QFile::copy(shipped, target))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return target;
}

ReportTemplate ReportTemplates::load(const QString& fileName)
{
    return ReportTemplate::load(path(fileName));
}

} // namespace qv
