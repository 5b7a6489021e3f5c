/*
 * Answers what a document editor asks about series, materials, charges, VAT rates, customers and
 * the workstation, and keeps the answers for the next call. A cached lookup searches its cache,
 * else runs its statement and stores the result, a miss included, so that an unknown id is not
 * read twice. Entries stay until a data-changed message reaches forget, or until StartEditor or
 * Refresh clears them; a new cache must be added to Refresh and to the messages that make it
 * stale. Branches, stored VAT analyses and the questions passed straight to TDmMain are asked anew
 * on each call.
 */
#include "documents/TDbDocumentLookups.h"

#include "shell/db/ColumnMap.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/db/Database.h"

#include <QSqlQuery>

namespace qv {

namespace {

// CashierType counts a DriverB from this value up as a cash register. The lower values include
// those of TMarkDevice, which end at 6.
constexpr int kFirstCashRegisterDriver = 7;

// What the document computation reads of SERIES.
const ColumnMap<TSeriesInfo>& seriesColumns()
{
    using S = TSeriesInfo;
    // Built once, on the first call. The same map gives the SELECT its column list and fills the
    // struct from the row, so a column added here is both asked for and read.
    static const ColumnMap<S> map = ColumnMap<S>(QStringLiteral("SERIES"))
        .key("SeriesID", &S::SeriesID)
        .column("SeriesCode", &S::SeriesCode).column("SeriesName", &S::SeriesName).column("PrintName", &S::PrintName)
        .column("SeriesType", &S::SeriesType).column("UsePrice", &S::UsePrice)
        .column("RetailVatMode", &S::RetailVatMode).column("SrSaleMv", &S::SrSaleMv).column("SrValMv", &S::SrValMv)
        .column("MyData_invoiceTypeID", &S::MyData_invoiceTypeID)
        .column("MyData_vatExemptionCategory", &S::MyData_vatExemptionCategory)
        .column("InvSigned", &S::InvSigned).column("UseMtrlDesc2", &S::UseMtrlDesc2)
        .column("SpecialInvoiceType", &S::SpecialInvoiceType).column("IsActive", &S::IsActive)
        .column("CnSeries", &S::CnSeries).column("CancelDate", &S::CancelDate).column("IsManual", &S::IsManual)
        .column("MyData_sendDoc", &S::MyData_sendDoc).column("isDeliveryNote", &S::isDeliveryNote)
        .column("ReverseDeliveryNote", &S::ReverseDeliveryNote).column("Cseriesid", &S::Cseriesid)
        .column("SrAcmdnTaxMtrlID", &S::SrAcmdnTaxMtrlID);
    return map;
}

// What the line fill-in reads of MTRLS, with the unit symbol joined in; empty prices read as 0.
ColumnMap<TMaterialInfo> makeMaterialColumns()
{
    using M = TMaterialInfo;
    ColumnMap<M> map(QStringLiteral("MTRLS"));
    map.key("MtrlID", &M::MtrlID)
        .column("MtrlCode", &M::MtrlCode).column("MtrlDesc", &M::MtrlDesc).column("MtrlDesc2", &M::MtrlDesc2)
        .column("Kind", &M::Kind).column("VatCat", &M::VatCat).column("Price", &M::Price)
        .column("PriceRet", &M::PriceRet);
    // The price zones 101 .. 112: Price01 .. Price12 and PriceRet01 .. PriceRet12.
    for (int zone = 0; zone < 12; ++zone) {
        // Pads the zone to two digits: index 0 gives 01, index 8 gives 09 and index 11 gives 12.
        const QByteArray suffix = QByteArray::number(zone + 1).rightJustified(2, '0');
        // Both price arrays have the same type, so one loop serves them, and the pointer to member
        // tells which column name and which array belong together.
        for (auto prices : {&M::PriceZone, &M::PriceRetZone}) {
            const QByteArray name = (prices == &M::PriceZone ? QByteArray("Price") : QByteArray("PriceRet")) + suffix;
            // Three accessors for one array element: read it as a QVariant, set it from a
            // QVariant, set it from a typed row. They capture the array and the zone by value
            // because they run long after this loop has ended.
            map.column(
                name.constData(), [prices, zone](const M& m) { return QVariant((m.*prices)[size_t(zone)]); },
                [prices, zone](M& m, const QVariant& v) { (m.*prices)[size_t(zone)] = v.toDouble(); },
                [prices, zone](M& m, const TypedRows& rows, int i) { (m.*prices)[size_t(zone)] = rows.number(i); });
        }
    }
    map.column("MtrType", &M::MtrType).column("ExpID", &M::ExpID).column("MtrExpVal", &M::MtrExpVal)
        .column("IsActive", &M::IsActive).column("Cashier_DeptNum", &M::Cashier_DeptNum)
        .readOnly("Shortcut", &M::Shortcut);
    return map;
}

const ColumnMap<TMaterialInfo>& materialColumns()
{
    // The zone loop does not fit into one chained expression, so a function builds the map and
    // this static keeps it for all later calls.
    static const ColumnMap<TMaterialInfo> map = makeMaterialColumns();
    return map;
}

const ColumnMap<TChargeInfo>& chargeColumns()
{
    using C = TChargeInfo;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("EXPENSES"))
        .key("ExpID", &C::ExpID)
        .column("ExpName", &C::ExpName).column("MyData_ExpType", &C::MyData_ExpType)
        .column("MyData_ExpCatId", &C::MyData_ExpCatId).column("ExpVatCat", &C::ExpVatCat)
        .column("ExpVal", &C::ExpVal).column("ExpCalcMethod", &C::ExpCalcMethod).column("ExpType", &C::ExpType)
        .column("ExpIsActive", &C::ExpIsActive).column("ExpReducesAmount", &C::ExpReducesAmount);
    return map;
}

const ColumnMap<TCustomerInfo>& customerColumns()
{
    using C = TCustomerInfo;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("CUSTOMERS"))
        .key("CustID", &C::CustID)
        .column("CustName", &C::CustName).column("VatNum", &C::VatNum).column("CustCode", &C::CustCode)
        .column("LowVat", &C::LowVat).column("PaymentID", &C::PaymentID).column("RcptCardNum", &C::RcptCardNum)
        .column("NoVatArticle", &C::NoVatArticle)
        .column("MyData_vatExemptionCategory", &C::MyData_vatExemptionCategory)
        .column("PriceCatg", &C::PriceCatg).column("CustAcnID", &C::CustAcnID)
        .column("Address", &C::Address).column("MyData_branchCode", &C::MyData_branchCode)
        .column("StreetNumber", &C::StreetNumber).column("Zip", &C::Zip).column("City", &C::City)
        .column("Phone", &C::Phone).column("Mobile", &C::Mobile);
    // CUSTOMERS has no public-sector codes yet (AAITCode, B2GPartyName,
    // B2G_OrganizationalUnitName, B2G_OrganizationalUnitCode): they stay empty
    // until the customer master data adds the columns.
    return map;
}

