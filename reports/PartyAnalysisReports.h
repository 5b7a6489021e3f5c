#pragma once

#include "reports/Report.h"

namespace qv::reports {

// "Ανάλυση ειδών ανά πελάτη": the lines of the chosen customer's issued
// documents of the period, one row a line (detailed) or a row per material
// (grouped).
ReportDefinition ItemsPerCustomer(bool grouped);
// "Ανάλυση πελατών ανά είδος": who bought the chosen material, one row a line
// or a row per customer.
ReportDefinition CustomersPerItem(bool grouped);

// The material a code or barcode names (the first one found); nothing when none.
struct ReportMaterial {
    int mtrlId = 0;
    QString mtrlCode;
    QString text; // description (code)
};
std::optional<ReportMaterial> MaterialByCode(Database& db, const QString& codeOrBarcode);

} // namespace qv::reports
