/*
 * Keeps a pointer to the output in use, which stays owned by whoever installed it, and imposes
 * pages on A4 sheets. Only current() insists that an output is installed.
 */
#include "printing/ReportOutput.h"

#include "shell/core/Errors.h"

namespace qv {

namespace {
ReportOutput* g_output = nullptr;
}

bool ReportOutput::printChoosingPrinter(const PreparedReport& report, const QString& documentName)
{
    print(report, PrintJob{defaultPrinter(), 1, false, documentName});
    return true;
}

ReportOutput& ReportOutput::current()
{
    if (!g_output)
        throw Error(QStringLiteral("Δεν υπάρχει διαθέσιμος εκτυπωτής."));
    return *g_output;
}

bool ReportOutput::installed()
{
    return g_output != nullptr;
}

void ReportOutput::install(ReportOutput* output)
{
    g_output = output;
}

// One slot counter runs on over copies and pages, so pages A, B, C in one copy give sheets A B and
// C with an empty right half. Items are shifted by 0 or 148.5 mm, never scaled.
PreparedReport TwoPerSheet(const PreparedReport& report, int copies)
{
    PreparedReport sheets;
    sheets.name = report.name;
    const QSizeF a4Landscape(297, 210);
    int slot = 0;
    for (const PreparedPage& page : report.pages) {
        for (int c = 0; c < std::max(1, copies); ++c) {
            if (slot == 0)
                sheets.pages.push_back(PreparedPage{a4Landscape, {}});
            const double dx = slot * a4Landscape.width() / 2;
            for (PreparedItem item : page.items) {
                item.rect.translate(dx, 0);
                sheets.pages.back().items.push_back(std::move(item));
            }
            slot = 1 - slot;
        }
    }
    return sheets;
}

} // namespace qv
