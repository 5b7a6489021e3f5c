#pragma once

#include <QList>

// The myDATA document types that the builders' rules name, by their key
// (AADE_InvoiceTypes.MyData_invoiceTypeID), with the type's code beside it.
namespace qv::InvoiceTypeId {

constexpr int SupplementarySale = 6;     // 1.6
constexpr int SupplementaryService = 10; // 2.4
constexpr int AcquisitionTitle = 11;     // 3.1
constexpr int AcquisitionRefused = 12;   // 3.2
constexpr int CorrelatedCredit = 13;     // 5.1
constexpr int UncorrelatedCredit = 14;   // 5.2
constexpr int SelfSupply = 19;           // 8.2
constexpr int RetailSale = 20;           // 11.1
constexpr int RetailService = 21;        // 11.2
constexpr int SimplifiedInvoice = 22;    // 11.3
constexpr int RetailCredit = 23;         // 11.4
constexpr int RetailThirdParty = 24;     // 11.5

// 11.1 to 11.5
inline const QList<int> Retail = {RetailSale, RetailService, SimplifiedInvoice, RetailCredit, RetailThirdParty};

} // namespace qv::InvoiceTypeId

namespace qv {

// The move purpose "other" (its title goes with it) and the account of a line
// exempt from VAT under article 19.5 (not a VAT line).
constexpr int OtherMovePurpose = 19;
constexpr int NotVat195Account = 995;

} // namespace qv
