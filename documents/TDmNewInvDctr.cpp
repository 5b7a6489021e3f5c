/*
 * Fills a doctors' receipt from the patient chosen in the editor, and reads back the details of a
 * stored document's patient. On a new document the calculator takes the customer first, then the
 * header is posted and a line appended; the returned focus tells the editor where typing goes on.
 * An empty receipt gets its first line filled up to the price, while later lines start at the
 * description.
 */
#include "documents/TDmNewInvDctr.h"

#include "documents/IDocumentLookups.h"
#include "shell/db/Database.h"

namespace qv {

TDmNewInvDctr::TDmNewInvDctr(IDocumentLookups& lookups, Database& db)
    : TDmNewInv(lookups, db, TDocumentEdition::Doctors())
{
}

TCustomerFields TDmNewInvDctr::contactOf(const QString& vatNum, int custId)
{
    const std::optional<TCustomerInfo> c = lookups().Customer(vatNum, custId);
    if (!c)
        return {};
    return TCustomerFields{c->Address, c->City, c->Phone, c->Mobile};
}

TLineFocus TDmNewInvDctr::getCustDetails(const QString& CustVat, int CustmId)
{
    TDocumentCalculator& d = doc();
    d.getCustDetails(CustVat, CustmId);
    m_custRec1 = contactOf(CustVat, CustmId);
    if (d.vInvCmd() != tInvCmd::cmnewInvo)
        return TLineFocus::None;
    // The header passes its checks without lines; the receipt's line follows.
    d.postHeader();
    // Read before appendLine, which may change the answer.
    const bool firstLine = d.lines().isEmpty();
    d.appendLine();
    if (!firstLine)
        return TLineFocus::Description;
    d.getMtrlDetails(MedicalServicesCode);
    d.setLineQty(1);
    return TLineFocus::Price;
}

void TDmNewInvDctr::getDctrCustDetails(const QString& CustVat, int CustmId)
{
    const std::optional<TCustomerInfo> c = lookups().Customer(CustVat, CustmId);
    // The record found must carry the very VAT number asked for; nothing is stored before this
    // check passes.
    if (!c || c->VatNum.isEmpty() || c->VatNum != CustVat)
        throw Error(TDocumentCalculator::UnknownPatient);
    m_custRec2 = TCustomerFields{c->Address, c->City, c->Phone, c->Mobile};
    doc().setPriceCatg(c->PriceCatg.value_or(0));
    doc().setCustAcnID(c->CustAcnID.value_or(0));
}

QString TDmNewInvDctr::pCustVatNum()
{
    const std::optional<int> custId = doc().header().CustID;
    if (!custId)
        return {};
    return database().scalar(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE CustID = ?"), {*custId}).toString();
}

} // namespace qv
