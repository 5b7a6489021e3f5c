#pragma once

#include "documents/DocumentRecords.h"
#include "shell/app/MyDataRec.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace qv {

// A current VAT rate of one category (a VAT row without end date).
struct TVatRate {
    int VatID = 0;
    double VatPercent = 0;    // normal rate
    double VatLowPercent = 0; // rate of the reduced regime
};

// What the document computation reads of a series.
struct TSeriesInfo {
    int SeriesID = 0;
    QString SeriesCode;
    int SeriesType = 0;    // 1 goods, 2 services
    int UsePrice = 0;      // 0 none, 1 wholesale, 2 retail
    int RetailVatMode = 0; // 1: retail prices include VAT
    int SrSaleMv = 0;
    int SrValMv = 0;
    std::optional<int> MyData_invoiceTypeID;
    std::optional<int> MyData_vatExemptionCategory;
    bool InvSigned = false;
    bool UseMtrlDesc2 = false;
    int SpecialInvoiceType = 0; // 1 credit VAT
    QString SeriesName;
    QString PrintName;
    bool IsActive = true;
    std::optional<int> CnSeries; // the series that cancels documents of this one
    int CancelDate = 1;          // 1: a cancellation carries the cancelled document's date
    bool IsManual = false;       // numbers typed by the user
    int MyData_sendDoc = 0;
    bool isDeliveryNote = false;
    bool ReverseDeliveryNote = false;
    std::optional<int> Cseriesid;        // series of the accommodation-fee documents
    std::optional<int> SrAcmdnTaxMtrlID; // their fee item
};

// A material as the line fill-in reads it; empty prices read as 0.
struct TMaterialInfo {
    int MtrlID = 0;
    QString MtrlCode;
    QString MtrlDesc;
    QString MtrlDesc2;
    int Kind = 1; // 1 goods, 2 services
    int VatCat = 0;
    QString Shortcut; // unit symbol
    double Price = 0;
    double PriceRet = 0;
    std::array<double, 12> PriceZone{};    // Price01 .. Price12 (price zones 101 .. 112)
    std::array<double, 12> PriceRetZone{}; // PriceRet01 .. PriceRet12
    int MtrType = 0;
    std::optional<int> ExpID;
    double MtrExpVal = 0; // the charge's value per unit
    bool IsActive = true;
    std::optional<int> Cashier_DeptNum;
};

// A charge (EXPENSES row).
struct TChargeInfo {
    int ExpID = 0;
    QString ExpName;
    std::optional<int> MyData_ExpType;
    std::optional<int> MyData_ExpCatId;
    int ExpVatCat = 0;
    double ExpVal = 0;     // an amount or a percentage, by ExpCalcMethod
    int ExpCalcMethod = 0; // 0 given on the document, 1 the charge's value, 2 percentage
    int ExpType = 0;
    bool ExpIsActive = true;
    bool ExpReducesAmount = false;
};

// A customer as the customer fill-in reads it.
struct TCustomerInfo {
    int CustID = 0;
    QString CustName;
    QString VatNum;
    QString CustCode;
    std::optional<int> LowVat;
    std::optional<int> PaymentID;
    QString RcptCardNum;
    QString NoVatArticle;
    std::optional<int> MyData_vatExemptionCategory;
    std::optional<int> PriceCatg;
    std::optional<int> CustAcnID;
    QString AAITCode;
    QString B2GPartyName;
    QString B2G_OrganizationalUnitName;
    QString B2G_OrganizationalUnitCode;
    QString Address;
    std::optional<int> MyData_branchCode;
    QString StreetNumber;
    QString Zip;
    QString City;
    QString Phone;
    QString Mobile;
};

// The workstation's settings that documents follow (its APPLPARAMS row).
struct TWorkstationInfo {
    std::optional<int> SeriesID; // default series of a new document
    bool UseRcmndCustm = false;
    bool RepeatedInv = false;
    bool RepeatedInvLine = false;
    std::optional<int> RcmndCustmId;
    int AcmdnTaxSeriesID = 0;
    int AcmdnTaxMtrlID = 0;
    int DriverB = 0;  // the fiscal device mode
    QString Printer;  // the printer of signed documents (the device's)
};

// Everything the document computation needs from the database. The model is
// given one; tests give it fixed data.
class IDocumentLookups {
public:
    virtual ~IDocumentLookups() = default;

    // The current rate of every VAT category (VAT rows whose EndDate is NULL).
    virtual QList<TVatRate> CurrentVatRates() = 0;
    // The rate of a category valid on a day (the row with the earliest end
    // date not before it), normal or reduced; 0 when the category has none.
    // Lookups without dated rates answer the current one.
    virtual double VatPercentOn(int vatId, const QDateTime& date, bool low)
    {
        Q_UNUSED(date);
        for (const TVatRate& rate : CurrentVatRates())
            if (rate.VatID == vatId)
                return low ? rate.VatLowPercent : rate.VatPercent;
        return 0;
    }
    // The series, or nothing when there is no such series.
    virtual std::optional<TSeriesInfo> Series(int seriesId) = 0;
    // The series changed since it was read: the next Series() reads it again.
    virtual void ForgetSeries(int /*seriesId*/) {}
    // The material whose code is the text (active or not), or else the active
    // material whose barcode is the text; nothing when neither exists.
    virtual std::optional<TMaterialInfo> FindMaterial(const QString& codeOrBarcode) = 0;
    // The charge by its id, active or not; nothing when it does not exist.
    virtual std::optional<TChargeInfo> Charge(int expId) = 0;
    // The stored VAT analysis of a saved document, one row per VAT percentage.
    virtual QList<TVatAnalRow> StoredVatAnalysis(int invId) = 0;
    // The workstation is an accommodation business (its IsHotel parameter).
    virtual bool IsHotelWorkstation() = 0;
    // The workstation's fiscal driver when it is a cash register (7 or more), else -1.
    virtual int CashierType() = 0;

    // The customer with this id, found only when its VAT number is the text
    // given or is not NULL; nothing otherwise.
    virtual std::optional<TCustomerInfo> Customer(const QString& vatNum, int custId) = 0;
    // An active branch of the company; nothing when it is not one.
    virtual std::optional<TPlaceInfo> CompanyBranch(int branchId) = 0;
    // The company's seat.
    virtual TPlaceInfo CompanyAddress() = 0;
    // An active branch of the customer; nothing when it is not one.
    virtual std::optional<TPlaceInfo> CustomerBranch(int custBranchId, int custId) = 0;
    virtual TWorkstationInfo Workstation() = 0;
    // The company's myDATA and provider settings.
    virtual TMyDataRec MyDataRec() = 0;
    // Another document of the series has this number in the year of the date.
    virtual bool InvoiceNumberTaken(int invId, const QDate& invDate, int seriesId, int invNum) = 0;

    // The series of the accommodation-fee documents of a document, and the fee
    // item of such a series (0 when it has none).
    virtual int AccommodationTaxSeries(int invId) = 0;
    virtual int AccommodationTaxMaterial(int seriesId) = 0;
    // The document was transmitted and has its MARK.
    virtual bool MarkExists(int invId) = 0;
    // The document is staged for myDATA.
    virtual bool StagedForMyData(int invId) = 0;
};

} // namespace qv
