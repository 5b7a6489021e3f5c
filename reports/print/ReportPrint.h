#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportData.h"
#include "printing/ReportPainter.h"
#include "reports/Report.h"

namespace qv::reports {

// A report's result in its template: the result as the definition's data set
// (every column, with the sums on each row), the definition's side sets, the
// company as "MCompany", and the variables "prnDateFrom", "prnDateTo" and the
// report's own.
ReportData ReportPrintData(TReport& report);
// Refuses an empty result ("Δεν υπάρχει τίποτα για εκτύπωση."), then fills and
// lays out the template of the home's Reports folder.
PreparedReport PrepareReportPrint(TReport& report);
// What a report's PDF file says of itself: its caption and subject.
PdfInfo ReportPdfInfo(const ReportDefinition& definition);

} // namespace qv::reports
