/*
 * Answers the document computation's lookups from memory, so its tests need no database. The
 * constructor fills hashes of series, materials and charges, and the overrides read them at call
 * time, returning copies. The data is public: a test can change a rate, add a customer or switch
 * the hotel flag, and the next call sees it. Materials point to charges through ExpID, so the two
 * tables must agree on the charge ids.
 */
#pragma once

#include "documents/IDocumentLookups.h"

#include <QHash>

namespace qv::test {

// Fixed master data for the document computation, as a small company would
// have it: the current VAT rates of the seeded categories, a handful of series,
// materials and charges.
class FakeDocumentLookups : public IDocumentLookups {
public:
    // Series
    static constexpr int kWholesale = 1;        // goods invoice, prices without VAT
    // Differs from kRetailNoVat in RetailVatMode alone, so a test using both isolates the effect
    // of prices that include VAT.
    static constexpr int kRetailWithVat = 2;    // retail receipt, prices with VAT
    static constexpr int kServices = 3;         // services invoice
    static constexpr int kRetailNoVat = 4;      // retail prices, without VAT
    static constexpr int kRetailServices = 5;   // services receipt (myDATA 11.2)
    static constexpr int kCreditVat = 6;        // credit-VAT series
    static constexpr int kNoPrice = 7;          // delivery note: no price, no value movement
    static constexpr int kSignedRetail = 8;     // retail receipt printed through a cash register
    static constexpr int kSecondDesc = 9;       // invoice printing the second description
    // Charges
    static constexpr int kWithholding = 1;      // -20 % of the line, myDATA 1 / category 3
    // Charge ids overlap the series ids above, which is harmless because each kind has its own
    // hash, but the constants must not be mixed.
    static constexpr int kBagFee = 2;           // plastic-bag fee, valued per unit, VAT 24 %
    static constexpr int kStampDuty = 3;        // 3.6 % of the net amount
    static constexpr int kPacking = 4;          // fixed 2.50 + VAT 24 %
    static constexpr int kSpecialFee = 5;       // valued on the document, no VAT
    static constexpr int kAccommodation = 6;    // accommodation fee, no VAT
    static constexpr int kOtherWithheld = 7;    // kept apart from the amount due

    FakeDocumentLookups()
    {
        // Each entry starts with the VAT category, followed by its rate: category 3 gives 24 %,
        // category 2 gives 13 %. Categories 0 and 4 both carry zero, so a zero rate does not
        // identify the category.
        rates = {{0, 0, 0}, {1, 6, 4}, {2, 13, 9}, {3, 24, 17}, {4, 0, 0}};

        // Stores the series, then returns a reference to the stored copy so that a caller can set
        // one more field in the same statement. Use it before the next insert, as a growing QHash
        // may move its entries.
        auto series = [this](int id, int type, int usePrice, int retailVatMode, int saleMv, int valMv,
                             std::optional<int> invoiceType) -> TSeriesInfo& {
            TSeriesInfo s;
            s.SeriesID = id;
            s.SeriesCode = QStringLiteral("S%1").arg(id);
            s.SeriesType = type;
            s.UsePrice = usePrice;
            s.RetailVatMode = retailVatMode;
            s.SrSaleMv = saleMv;
            s.SrValMv = valMv;
            s.MyData_invoiceTypeID = invoiceType;
            seriesById.insert(id, s);
            return seriesById[id];
        };
        series(kWholesale, 1, 1, 0, 130, 1, 1);
        series(kRetailWithVat, 1, 2, 1, 120, 1, 20);
        series(kServices, 2, 1, 0, 130, 1, 2);
        series(kRetailNoVat, 1, 2, 0, 120, 1, 20);
        series(kRetailServices, 2, 1, 0, 120, 1, 21);
        series(kCreditVat, 1, 1, 0, 130, 1, 1).SpecialInvoiceType = 1;
        // Both UsePrice and SrValMv are 0 here, the combination that gives a document with neither
        // prices nor value movement.
        series(kNoPrice, 1, 0, 0, 110, 0, 17);
        series(kSignedRetail, 1, 2, 1, 120, 1, 20).InvSigned = true;
        series(kSecondDesc, 1, 1, 0, 130, 1, 1).UseMtrlDesc2 = true;

        // Works like the series helper, but is keyed by material code instead of id; a repeated
        // code would replace the earlier material.
        auto material = [this](int id, const QString& code, int kind, int vatCat, double price,
                               double priceRet) -> TMaterialInfo& {
            TMaterialInfo m;
            m.MtrlID = id;
            m.MtrlCode = code;
            m.MtrlDesc = QStringLiteral("Περιγραφή ") + code;
            m.MtrlDesc2 = QStringLiteral("Description ") + code;
            m.Kind = kind;
            m.VatCat = vatCat;
            m.Shortcut = QStringLiteral("ΤΕΜ");
            m.Price = price;
            m.PriceRet = priceRet;
            materials.insert(code, m);
            return materials[code];
        };
        TMaterialInfo& lamp = material(1, "A100", 1, 3, 10.50, 12.40);
        // Zone indexes count from 0, so index 2 is the third price. A customer in that zone would
        // see 9.00 instead of 10.50, or 11.00 instead of 12.40 at retail.
        lamp.PriceZone[2] = 9.00;     // Price03
        lamp.PriceRetZone[2] = 11.00; // PriceRet03
        // Maps a barcode to a material code, not to the material itself, so A100 must exist under
        // exactly that code for the barcode to resolve.
        barcodes.insert("5200000000017", "A100");
        material(2, "B200", 1, 2, 50.00, 56.50).Cashier_DeptNum = 1;
        TMaterialInfo& consulting = material(3, "S300", 2, 3, 300.00, 300.00);
        // Ties the service to the 20 % withholding: a line of 300.00 gives -60.00.
        consulting.ExpID = kWithholding;
        TMaterialInfo& bag = material(4, "BAG", 1, 3, 0, 0);
        bag.MtrType = 1;
        bag.ExpID = kBagFee;
        // The bag has no price of its own; its value is the fee per unit, so 3 bags bear 0.21
        // before VAT.
        bag.MtrExpVal = 0.07;
        // An inactive material, still returned when asked for by code, so the caller can see
        // IsActive and decide.
        material(5, "OLD", 1, 3, 5.00, 6.20).IsActive = false;
        // Carries the fixed packing charge: 2.50 plus 24 % VAT comes to 3.10.
        material(6, "C500", 1, 3, 40.00, 49.60).ExpID = kPacking;
        TMaterialInfo& special = material(7, "D600", 1, 3, 20.00, 24.80);
        special.ExpID = kSpecialFee;
        // The charge itself has value 0, so the 0.50 can come only from the material.
        special.MtrExpVal = 0.50;
        material(8, "S700", 2, 3, 80.00, 99.20);

        auto charge = [this](int id, const QString& name, std::optional<int> mydataType, std::optional<int> category,
                             int vatCat, double value, int method, int type, bool reduces) {
            TChargeInfo c;
            c.ExpID = id;
            c.ExpName = name;
            c.MyData_ExpType = mydataType;
            c.MyData_ExpCatId = category;
            c.ExpVatCat = vatCat;
            c.ExpVal = value;
            c.ExpCalcMethod = method;
            c.ExpType = type;
            c.ExpReducesAmount = reduces;
            chargesById.insert(id, c);
        };
        // Method 2 goes with a percentage, here and for the stamp duty, and method 1 with the
        // fixed packing amount. The negative value makes this charge a deduction.
        charge(kWithholding, "Παρακράτηση Φόρου 20%", 1, 3, 0, -20, 2, 1, false);
        charge(kBagFee, "Περιβαλλοντικό τέλος", 2, 23, 3, 0.07, 0, 5, true);
        charge(kStampDuty, "Χαρτόσημο 3,6%", 4, 11, 0, 3.6, 2, 3, true);
        charge(kPacking, "Έξοδα συσκευασίας", 3, 12, 3, 2.50, 1, 4, true);
        charge(kSpecialFee, "Ειδικό τέλος", 2, 14, 0, 0, 0, 4, true);
        charge(kAccommodation, "Τέλος Ανθεκτικότητας Κλιματικής Κρίσης", 3, 65, 0, 1.50, 0, 2, true);
        charge(kOtherWithheld, "Λοιπές Παρακρατήσεις", 1, 4, 0, 0, 0, 6, false);
    }

