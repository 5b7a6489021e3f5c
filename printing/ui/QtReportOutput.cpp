/*
 * Puts prepared reports on paper or into Qt's preview window. Printing by name, printing through
 * the system dialog and previewing each set up a QPrinter in full-page mode and hand it to the
 * same paint(), so page sizes and offsets are treated alike on all three paths. An unknown or
 * refusing printer raises Error, while a cancelled dialog is only a false result.
 */
#include "printing/ui/QtReportOutput.h"

#include "printing/ReportPainter.h"
#include "shell/core/Errors.h"

#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace qv {

namespace {

// Draws every page of the report on the printer, each on a sheet of its own size.
void paint(const PreparedReport& report, QPrinter& printer)
{
    QPainter painter;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        // Set before begin() for the first page and before newPage() for later ones, because a
        // sheet takes the size in force when it starts.
        printer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
        if (i == 0) {
            if (!painter.begin(&printer))
                throw Error(QStringLiteral("Ο εκτυπωτής \"%1\" δεν δέχεται την εκτύπωση.").arg(printer.printerName()));
        } else {
            printer.newPage();
        }
        // The printable area starts inside the paper's margins.
        const QRectF paper = printer.paperRect(QPrinter::Millimeter);
        const QRectF printable = printer.pageRect(QPrinter::Millimeter);
        ReportPainter::paintPage(painter, page, paper.topLeft() - printable.topLeft(), printer.resolution());
    }
    // A report without pages never began the painter, so there is nothing to end.
    if (painter.isActive())
        painter.end();
}

} // namespace

void QtReportOutput::print(const PreparedReport& report, const PrintJob& job)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.printer);
    if (info.isNull())
        throw Error(UnknownPrinter.arg(job.printer));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(job.documentName);
    printer.setFullPage(true);
    // The copies go into the sheet layout here, so the printer's own copy count is left alone;
    // setting it too would multiply them.
    if (job.twoPerSheet) {
        paint(TwoPerSheet(report, job.copies), printer);
        return;
    }
    printer.setCopyCount(std::max(1, job.copies));
    paint(report, printer);
}

bool QtReportOutput::hasPrinter(const QString& name) const
{
    return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

QString QtReportOutput::defaultPrinter() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool QtReportOutput::printChoosingPrinter(const PreparedReport& report, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paint(report, printer);
    return true;
}

void QtReportOutput::preview(const PreparedReport& report, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(title);
    // Qt can ask for the pages more than once while the window is open, and each request paints
    // the whole report. Capturing by reference works because exec() blocks until the window
    // closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { paint(report, *p); });
    dialog.exec();
}

} // namespace qv
