#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv {

// The fiscal signature devices of type A that read a mark text from the
// printed document (APPLPARAMS DriverB).
enum class TMarkDevice { AfpSbox = 1, Samtec = 3, Carat = 4, Algobox = 5, Synthex = 6 };

// What a mark text is built from, as the print module reads it for one document.
struct TMarkDocument {
    struct VatRow {
        int vatCat = 0;
        double amount = 0;
        double vatAmount = 0;
    };
    struct Charge {
        int expType = 0;
        double expVal = 0;
    };
    // The document that a cancellation cancels (from its series and GSISSERIES).
    struct Cancelled {
        QVariant gsisSeriesCode;
        int invNum = 0;
        QVariant seriesSr;
    };

    QString issuerAfm;         // COMPANY AFM
    QString vatNum;            // the customer's
    QString cardNum;           // RcptCardNum
    QVariant gsisSeriesCode;   // the tax authority's document type; null is refused
    QString exemptionNum;      // MyData_vatExemptionCategoryNum
    QDateTime invDate;
    QDateTime invStTime;
    QString seriesSr;
    int invNum = 0;
    int srSaleMv = 0;          // the series' kind (SaleKind)
    int srValMv = 1;           // the sign of the document's value
    int lowVat = 0;
    double totAmount = 0;
    QString email;             // written by AFP SBOX in e-mail mode only
    bool emailMode = false;
    std::vector<VatRow> vat;   // the VAT analysis rows in order
    std::vector<Charge> charges;
    std::optional<Cancelled> cancelled; // looked up for a cancellation; empty when not found
};

// The mark text of the document for the device; raises qv::Error with the
// print module's texts for a cancellation whose document is missing, a series
// without a document type and a number that is not above 0.
QString BuildSignatureMarks(TMarkDevice device, const TMarkDocument& doc);

// Adds the charges of types 0 and 1 to the running total and answers whether
// their sum is not 0.
bool SumDocumentCharges(const std::vector<TMarkDocument::Charge>& charges, double& total);

// Texts of the mark builders.
namespace marktexts {
inline const QString CancelledNotFound = QStringLiteral("Δεν βρέθηκε ο κωδικός του παραστατικού που ακυρώνεται");
inline const QString NoTaxDocumentType =
    QStringLiteral("Προσοχή!!! Δεν έχει οριστεί παραστατικό\r\nεφορίας στη σειρά του παραστατικού.");
inline const QString WrongNumber = QStringLiteral("Προσοχή!!! Υπάρχει λάθος στον αριθμό του παραστατικού.");
} // namespace marktexts

} // namespace qv