// A place of a table whose place columns have the given names.
TPlaceInfo placeOf(const DbRow& r, const char* branchCode)
{
    // The values go in by position and must follow the order of TPlaceInfo's fields. The branch
    // code's column name comes from the caller, and a null code stays apart from branch 0.
    return TPlaceInfo{r.optInteger(branchCode), r.text("ADDRESS"), r.text("STREETNUMBER"), r.text("ZIP"), r.text("CITY")};
}

} // namespace

TDbDocumentLookups::TDbDocumentLookups(Database& db, TDmMain& main)
    : m_db(db), m_main(main), m_listener(std::make_unique<QObject>())
{
    // m_listener is the connection's context object: when it is destroyed, the connection goes
    // with it and the lambda can no longer reach this object. The bus is the one that is current
    // at construction.
    QObject::connect(&DataChangedBus::current(), &DataChangedBus::dataChanged, m_listener.get(),
                     [this](int messageId) { forget(messageId); });
}

TDbDocumentLookups::~TDbDocumentLookups() = default;

void TDbDocumentLookups::Refresh()
{
    // Drops every cache of this class, so that the next question of each kind reads the database
    // again.
    m_series.clear();
    m_charges.clear();
    m_vatRates.reset();
    m_datedRates.clear();
    m_materials.clear();
    m_customers.clear();
    m_workstation.reset();
    m_companyAddress.reset();
}

void TDbDocumentLookups::StartEditor()
{
    // Materials and customers are read afresh for each editor, even when no message announced a
    // change. Series, charges, rates and workstation settings stay cached.
    m_materials.clear();
    m_customers.clear();
}