    QList<TVatRate> CurrentVatRates() override { return rates; }
    std::optional<TSeriesInfo> Series(int id) override
    {
        // Tested explicitly because value() would return a default-built series for an unknown id,
        // which the caller could not tell from a real one.
        if (!seriesById.contains(id))
            return std::nullopt;
        return seriesById.value(id);
    }
    std::optional<TMaterialInfo> FindMaterial(const QString& text) override
    {
        // Counted before any search, so misses count as well as hits and a test can check how
        // often the computation asks.
        ++materialLookups;
        // A code match wins over a barcode and is returned even if the material is inactive.
        if (materials.contains(text))
            return materials.value(text);
        // An unknown barcode yields an empty code and ends in nullopt. "5200000000017" is no
        // material code, so it becomes A100, which is active and is returned; an inactive material
        // is not found this way.
        const QString code = barcodes.value(text);
        if (!code.isEmpty() && materials.value(code).IsActive)
            return materials.value(code);
        return std::nullopt;
    }
    std::optional<TChargeInfo> Charge(int id) override
    {
        if (!chargesById.contains(id))
            return std::nullopt;
        return chargesById.value(id);
    }
    // An invoice without stored rows gives an empty list, not an error.
    QList<TVatAnalRow> StoredVatAnalysis(int invId) override { return storedAnalysis.value(invId); }
    bool IsHotelWorkstation() override { return hotel; }
    int CashierType() override { return cashierType; }
    // The text argument is ignored; only the id selects the customer, and none exists until a test
    // adds one.
    std::optional<TCustomerInfo> Customer(const QString&, int custId) override
    {
        if (!customers.contains(custId))
            return std::nullopt;
        return customers.value(custId);
    }
    std::optional<TPlaceInfo> CompanyBranch(int) override { return std::nullopt; }
    TPlaceInfo CompanyAddress() override { return company; }
    std::optional<TPlaceInfo> CustomerBranch(int, int) override { return std::nullopt; }
    TWorkstationInfo Workstation() override { return workstation; }
    TMyDataRec MyDataRec() override { return myData; }
    // No number is ever reported as taken, so a test of duplicate numbering needs an override of
    // this method.
    bool InvoiceNumberTaken(int, const QDate&, int, int) override { return false; }
    int AccommodationTaxSeries(int) override { return 0; }
    int AccommodationTaxMaterial(int) override { return 0; }
    bool MarkExists(int) override { return false; }
    bool StagedForMyData(int) override { return false; }

    QList<TVatRate> rates;
    QHash<int, TSeriesInfo> seriesById;
    QHash<QString, TMaterialInfo> materials;
    QHash<QString, QString> barcodes;
    QHash<int, TChargeInfo> chargesById;
    QHash<int, QList<TVatAnalRow>> storedAnalysis;
    QHash<int, TCustomerInfo> customers;
    TPlaceInfo company;
    TWorkstationInfo workstation;
    TMyDataRec myData;
    bool hotel = false;
    // Stays -1 unless a test assigns another type.
    int cashierType = -1;
    int materialLookups = 0;
};

} // namespace qv::test
