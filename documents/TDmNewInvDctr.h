#pragma once

#include "documents/TDmNewInv.h"

namespace qv {

// A patient's contact details as the doctors' editor shows them beside the
// name (never written back).
struct TCustomerFields {
    QString CustAddress;
    QString CustCity;
    QString CustPhone;
    QString CustMobile;
};

// Where the editor puts the focus after a patient was filled in.
enum class TLineFocus { None, Description, Price };

// The doctors' edition of the sales document: receipts for services to
// patients. It is the general document (TDmNewInv) under the doctors'
// TDocumentEdition, plus what choosing a patient does in this edition.
class TDmNewInvDctr : public TDmNewInv {
public:
    TDmNewInvDctr(IDocumentLookups& lookups, Database& db);

    // The patient chosen in the editor. On a new document the header is
    // posted and a line started: the first one with the medical-services
    // item, quantity 1, waiting for its price. Raises UnknownPatient.
    TLineFocus getCustDetails(const QString& CustVat, int CustmId);
    // The patient of an opened document: its contact details and price zone.
    void getDctrCustDetails(const QString& CustVat, int CustmId);

    // The patient chosen in the editor, and the one of an opened document.
    const TCustomerFields& CustRec1() const { return m_custRec1; }
    const TCustomerFields& CustRec2() const { return m_custRec2; }
    // The VAT number of the document's patient as stored; empty when none.
    QString pCustVatNum();

    // The item the first line of a new receipt takes.
    static inline const QString MedicalServicesCode = QStringLiteral("000001");

private:
    TCustomerFields contactOf(const QString& vatNum, int custId);

    TCustomerFields m_custRec1;
    TCustomerFields m_custRec2;
};

} // namespace qv
