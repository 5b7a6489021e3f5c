#pragma once

#include "printing/PreparedReport.h"

#include <QString>

namespace qv {

// How a prepared report goes to paper.
struct PrintJob {
    QString printer;          // the printer's name as the system knows it
    int copies = 1;
    bool twoPerSheet = false; // two pages side by side on one A4 sheet, copies not collated
    QString documentName;     // the job's name in the printer queue
};

// Where prepared reports go besides PDF files: the printer and the preview
// window. The program installs the one over Qt's printing; tests record.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Raises qv::Error when the printer is unknown or refuses the job.
    virtual void print(const PreparedReport& report, const PrintJob& job) = 0;
    // Whether the system knows a printer of this name (an output without
    // printers of its own takes every name).
    virtual bool hasPrinter(const QString& name) const { return !name.isEmpty(); }
    // The system's default printer; empty when it has none.
    virtual QString defaultPrinter() const { return {}; }
    // Asks for the printer and the copies (the system's print dialog) and
    // prints there; false when the user cancelled. Without a dialog: the
    // system's default printer, one copy.
    virtual bool printChoosingPrinter(const PreparedReport& report, const QString& documentName);
    // Shows the report and returns when the user closes the preview.
    virtual void preview(const PreparedReport& report, const QString& title) = 0;

    // The program's output; raises qv::Error when none was installed.
    static ReportOutput& current();
    static bool installed();
    // Installs an output (the program at start, tests); nullptr removes it.
    static void install(ReportOutput* output);

    static inline const QString UnknownPrinter = QStringLiteral("Ο εκτυπωτής \"%1\" δεν βρέθηκε.");
};

// The pages laid two side by side on A4 landscape sheets, each page as many
// times as there are copies, not collated (so a two-copy A5 form puts both
// copies on one sheet).
PreparedReport TwoPerSheet(const PreparedReport& report, int copies);

} // namespace qv
