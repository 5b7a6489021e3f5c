#pragma once

// Private to the pre-send check's sources: the rules of each part of an
// invoice, by family. InvoicesDocCheck.cpp runs them in the invoice's order.

#include "mydata/InvoicesDocCheckFields.h"

namespace qv::mydata::check {

// The issuer and the counterpart (InvoicesDocCheckHeader.cpp).
void checkParties(InvoiceCheck& c);
// The header, with its correlated entities and delivery note header.
void checkHeader(InvoiceCheck& c);
// The payment methods.
void checkPayments(InvoiceCheck& c);
// The other transport details.
void checkTransportDetails(InvoiceCheck& c);

// The lines (InvoicesDocCheckLines.cpp).
void checkLines(InvoiceCheck& c);

// The income and expenses classifications of a line or of the summary
// (InvoicesDocCheckClassifications.cpp).
void checkClassifications(InvoiceCheck& c, const TXMLNode& owningNode, const Place& owner);

// The taxes' totals (InvoicesDocCheckCharges.cpp).
void checkTaxes(InvoiceCheck& c);

// The summary's fields, and its sums once every field is sound
// (InvoicesDocCheckSummary.cpp).
void checkSummary(InvoiceCheck& c);
void checkSums(InvoiceCheck& c);

} // namespace qv::mydata::check