void TDbDocumentLookups::forget(int messageId)
{
    // Each message clears the caches that hold data of the table it names, including data copied
    // into another table's entries. A message not listed leaves them as they are.
    switch (messageId) {
    case Msg::WM_REFRESH_SERIES:
        m_series.clear();
        break;
    case Msg::WM_REFRESH_EXPENSES:
        m_charges.clear();
        m_materials.clear(); // a material names its charge
        break;
    case Msg::WM_REFRESH_VATCATEGS:
        m_vatRates.reset();
        // Rates by date come from the same VAT data as the current ones, so the two are dropped
        // together.
        m_datedRates.clear();
        break;
    case Msg::WM_SEARCH_MATERIALS:
    case Msg::WM_REFRESH_UNITS:
        // Units belong here because a cached material carries its unit's symbol.
        m_materials.clear();
        break;
    case Msg::WM_REFRESH_CUSTOMERS:
        m_customers.clear();
        break;
    case Msg::WM_REFRESH_APPLPARAMS:
        m_workstation.reset();
        break;
    case Msg::WM_REFRESH_COMPANY:
        m_companyAddress.reset();
        break;
    default:
        break;
    }
}

const TDbDocumentLookups::WorkstationFacts& TDbDocumentLookups::workstation()
{
    // The facts are built in a local and moved in at the end, so an error while reading leaves the
    // cache empty instead of half filled.
    if (!m_workstation) {
        const DbRow r = m_main.Params();
        WorkstationFacts f;
        TWorkstationInfo& w = f.info;
        // Read as optional, so that a workstation without a series of its own is told apart from
        // one with a number.
        w.SeriesID = r.optInteger("SeriesID");
        w.UseRcmndCustm = r.flag("UseRcmndCustm");
        w.RepeatedInv = r.flag("RepeatedInv");
        w.RepeatedInvLine = r.flag("RepeatedInvLine");
        w.RcmndCustmId = r.optInteger("RcmndCustmId");
        w.AcmdnTaxSeriesID = r.integer("AcmdnTaxSeriesID");
        w.AcmdnTaxMtrlID = r.integer("AcmdnTaxMtrlID");
        w.DriverB = r.integer("DriverB");
        // A printer name of spaces only becomes empty, the same as no name.
        w.Printer = r.text("Printer").trimmed();
        f.isHotel = r.flag("IsHotel");
        m_workstation = std::move(f);
    }
    // The reference points into the cache and holds only until the next reset, so callers copy
    // what they need at once.
    return *m_workstation;
}

QList<TVatRate> TDbDocumentLookups::CurrentVatRates()
{
    // Tests whether the list was read, not whether it has rows: an empty VAT table is remembered
    // too.
    if (m_vatRates)
        return *m_vatRates;
    // Rates without an end date are the ones in force; ended ones are reached through
    // VatPercentOn.
    QList<TVatRate> rates;
    for (const DbRow& r : AllRows(m_db.exec(
             QStringLiteral("SELECT VatID, VatPercent, VatLowPercent FROM VAT WHERE EndDate IS NULL ORDER BY VatID"))))
        rates.append(TVatRate{r.integer("VatID"), r.number("VatPercent"), r.number("VatLowPercent")});
    m_vatRates = rates;
    return rates;
}

double TDbDocumentLookups::VatPercentOn(int vatId, const QDateTime& date, bool low)
{
    // The key holds the day without its time, so two documents of one day share an entry. The low
    // flag is part of it because one VatID has two percentages.
    const QString key = QStringLiteral("%1/%2/%3").arg(vatId).arg(date.date().toString(Qt::ISODate)).arg(int(low));
    const auto cached = m_datedRates.constFind(key);
    if (cached != m_datedRates.cend())
        return *cached;
    // The day is bound as a date-time, so that both engines compare it as one.
    const double rate =
        m_db.scalar(QStringLiteral("SELECT VatPercent(?, ?, ?)"), {vatId, QDateTime(date.date(), QTime(0, 0)), int(low)})
            .toDouble();
    m_datedRates.insert(key, rate);
    return rate;
}

std::optional<TSeriesInfo> TDbDocumentLookups::Series(int seriesId)
{
    // An entry may hold an empty optional, which means that the series was looked for and not
    // found; only a missing entry leads to a read.
    const auto cached = m_series.constFind(seriesId);
    if (cached != m_series.cend())
        return *cached;
    const std::optional<TSeriesInfo> found = seriesColumns().readFirst(
        m_db.exec(QStringLiteral("SELECT %1 FROM SERIES WHERE SeriesID = ?").arg(seriesColumns().columnList()), {seriesId}));
    m_series.insert(seriesId, found);
    return found;
}

