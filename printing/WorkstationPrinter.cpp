/*
 * Sends reports to the workstation's printer, deciding once per object where they go. With a named
 * printer print() prints at once; otherwise it gathers pages until finish() shows one dialog for
 * them all, so finish() must follow the last print().
 */
#include "printing/WorkstationPrinter.h"

#include "shell/core/UserPrompt.h"

#include <algorithm>
#include <utility>

namespace qv {

TWorkstationPrinter::TWorkstationPrinter(ReportOutput& output, QString printer)
    : m_output(output), m_printer(std::move(printer))
{
}

void TWorkstationPrinter::choose()
{
    if (m_choice != Choice::Undecided)
        return;
    if (m_printer.isEmpty()) {
        // None set: the system's own default, and the dialog on a system without one.
        m_printer = m_output.defaultPrinter();
        m_choice = m_printer.isEmpty() ? Choice::SystemDialog : Choice::Named;
        return;
    }
    if (m_output.hasPrinter(m_printer))
        m_choice = Choice::Named;
    else
        m_choice = UserPrompt::current().confirm(PrinterMissing.arg(m_printer)) ? Choice::SystemDialog : Choice::GivenUp;
}

bool TWorkstationPrinter::print(const PreparedReport& report, int copies, bool twoPerSheet)
{
    choose();
    switch (m_choice) {
    case Choice::Named:
        m_output.print(report, PrintJob{m_printer, copies, twoPerSheet, report.name});
        return true;
    case Choice::SystemDialog: {
        // The dialog route has no copy count, so copies become pages: two copies of pages 1 2 are
        // gathered as 1 2 1 2. TwoPerSheet has already repeated them, hence the single pass.
        const PreparedReport sheets = twoPerSheet ? TwoPerSheet(report, copies) : report;
        for (int c = 0; c < (twoPerSheet ? 1 : std::max(1, copies)); ++c)
            m_forDialog.pages.insert(m_forDialog.pages.end(), sheets.pages.begin(), sheets.pages.end());
        m_forDialog.name = report.name;
        return false;
    }
    case Choice::Undecided:
    case Choice::GivenUp:
        break;
    }
    return false;
}

bool TWorkstationPrinter::finish()
{
    if (m_choice != Choice::SystemDialog || m_forDialog.pages.empty())
        return false;
    // Emptied before printing, so that a second finish() does not print the same pages again.
    const PreparedReport copies = std::exchange(m_forDialog, PreparedReport{});
    return m_output.printChoosingPrinter(copies, copies.name);
}

bool TWorkstationPrinter::printOne(ReportOutput& output, const QString& printer, const PreparedReport& report)
{
    TWorkstationPrinter chosen(output, printer);
    const bool printed = chosen.print(report);
    // finish() stands first so that it runs whatever print() answered.
    return chosen.finish() || printed;
}

} // namespace qv
