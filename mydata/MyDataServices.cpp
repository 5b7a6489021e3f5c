/*
 * Registers the myDATA invoice builder: each call makes a fresh TInvoicesDocBuilder on the
 * database handed to it.
 */
#include "mydata/MyDataServices.h"

#include "mydata/InvoiceBuilder.h"
#include "mydata/InvoicesDocBuilder.h"

namespace qv {

void InstallMyDataServices()
{
    SetMyDataInvoiceBuilder([](Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) {
        mydata::TInvoicesDocBuilder(db).Build(request, row);
    });
}

} // namespace qv
