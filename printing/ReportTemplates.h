#pragma once

#include "printing/ReportTemplate.h"

#include <QString>

namespace qv {

// The report templates of the program live in the home's Reports folder,
// where the user may change them. A template that the program ships (a Qt
// resource under ":/reports/") is copied there the first time it is asked
// for; a file already there is never overwritten.
class ReportTemplates {
public:
    // The home's Reports folder.
    static QString folder();
    // The file of that name in the folder, copied from the shipped one when
    // missing (the path is answered whether the file exists or not). The name
    // is made a plain file name first, so that no name leaves the folder.
    static QString path(const QString& fileName, const QString& reportsFolder = folder());
    // Raises qv::Error when the template is missing or invalid.
    static ReportTemplate load(const QString& fileName, const QString& reportsFolder = folder());
};

// Points the template's logo picture ("InvLogo"), when the template holds no
// picture of its own there, at the workstation's logo file, or at the shipped
// one (<rootPath>/Reports/ORVELIK-Logo.jpg) when none is set. Answers the
// object, nullptr when the template has none.
ReportObject* PointLogo(ReportTemplate& layout, const QString& logoPath, const QString& rootPath);

} // namespace qv
