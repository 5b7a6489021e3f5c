#pragma once

#include "printing/ReportOutput.h"

namespace qv {

// Prepared reports on the system's printers (Qt PrintSupport) and in Qt's
// print preview window.
class QtReportOutput : public ReportOutput {
public:
    void print(const PreparedReport& report, const PrintJob& job) override;
    bool hasPrinter(const QString& name) const override;
    QString defaultPrinter() const override;
    bool printChoosingPrinter(const PreparedReport& report, const QString& documentName) override;
    void preview(const PreparedReport& report, const QString& title) override;
};

} // namespace qv