// Drops one series, or the memory of its absence, without touching the others; the next Series
// call reads it again.
void TDbDocumentLookups::ForgetSeries(int seriesId) { m_series.remove(seriesId); }

QList<TSeriesInfo> TDbDocumentLookups::ReadSeries(const QString& condition)
{
    // The condition becomes part of the statement's text, with its values already in it. Both
    // parts go in through one arg call, so a percent sign followed by a digit in the condition is
    // not taken for a placeholder.
    const QList<TSeriesInfo> found = seriesColumns().readAll(
        m_db.exec(QStringLiteral("SELECT %1 FROM SERIES WHERE %2 ORDER BY SeriesCode").arg(seriesColumns().columnList(), condition)));
    // The rows just read replace older entries, so a Series call that follows needs no statement.
    // Cached series outside the condition stay as they were.
    for (const TSeriesInfo& series : found)
        m_series.insert(series.SeriesID, series);
    return found;
}

std::optional<TMaterialInfo> TDbDocumentLookups::FindMaterial(const QString& codeOrBarcode)
{
    // The key is the text as entered, so one material can have two entries, one under its code and
    // one under its barcode.
    const auto cached = m_materials.constFind(codeOrBarcode);
    if (cached != m_materials.cend())
        return *cached;
    // The code finds any material, the barcode only an active one; a code
    // wins over another material's barcode. Two reads, so that the code is
    // found through its index.
    // The map's columns by name: the statements are prepared once per
    // connection, and SQLite need not ask the schema's version before each.
    static const QString select = QStringLiteral("SELECT %1, u.Shortcut FROM MTRLS m "
                                                 "INNER JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID WHERE ")
                                      .arg(materialColumns().columnList(QStringLiteral("m")));
    // The inner join above leaves out a material whose unit does not exist, for the code and the
    // barcode alike. An inactive material found by its code is returned, and its IsActive tells
    // the caller.
    static const QString byCode = select + QStringLiteral("m.MtrlCode = ?");
    // Read typed: an editor reads its materials afresh, and a row's QVariants
    // cost more than the read itself.
    std::optional<TMaterialInfo> found = materialColumns().readFirst(TypedRows(m_db, byCode, {codeOrBarcode}));
    // Runs only when no code matched. Several active materials may share a barcode; the order with
    // the limit of one picks the lowest MtrlID each time.
    if (!found)
        found = materialColumns().readFirst(TypedRows(
            m_db,
            select + QStringLiteral("m.Barcode = ? AND m.IsActive = 1 ORDER BY m.MtrlID") + m_db.dialect().limit(1),
            {codeOrBarcode}));
    // A text that found nothing is stored as well, so entering it again costs no two reads until
    // the materials are cleared.
    m_materials.insert(codeOrBarcode, found);
    return found;
}

std::optional<TChargeInfo> TDbDocumentLookups::Charge(int expId)
{
    // Works as Series does, with absent charges remembered too.
    const auto cached = m_charges.constFind(expId);
    if (cached != m_charges.cend())
        return *cached;
    const std::optional<TChargeInfo> found = chargeColumns().readFirst(
        m_db.exec(QStringLiteral("SELECT %1 FROM EXPENSES WHERE ExpID = ?").arg(chargeColumns().columnList()), {expId}));
    m_charges.insert(expId, found);
    return found;
}

QList<TVatAnalRow> TDbDocumentLookups::StoredVatAnalysis(int invId)
{
    // One row for each VAT percentage, lowest first: two lines at 24 with pay amounts of 100 and
    // 50 and VAT of 24 and 12 give a single row with VAT 36 and total 186. A document without
    // lines gives an empty list.
    QList<TVatAnalRow> rows;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT VatPerc, SUM(Qty) AS Qty, SUM(NetAmount) AS NetAmount, "
                                           "SUM(Amount) AS Amount, SUM(VatAmount) AS VatAmount, "
                                           "SUM(PayAmount + VatAmount) AS TotAmount FROM V_InvoiceVat "
                                           "WHERE InvID = ? GROUP BY VatPerc ORDER BY VatPerc"),
                            {invId});
    for (const DbRow& r : AllRows(std::move(q)))
        rows.append(TVatAnalRow{r.number("VatPerc"), r.number("Qty"), r.number("NetAmount"), r.number("Amount"),
                                r.number("VatAmount"), r.number("TotAmount")});
    return rows;
}

