#include "documents/TDbDocumentLookups.h"

#include "shell/db/StoredValues.h"
#include "shell/app/TDmMain.h"
#include "shell/db/Database.h"
#include "shell/db/Numbering.h"

#include <QSqlQuery>

namespace qv {

namespace {

constexpr int kFirstCashRegisterDriver = 7;

double zeroWhenEmpty(const QSqlRecord& r, const QString& name) { return dbv::field(r, name).toDouble(); }

TPlaceInfo placeOf(const QSqlRecord& r, const char* branchCode, const char* address, const char* street,
                   const char* zip, const char* city)
{
    TPlaceInfo p;
    p.BranchCode = dbv::toInt(dbv::field(r, branchCode));
    p.Address = dbv::toText(dbv::field(r, address));
    p.StreetNumber = dbv::toText(dbv::field(r, street));
    p.Zip = dbv::toText(dbv::field(r, zip));
    p.City = dbv::toText(dbv::field(r, city));
    return p;
}

} // namespace

void TDbDocumentLookups::Refresh()
{
    m_series.clear();
    m_charges.clear();
}

QList<TVatRate> TDbDocumentLookups::CurrentVatRates()
{
    QList<TVatRate> rates;
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT VatID, VatPercent, VatLowPercent, EndDate FROM VAT WHERE EndDate IS NULL ORDER BY VatID"));
    while (q.next())
        rates.append(TVatRate{q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble()});
    return rates;
}

std::optional<TSeriesInfo> TDbDocumentLookups::Series(int seriesId)
{
    const auto cached = m_series.constFind(seriesId);
    if (cached != m_series.cend())
        return *cached;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM SERIES WHERE SeriesID = ?"), {seriesId});
    std::optional<TSeriesInfo> found;
    if (q.next()) {
        const QSqlRecord r = q.record();
        TSeriesInfo s;
        s.SeriesID = dbv::field(r, "SeriesID").toInt();
        s.SeriesCode = dbv::toText(dbv::field(r, "SeriesCode"));
        s.SeriesName = dbv::toText(dbv::field(r, "SeriesName"));
        s.PrintName = dbv::toText(dbv::field(r, "PrintName"));
        s.SeriesType = dbv::field(r, "SeriesType").toInt();
        s.UsePrice = dbv::field(r, "UsePrice").toInt();
        s.RetailVatMode = dbv::field(r, "RetailVatMode").toInt();
        s.SrSaleMv = dbv::field(r, "SrSaleMv").toInt();
        s.SrValMv = dbv::field(r, "SrValMv").toInt();
        s.MyData_invoiceTypeID = dbv::toInt(dbv::field(r, "MyData_invoiceTypeID"));
        s.MyData_vatExemptionCategory = dbv::toInt(dbv::field(r, "MyData_vatExemptionCategory"));
        s.InvSigned = dbv::toBool(dbv::field(r, "InvSigned"));
        s.UseMtrlDesc2 = dbv::toBool(dbv::field(r, "UseMtrlDesc2"));
        s.SpecialInvoiceType = dbv::field(r, "SpecialInvoiceType").toInt();
        s.IsActive = dbv::toBool(dbv::field(r, "IsActive"));
        s.CnSeries = dbv::toInt(dbv::field(r, "CnSeries"));
        s.CancelDate = dbv::field(r, "CancelDate").toInt();
        s.IsManual = dbv::toBool(dbv::field(r, "IsManual"));
        s.MyData_sendDoc = dbv::field(r, "MyData_sendDoc").toInt();
        s.isDeliveryNote = dbv::toBool(dbv::field(r, "isDeliveryNote"));
        s.ReverseDeliveryNote = dbv::toBool(dbv::field(r, "ReverseDeliveryNote"));
        s.Cseriesid = dbv::toInt(dbv::field(r, "Cseriesid"));
        s.SrAcmdnTaxMtrlID = dbv::toInt(dbv::field(r, "SrAcmdnTaxMtrlID"));
        found = s;
    }
    m_series.insert(seriesId, found);
    return found;
}

std::optional<TMaterialInfo> TDbDocumentLookups::FindMaterial(const QString& codeOrBarcode)
{
    // The code finds any material, the barcode only an active one; a code
    // wins over another material's barcode. Two reads, so that the code is
    // found through its index.
    const QString select = QStringLiteral("SELECT m.*, u.Shortcut FROM MTRLS m "
                                          "INNER JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID WHERE ");
    QSqlQuery q = m_db.exec(select + QStringLiteral("m.MtrlCode = ?"), {codeOrBarcode});
    if (!q.next()) {
        q = m_db.exec(select + QStringLiteral("m.Barcode = ? AND m.IsActive = 1 ORDER BY m.MtrlID")
                          + m_db.dialect().limit(1),
                      {codeOrBarcode});
        if (!q.next())
            return std::nullopt;
    }
    const QSqlRecord r = q.record();
    TMaterialInfo m;
    m.MtrlID = dbv::field(r, "MtrlID").toInt();
    m.MtrlCode = dbv::toText(dbv::field(r, "MtrlCode"));
    m.MtrlDesc = dbv::toText(dbv::field(r, "MtrlDesc"));
    m.MtrlDesc2 = dbv::toText(dbv::field(r, "MtrlDesc2"));
    m.Kind = dbv::field(r, "Kind").toInt();
    m.VatCat = dbv::field(r, "VatCat").toInt();
    m.Shortcut = dbv::toText(dbv::field(r, "Shortcut"));
    m.Price = zeroWhenEmpty(r, QStringLiteral("Price"));
    m.PriceRet = zeroWhenEmpty(r, QStringLiteral("PriceRet"));
    for (int zone = 1; zone <= 12; ++zone) {
        const QString suffix = QStringLiteral("%1").arg(zone, 2, 10, QLatin1Char('0'));
        m.PriceZone[size_t(zone - 1)] = zeroWhenEmpty(r, QStringLiteral("Price") + suffix);
        m.PriceRetZone[size_t(zone - 1)] = zeroWhenEmpty(r, QStringLiteral("PriceRet") + suffix);
    }
    m.MtrType = dbv::field(r, "MtrType").toInt();
    m.ExpID = dbv::toInt(dbv::field(r, "ExpID"));
    m.MtrExpVal = zeroWhenEmpty(r, QStringLiteral("MtrExpVal"));
    m.IsActive = dbv::toBool(dbv::field(r, "IsActive"));
    m.Cashier_DeptNum = dbv::toInt(dbv::field(r, "Cashier_DeptNum"));
    return m;
}

std::optional<TChargeInfo> TDbDocumentLookups::Charge(int expId)
{
    const auto cached = m_charges.constFind(expId);
    if (cached != m_charges.cend())
        return *cached;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM EXPENSES WHERE ExpID = ?"), {expId});
    std::optional<TChargeInfo> found;
    if (q.next()) {
        const QSqlRecord r = q.record();
        TChargeInfo c;
        c.ExpID = dbv::field(r, "ExpID").toInt();
        c.ExpName = dbv::toText(dbv::field(r, "ExpName"));
        c.MyData_ExpType = dbv::toInt(dbv::field(r, "MyData_ExpType"));
        c.MyData_ExpCatId = dbv::toInt(dbv::field(r, "MyData_ExpCatId"));
        c.ExpVatCat = dbv::field(r, "ExpVatCat").toInt();
        c.ExpVal = dbv::field(r, "ExpVal").toDouble();
        c.ExpCalcMethod = dbv::field(r, "ExpCalcMethod").toInt();
        c.ExpType = dbv::field(r, "ExpType").toInt();
        c.ExpIsActive = dbv::toBool(dbv::field(r, "ExpIsActive"));
        c.ExpReducesAmount = dbv::toBool(dbv::field(r, "ExpReducesAmount"));
        found = c;
    }
    m_charges.insert(expId, found);
    return found;
}

QList<TVatAnalRow> TDbDocumentLookups::StoredVatAnalysis(int invId)
{
    QList<TVatAnalRow> rows;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT VatPerc, SUM(Qty) AS Qty, SUM(NetAmount) AS NetAmount, "
                                           "SUM(Amount) AS Amount, SUM(VatAmount) AS VatAmount, "
                                           "SUM(PayAmount + VatAmount) AS TotAmount FROM V_InvoiceVat "
                                           "WHERE InvID = ? GROUP BY VatPerc ORDER BY VatPerc"),
                            {invId});
    while (q.next()) {
        TVatAnalRow row;
        row.VatPerc = q.value(0).toDouble();
        row.Qty = q.value(1).toDouble();
        row.NetAmount = q.value(2).toDouble();
        row.Amount = q.value(3).toDouble();
        row.VatAmount = q.value(4).toDouble();
        row.TotAmount = q.value(5).toDouble();
        rows.append(row);
    }
    return rows;
}

