#pragma once

#include <QList>
#include <QString>

namespace qv {

// The kinds of sales document, by the behaviour code of their series
// (SERIES.SrSaleMv, "ΕΙΔΟΣ ΚΙΝΗΣΗΣ ΠΑΡΑΣΤΑΤΙΚΟΥ"): the one name of each kind.
// A rule that asks what kind a document is names it here, never by its code.
namespace SaleKind {

inline constexpr int DeliveryNote = 110;       // "Δελτίο αποστολής"
inline constexpr int RetailReceipt = 120;      // "Απόδειξη λιανικής"
inline constexpr int Invoice = 130;            // "Τιμολόγιο"
inline constexpr int CreditNote = 140;         // "Πιστωτικό"
inline constexpr int ReturnReceipt = 150;      // "Απόδειξη επιστροφής"
inline constexpr int Cancellation = 160;       // "Ακυρωτικό": names the document it cancels (InvIDS)
inline constexpr int Order = 201;              // "Παραγγελία"
inline constexpr int Offer = 202;              // "Προσφορά"
inline constexpr int RetailDeliveryNote = 210; // "Δελτίο αποστ. Λιανικής"

} // namespace SaleKind

// The myDATA document types that the program's rules name, by their key
// (AADE_InvoiceTypes.MyData_invoiceTypeID), with the type's code beside it.
namespace InvoiceTypeId {

inline constexpr int SupplementarySale = 6;     // 1.6
inline constexpr int SupplementaryService = 10; // 2.4
inline constexpr int AcquisitionTitle = 11;     // 3.1
inline constexpr int AcquisitionRefused = 12;   // 3.2
inline constexpr int CorrelatedCredit = 13;     // 5.1
inline constexpr int UncorrelatedCredit = 14;   // 5.2
inline constexpr int SelfSupply = 19;           // 8.2
inline constexpr int RetailSale = 20;           // 11.1
inline constexpr int RetailService = 21;        // 11.2
inline constexpr int SimplifiedInvoice = 22;    // 11.3
inline constexpr int RetailCredit = 23;         // 11.4
inline constexpr int RetailThirdParty = 24;     // 11.5
inline constexpr int DeliveryNote = 28;         // 9.3, the only type a reverse movement takes

// 11.1 to 11.5
inline const QList<int> Retail = {RetailSale, RetailService, SimplifiedInvoice, RetailCredit, RetailThirdParty};

} // namespace InvoiceTypeId

// A delivery note: its myDATA type (its own, else its series') is the
// delivery note's, or its series is one of delivery notes (also one without
// a myDATA type yet, as before the goods-movement series were marked).
inline bool IsDeliveryNote(int invoiceTypeId, int saleKind)
{
    return invoiceTypeId == InvoiceTypeId::DeliveryNote || saleKind == SaleKind::DeliveryNote
           || saleKind == SaleKind::RetailDeliveryNote;
}

// The GSIS series code of the special cancelling document.
inline constexpr int SpecialCancellingGsisCode = 215;

// The special cancelling document ("Ειδικό Ακυρωτικό Στοιχείο"): a
// cancellation of a series whose GSIS code is 215. It has no staging of its
// own: staging it marks the staging of the document it cancels (InvIDS)
// cancelled, and it travels as that document's cancellation, whether or not
// its own series sends or has a myDATA type. The one rule for the staging, the
// road after the issue and the recovery of documents left unstaged.
inline bool IsSpecialCancellingDocument(int saleKind, int gsisSeriesCode)
{
    return saleKind == SaleKind::Cancellation && gsisSeriesCode == SpecialCancellingGsisCode;
}
// The same rule over a series `s` and its GSIS series `g` (a LEFT JOIN of
// GSISSERIES g ON g.GsisSeriesID = s.GsisSeriesID), for a query.
inline QString SpecialCancellingDocumentSql()
{
    return QStringLiteral("(s.SrSaleMv = %1 AND COALESCE(g.GsisSeriesCode, 0) = %2)")
        .arg(SaleKind::Cancellation)
        .arg(SpecialCancellingGsisCode);
}

// The move purpose "other" (its title goes with it) and the account of a line
// exempt from VAT under article 19.5 (not a VAT line).
inline constexpr int OtherMovePurpose = 19;
inline constexpr int NotVat195Account = 995;

} // namespace qv
