#pragma once

#include "mydata/InvoicesDocv1012.h"
#include "mydata/MyDataListingRow.h"

#include <functional>

namespace qv {

class Database;

// Builds the one invoice element of a listed document into the request: it
// appends exactly one invoice to the InvoicesDoc and fills it from the
// document's staging rows, which it reads from db. It raises qv::Error when
// the document cannot be built. The send run owns the request and empties it
// before and after every document.
using InvoiceBuilder =
    std::function<void(Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request)>;

// The program's builder (TInvoicesDocBuilder): made at the first document it
// builds, which reads the company row, and kept for the builder's life, so a
// submission module reads the company once however many documents it sends.
InvoiceBuilder StagingInvoiceBuilder();

} // namespace qv