bool TDbDocumentLookups::IsHotelWorkstation() { return workstation().isHotel; }

int TDbDocumentLookups::CashierType()
{
    // A driver of 7 answers 7, a driver of 6 answers -1, which stands for no cash register.
    const int driver = workstation().info.DriverB;
    return driver >= kFirstCashRegisterDriver ? driver : -1;
}

std::optional<TCustomerInfo> TDbDocumentLookups::Customer(const QString& vatNum, int custId)
{
    // Both arguments form the key, so the same customer asked for with another VAT number is read
    // again and gets an entry of its own.
    const QPair<QString, int> key(vatNum, custId);
    const auto cached = m_customers.constFind(key);
    if (cached != m_customers.cend())
        return *cached;
    static const QString select =
        QStringLiteral("SELECT %1 FROM CUSTOMERS WHERE (VatNum = ? OR VatNum IS NOT NULL) AND CustID = ?")
            .arg(customerColumns().columnList());
    const std::optional<TCustomerInfo> found = customerColumns().readFirst(TypedRows(m_db, select, {vatNum, custId}));
    m_customers.insert(key, found);
    return found;
}

std::optional<TPlaceInfo> TDbDocumentLookups::CompanyBranch(int branchId)
{
    // The company condition keeps out a branch of another company that is asked for by its id; an
    // inactive branch counts as not found.
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT * FROM BRANCH WHERE BRANCHID = ? AND COMPANY = ? AND ISACTIVE = 1"),
        {branchId, m_main.GetMyDataRec().Company}));
    if (!r.found())
        return std::nullopt;
    return placeOf(r, "MYDATA_BRANCHCODE");
}

TPlaceInfo TDbDocumentLookups::CompanyAddress()
{
    if (!m_companyAddress) {
        // The seat's columns only: every column of COMPANY costs more to
        // prepare and describe than the rest of a new document's reads.
        const DbRow r = FirstRow(m_db.exec(
            QStringLiteral("SELECT MyData_branchCode, ADDRESS, STREETNUMBER, ZIP, CITY FROM COMPANY ORDER BY COMPANY")
            + m_db.dialect().limit(1)));
        // Without a company row an empty place is stored, so the read is not repeated. With
        // several rows, the lowest COMPANY is taken.
        m_companyAddress = r.found() ? placeOf(r, "MyData_branchCode") : TPlaceInfo{};
    }
    return *m_companyAddress;
}

std::optional<TPlaceInfo> TDbDocumentLookups::CustomerBranch(int custBranchId, int custId)
{
    // The customer is part of the condition, so a branch id left over from another customer finds
    // nothing.
    const DbRow r = FirstRow(m_db.exec(
        QStringLiteral("SELECT * FROM CUSTBRANCH WHERE CUSTBRANCHID = ? AND CUSTID = ? AND ISACTIVE = 1"),
        {custBranchId, custId}));
    if (!r.found())
        return std::nullopt;
    return placeOf(r, "MYDATA_BRANCHCODE");
}

// Returns a copy, which stays valid when the cached facts are reset.
TWorkstationInfo TDbDocumentLookups::Workstation() { return workstation().info; }

TMyDataRec TDbDocumentLookups::MyDataRec() { return m_main.GetMyDataRec(); }

// Goes to TDmMain on every call and is not cached here, since another workstation may take a
// number at any moment.
bool TDbDocumentLookups::InvoiceNumberTaken(int invId, const QDate& invDate, int seriesId, int invNum)
{
    return m_main.chkInvExistPerYear(invId, invDate, seriesId, invNum);
}

int TDbDocumentLookups::AccommodationTaxSeries(int invId) { return m_main.GetTaxSeriesID(invId); }

int TDbDocumentLookups::AccommodationTaxMaterial(int seriesId) { return m_main.GetAcmdMtrlIdFromSeries(seriesId); }

bool TDbDocumentLookups::MarkExists(int invId) { return m_main.checkIfMarkExists(invId); }

bool TDbDocumentLookups::StagedForMyData(int invId) { return m_main.ChkInvIdInMyDAtaHeader(invId); }


} // namespace qv
