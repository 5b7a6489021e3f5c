#pragma once

#include "reports/Report.h"

namespace qv::reports {

// "Κινήσεις είδους": every line of the chosen material on the saved documents
// of the period, in the order the documents were saved, with the document,
// the movement (the series' print name), the counterparty, the quantity and
// net value signed by the series' directions and the unit price as written.
ReportDefinition ItemMovements();

} // namespace qv::reports
