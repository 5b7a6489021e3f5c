#pragma once

#include "printing/PreparedReport.h"

#include <QImage>
#include <QPainter>

namespace qv {

// Draws prepared pages on any paint device: a printer, a PDF writer, a picture.
class ReportPainter {
public:
    // Draws the page with its top left corner at originMm on a device of the
    // given resolution (dots per inch of the painter's device).
    static void paintPage(QPainter& painter, const PreparedPage& page, QPointF originMm, double dpi);
    // The page as a white picture at the resolution.
    static QImage renderPage(const PreparedPage& page, double dpi);
};

// Properties written into a PDF file.
struct PdfInfo {
    QString title;
    QString author = QStringLiteral("Quorvantela");
    QString creator = QStringLiteral("Quorvantela");
    QString subject;
};

// Writes the prepared pages into a PDF file (fonts embedded, pictures kept),
// replacing a file of that name. Raises qv::Error when the file cannot be
// written; a half-written file is removed.
void WriteReportPdf(const PreparedReport& report, const QString& fileName, const PdfInfo& info);

} // namespace qv