bool TDbDocumentLookups::IsHotelWorkstation() { return dbv::toBool(m_main.Param(QStringLiteral("IsHotel"))); }

int TDbDocumentLookups::CashierType()
{
    const int driver = m_main.Param(QStringLiteral("DriverB")).toInt();
    return driver >= kFirstCashRegisterDriver ? driver : -1;
}

std::optional<TCustomerInfo> TDbDocumentLookups::Customer(const QString& vatNum, int custId)
{
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT * FROM CUSTOMERS WHERE (VatNum = ? OR VatNum IS NOT NULL) AND CustID = ?"),
        {vatNum, custId});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    TCustomerInfo c;
    c.CustID = dbv::field(r, "CustID").toInt();
    c.CustName = dbv::toText(dbv::field(r, "CustName"));
    c.VatNum = dbv::toText(dbv::field(r, "VatNum"));
    c.CustCode = dbv::toText(dbv::field(r, "CustCode"));
    c.LowVat = dbv::toInt(dbv::field(r, "LowVat"));
    c.PaymentID = dbv::toInt(dbv::field(r, "PaymentID"));
    c.RcptCardNum = dbv::toText(dbv::field(r, "RcptCardNum"));
    c.MyData_vatExemptionCategory = dbv::toInt(dbv::field(r, "MyData_vatExemptionCategory"));
    c.PriceCatg = dbv::toInt(dbv::field(r, "PriceCatg"));
    c.CustAcnID = dbv::toInt(dbv::field(r, "CustAcnID"));
    c.AAITCode = dbv::toText(dbv::field(r, "AAITCode"));
    c.B2GPartyName = dbv::toText(dbv::field(r, "B2GPartyName"));
    c.B2G_OrganizationalUnitName = dbv::toText(dbv::field(r, "B2G_OrganizationalUnitName"));
    c.B2G_OrganizationalUnitCode = dbv::toText(dbv::field(r, "B2G_OrganizationalUnitCode"));
    const TPlaceInfo place = placeOf(r, "MyData_branchCode", "Address", "StreetNumber", "Zip", "City");
    c.Address = place.Address;
    c.MyData_branchCode = place.BranchCode;
    c.StreetNumber = place.StreetNumber;
    c.Zip = place.Zip;
    c.City = place.City;
    return c;
}

