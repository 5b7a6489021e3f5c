#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportData.h"
#include "printing/ReportTemplate.h"

#include <QFont>

class QPaintDevice;

namespace qv {

// Fills a template from its data and lays it out on pages:
// - page headers at the top of every page, page footers at the bottom;
// - the body's sections in order; a band that does not fit in what is left of
//   a page moves to the next one; a data set's rows continue on the next page
//   under their header repeated; a section whose data set has no rows is left
//   out with its header and footer;
// - a text that grows takes the lines it needs and its band grows with it;
//   in a data row every wrapped text grows, so rows never run into each other;
// - on a roll (page height 0) everything is one page as long as its content.
// The variables Page and Pages (page number, page count) are known in page
// headers and footers; Line is the number of a data row from 1.
// Raises qv::Error for an unknown data set, field or variable.
PreparedReport PrepareReport(const ReportTemplate& layout, const ReportData& data, const ReportFormat& format);

// The font of a report text, sized in points (the same on every device).
// Made once per thread and shared (a copy shares its data) by every text and
// document that uses it, so that Qt resolves its font engines once.
QFont ReportFont(const QString& family, double points, bool bold, bool italic);
// The same font as a device of the given resolution draws it (what QPainter
// makes of a font on that device), with its line spacing in the device's
// pixels; made once per thread and resolution.
struct DeviceFont {
    QFont font;
    double lineSpacing = 0;
};
DeviceFont ReportDeviceFont(const QString& family, double points, bool bold, bool italic, const QPaintDevice* device);
// The height one line of a report text of that font takes, in millimetres.
double ReportLineHeightMm(const QFont& font);

} // namespace qv
