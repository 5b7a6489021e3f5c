#pragma once

#include "printing/ReportOutput.h"
#include "shell/core/Errors.h"

#include <QImage>
#include <functional>
#include <QString>
#include <QStringList>

namespace qv::test {

// Texts of a prepared report that run into each other: for every page, each
// pair of texts whose drawn lines (their box, or further down when the lines
// need more room than it has) cross, as "page n: 'a' over 'b'". Empty when
// every text keeps to its own place.
QStringList OverlappingTexts(const PreparedReport& report);

// The texts of every QR code found in the picture (libzbar).
QStringList DecodeQrCodes(const QImage& image);

// The text of a PDF file as pdftotext (poppler) reads it, page by page in
// reading order with the layout kept; raises when pdftotext fails.
QString PdfText(const QString& pdfFile);
// The number of pages of a PDF file (pdfinfo).
int PdfPageCount(const QString& pdfFile);

// Records what would go to the printer and the preview, and installs itself
// as the program's output for its life.
class RecordingReportOutput : public ReportOutput {
public:
    struct Entry {
        PreparedReport report;
        PrintJob job;
        bool preview = false;
        bool chosenPrinter = false; // went to the printer the user picked in the system's dialog
    };
    RecordingReportOutput() { ReportOutput::install(this); }
    ~RecordingReportOutput() override { ReportOutput::install(nullptr); }

    // As the system's output does, refuses a printer this computer lacks
    // (an empty name among them).
    void print(const PreparedReport& report, const PrintJob& job) override
    {
        if (!hasPrinter(job.printer))
            throw Error(UnknownPrinter.arg(job.printer));
        entries.push_back({report, job, false});
        if (onPrint)
            onPrint(job);
    }
    bool hasPrinter(const QString& name) const override
    {
        return !name.isEmpty() && !missingPrinters.contains(name);
    }
    QString defaultPrinter() const override { return systemDefault; }
    // The system's print dialog: the user picks a printer (choosePrinter) or cancels.
    bool printChoosingPrinter(const PreparedReport& report, const QString& documentName) override
    {
        ++printerDialogs;
        if (choosePrinter)
            entries.push_back({report, PrintJob{QString(), 1, false, documentName}, false, true});
        return choosePrinter;
    }
    void preview(const PreparedReport& report, const QString& title) override
    {
        entries.push_back({report, PrintJob{QString(), 1, false, title}, true});
    }
    // The text of one named object of an entry's report (first page it is on), empty when absent.
    QString text(size_t entry, const QString& object) const;

    std::vector<Entry> entries;
    std::function<void(const PrintJob&)> onPrint;
    QStringList missingPrinters; // printers this computer lacks; it has any other
    QString systemDefault = QStringLiteral("Προεπιλεγμένος"); // the system's default printer; empty: it has none
    bool choosePrinter = true;   // the answer of the system's print dialog
    int printerDialogs = 0;
};

} // namespace qv::test