std::optional<TPlaceInfo> TDbDocumentLookups::CompanyBranch(int branchId)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM BRANCH WHERE BRANCHID = ? AND COMPANY = ? AND ISACTIVE = 1"),
                            {branchId, m_main.GetMyDataRec().Company});
    if (!q.next())
        return std::nullopt;
    return placeOf(q.record(), "MYDATA_BRANCHCODE", "ADDRESS", "STREETNUMBER", "ZIP", "CITY");
}

TPlaceInfo TDbDocumentLookups::CompanyAddress()
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM COMPANY ORDER BY COMPANY") + m_db.dialect().limit(1));
    if (!q.next())
        return {};
    return placeOf(q.record(), "MyData_branchCode", "ADDRESS", "STREETNUMBER", "ZIP", "CITY");
}

std::optional<TPlaceInfo> TDbDocumentLookups::CustomerBranch(int custBranchId, int custId)
{
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT * FROM CUSTBRANCH WHERE CUSTBRANCHID = ? AND CUSTID = ? AND ISACTIVE = 1"),
        {custBranchId, custId});
    if (!q.next())
        return std::nullopt;
    return placeOf(q.record(), "MYDATA_BRANCHCODE", "ADDRESS", "STREETNUMBER", "ZIP", "CITY");
}

TWorkstationInfo TDbDocumentLookups::Workstation()
{
    const QSqlRecord r = m_main.Params();
    TWorkstationInfo w;
    w.SeriesID = dbv::toInt(dbv::field(r, "SeriesID"));
    w.UseRcmndCustm = dbv::toBool(dbv::field(r, "UseRcmndCustm"));
    w.RepeatedInv = dbv::toBool(dbv::field(r, "RepeatedInv"));
    w.RepeatedInvLine = dbv::toBool(dbv::field(r, "RepeatedInvLine"));
    w.RcmndCustmId = dbv::toInt(dbv::field(r, "RcmndCustmId"));
    w.AcmdnTaxSeriesID = dbv::field(r, "AcmdnTaxSeriesID").toInt();
    w.AcmdnTaxMtrlID = dbv::field(r, "AcmdnTaxMtrlID").toInt();
    return w;
}

TMyDataRec TDbDocumentLookups::MyDataRec() { return m_main.GetMyDataRec(); }

int TDbDocumentLookups::NextVal(const QString& sequence) { return qv::NextVal(m_db, sequence); }

bool TDbDocumentLookups::InvoiceNumberTaken(int invId, const QDate& invDate, int seriesId, int invNum)
{
    return m_main.chkInvExistPerYear(invId, invDate, seriesId, invNum);
}

int TDbDocumentLookups::AccommodationTaxSeries(int invId) { return m_main.GetTaxSeriesID(invId); }

int TDbDocumentLookups::AccommodationTaxMaterial(int seriesId) { return m_main.GetAcmdMtrlIdFromSeries(seriesId); }

bool TDbDocumentLookups::MarkExists(int invId) { return m_main.checkIfMarkExists(invId); }

bool TDbDocumentLookups::StagedForMyData(int invId) { return m_main.ChkInvIdInMyDAtaHeader(invId); }

bool TDbDocumentLookups::MyDataCoversDate(const QDateTime& invDate) { return m_main.CheckMyDataInvDate(invDate); }

} // namespace qv
