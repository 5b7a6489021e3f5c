/*
 * Gathers what a document's print templates read into named data sets, all for one document. The
 * header row is read first, since the customer, date, discount and VAT regime that steer later
 * queries come from it. Each further query is paired with a fixed field list and added under its
 * own name, and a set that has no source yet is added closed. The accessors then look a set up by
 * name and read its first row, answering null or empty text where there is none. The special
 * form's header is loaded separately from a CSV file, after the opening, because opening clears
 * every set.
 */
#include "documents/print/TPrintInvData.h"

#include "printing/PrintedAddress.h"
#include "printing/ReportDataSql.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/SafeFileName.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <limits>

namespace qv {

namespace {
// Splits at spaces and drops empty parts. A list written over several adjacent literals therefore
// needs the space at the end of each piece: without it "Expences " and "ExpDesc" would join into
// one name.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// The view's row does not supply all of these: BudgetTypeName is worked out by a CASE in open(),
// and the Cashier_ fields come from the INVOICES row joined to the view.
const QStringList TPrintInvData::HeaderFields = words(
    "InvID SeriesID InvNum InvDate CustID RelDoc ShipKind FromLoc DestLoc TruckNo Discount Tax TaxDesc Expences "
    "ExpDesc ExpVatCat Remarks LowVat CustName VatNum Address Zip City Phone Fax JobType TotQty Amount VatAmount "
    "TotAmount InvCode SeriesType DOYDATA DOYNAME NetAmount ExpVatAmount fAmount Shipment Email SeriesSr InvStTime "
    "PrintName InvSigned UseSrForm SrPrintForm PaymentName PaymentID IsCancel InvIDS CancelDate SrQtyMv SrValMv "
    "SrSaleMv CnSeries UseSndForm SndPrintForm UsePrice RetailVatMode RcptCardNum NoVatArticle SSeries GsisSeriesCode "
    "TaxWithVat MyData_invoiceUid MyData_invoiceMark MyData_cancelledByMark DiscPerc CountryName CountryInterName "
    "MyData_vatExemptionCategory MyData_invoiceTypeID CountryID MyData_branchCode MyData_paymentMethodType CustAcnID "
    "CustAcnName MyData_sendDoc MyData_vatExemptionCategoryName isAutoPayment MyData_DHcorrelatedInvoices "
    "AcmdnTaxPrevInvID MyData_vatExemptionCategoryNum SeriesCode SeriesSrOld LastInvIDMyData HotelStartDate "
    "HotelEndDate HotelRoom NationalID AltCustName UseMtrlDesc2 AltCustAddress CustAmka PayAmount "
    "SpecialCharsCategoryID MyData_vatPaymentSuspension MyData_selfPricing SpecialInvoiceType "
    "MyData_authenticationCode MyData_qrCodeUrl MyData_IsErp MyData_paroxosSendEmail MyData_DHtransmissionFailure "
    "Cashier_qrCodeUrl MyData_vatExemptionCategoryNameEng IsManual Cashier_ZetaNum Cashier_ReceiptNum "
    "InvDispatchDate CashierPaymentType MyData_movePerpose MyData_movePerposeName AAITCode ADAMCode ADACode "
    "BudgetType BudgetTypeName InvDispatchTime isDeliveryNote RFPaymentCode");
// LineValue at the end is no stored column; open() computes it for each line.
const QStringList TPrintInvData::DetailFields = words(
    "InvLineID InvID MtrlID Qty Price Amount MtrlDesc VatCat InvIDS LnDiscAmount MtrType ExpID MtrlCode MtrlDesc2 "
    "Barcode Shortcut InterCode VatPerc RetailVatMode LowVat MtrlAcnID MtrlSpecialType MyData_measurementUnit "
    "Cashier_DeptNum MeasurementUnitUbl CPVCode discvalue discperc LineValue");
const QStringList TPrintInvData::DiscountFields = words("PricesWithVat LinesValue Discounts");
const QStringList TPrintInvData::VatAnalFields = words("InvID VatCat NetAmount Amount VatPerc VatAmount TotAmount");
const QStringList TPrintInvData::ExpensesFields = words(
    "ExpAnalLineID InvId ExpID ExpVal ExpVatVal ExpType ExpReducesAmount ExpName MyData_ExpType MyData_ExpCatId ExpVatCat");
// The two registry login names keep their place in the list, although the query in open() does not
// select them.
const QStringList TPrintInvData::CompanyFields = words(
    "COMPANY ISACTIVE NAME NAME2 TITLE ACTIVITY AFM DOYDATA ADDRESS DISTRICT CITY ZIP PHONE1 PHONE2 PHONE3 FAX EMAIL "
    "EMAIL1 WEBSITE Remarks NAMEENG ACTIVITYENG AFMENG ADDRESSENG DISTRICTENG CITYENG REMARKSENG CHKAFMUSRNAME "
    "CHKAFMPASSWD COMPANYCHECKAFM DOYNAME CountryID CountryName CountryInterName GemiNum TITLEENG STREETNUMBER "
    "STREETNUMBERENG");
const QStringList TPrintInvData::ParameterFields = words(
    "PrintCopies Printer FooterMessage PrintForm PrintCopiesNoSig PrinterNoSig FooterMessageEng ClntSer IsClnt "
    "LogoPath DriverB ProgramType PrintCustBalance PrintInvTime");
const QStringList TPrintInvData::BalanceFields = words("CustID CustName TotDebit TotCredit TotBalance PrevBalance");
const QStringList TPrintInvData::SignatureFields = words("InvSignID InvID Signature CopyNum");
const QStringList TPrintInvData::ProviderFields = words("ProviderName ProviderWebsite ProviderLicenseNo");
// The order matters here: LoadFormHeaderCsv fills the fields by position and does not compare them
// with the names in the file.
const QStringList TPrintInvData::FormHeaderFields =
    words("eponymia drastiriotita address perioxi tk poli thl1 thl2 fax email email1 website afm doy logo gemi titlos");

// Clears the sets of an earlier document first, so nothing of it can mix with the new one. When it
// returns false, the rowless header is the only set added, and the other names lead to the empty
// set of set().
bool TPrintInvData::open(int invId, const TPrintWorkstation& workstation)
{
    m_data.clear();
    // The header: the document's view row with the names of its exemption,
    // movement purpose and budget, the staging row's failure code and the
    // cash register's QR address.
    ReportDataSet& headerSet = m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvoiceHeader"), HeaderFields,
        m_db.exec(QStringLiteral(
                      "SELECT i.*, vc.MyData_vatExemptionCategoryNum, md.MyData_DHtransmissionFailure, "
                      "mp.MyData_movePerposeName, "
                      "(CASE i.BudgetType WHEN 1 THEN 'Τακτικός Προϋπολογισμός' "
                      "WHEN 2 THEN 'Προϋπολογισμός Δημοσίων Επενδύσεων (ΠΔΕ)' "
                      "WHEN 3 THEN 'Λοιποί Προϋπολογισμοί' END) AS BudgetTypeName, "
                      "ci.Cashier_qrCodeUrl, ci.Cashier_ZetaNum, ci.Cashier_ReceiptNum "
                      "FROM V_INVOICES i "
                      "JOIN INVOICES ci ON ci.InvID = i.InvID "
                      "LEFT JOIN AADE_MovePerpose mp ON mp.MyData_movePerpose = i.MyData_movePerpose "
                      "LEFT JOIN AADE_VatExemptionCategory vc ON vc.MyData_vatExemptionCategory = i.MyData_vatExemptionCategory "
                      "LEFT JOIN MyData_DocHeader md ON md.MyData_DHInvID = i.InvID AND md.MyData_DHCustID = i.CustID "
                      "WHERE i.InvID = ?"),
                  {invId})));
    if (headerSet.rowCount() == 0)
        return false;
    // The counterparty's street prints with its number, once; its card keeps the number apart.
    PrintStreetWithNumber(headerSet, 0, QStringLiteral("Address"),
                          m_db.scalar(QStringLiteral("SELECT StreetNumber FROM CUSTOMERS WHERE CustID = ?"),
                                      {headerSet.value(0, QStringLiteral("CustID"))})
                              .toString());

    // A line prints its price and its value on one footing: a series of
    // prices with VAT (retail prices, VAT mode 1) prints the value with VAT,
    // quantity × price to the cent less the line's discount, as its net was
    // reckoned from; any other prints the stored net.
    const int withVat = pricesWithVat() ? 1 : 0;
    // LineValue depends on withVat, which is read from the header set, so the header has to be in
    // place by now. With prices that include VAT, 3 pieces at 1.24 with a discount of 0.37 give
    // 3.72 - 0.37 = 3.35; otherwise the line's stored Amount is taken unchanged.
    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvoiceDetails"), DetailFields,
        m_db.exec(QStringLiteral("SELECT l.*, CASE WHEN CAST(? AS INTEGER) = 1 THEN qv_round(l.Qty * l.Price, -2) - l.discvalue "
                                 "ELSE l.Amount END AS LineValue FROM V_MTRLINES l WHERE l.InvID = ? ORDER BY l.InvLineID"),
                  {withVat, invId})));

    // The discounts given, on the lines' footing: the lines' own and the
    // document's (its percentage of each VAT category's lines, as the views
    // reckon it), with the lines' value before them.
    const double discPerc = header(QStringLiteral("DiscPerc")).toDouble();
    // The document's percentage is rounded per VAT category and only then summed: two categories
    // of 10.20 at 3% give 0.31 + 0.31 = 0.62, while 20.40 in one piece would give 0.61. With VAT
    // in the prices, a category of 100.00 with 10.00 of line discounts and 5% on the document
    // gives 10.00 + 4.50 = 14.50. The outer query has no GROUP BY, so a document without lines
    // still gets one row, with zeros. The values are bound in the order of the question marks.
    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvoiceDiscounts"), DiscountFields,
        m_db.exec(QStringLiteral("SELECT CAST(? AS INTEGER) AS PricesWithVat, COALESCE(SUM(Gross), 0) AS LinesValue, "
                                 "COALESCE(SUM(LineDiscount + CASE WHEN CAST(? AS INTEGER) = 1 "
                                 "THEN qv_round((Gross - LineDiscount) * ? / 100, -2) "
                                 "ELSE qv_round(Net * ? / 100, -2) END), 0) AS Discounts "
                                 "FROM (SELECT VatCat, SUM(qv_round(Qty * Price, -2)) AS Gross, "
                                 "SUM(discvalue) AS LineDiscount, SUM(Amount) AS Net "
                                 "FROM V_MTRLINES WHERE InvID = ? GROUP BY VatCat) c"),
                  {withVat, withVat, discPerc, discPerc, invId})));

    // The VAT analysis is chosen per document: a document whose VAT regime
    // has a single analysis by rate (LowVat 2) is summed by rate alone.
    const QString vatSql =
        headerInt(QStringLiteral("LowVat")) == 2
            ? QStringLiteral("SELECT InvID, 0 AS VatCat, VatPerc, SUM(NetAmount) AS NetAmount, SUM(Amount) AS Amount, "
                             "SUM(VatAmount) AS VatAmount, SUM(Amount + VatAmount) AS TotAmount "
                             "FROM V_InvoiceVat WHERE InvID = ? GROUP BY InvID, VatPerc ORDER BY VatPerc")
            : QStringLiteral("SELECT InvID, VatCat, VatPerc, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, "
                             "SUM(NetAmount) AS NetAmount, SUM(Amount) AS Amount, SUM(Expences) AS Expences, "
                             "SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes, SUM(PayAmount) AS PayAmount, "
                             "SUM(VatAmount) AS VatAmount, SUM(ExpVatAmount) AS ExpVatAmount, "
                             "SUM(Amount + VatAmount) AS TotAmount "
                             "FROM V_InvoiceVat WHERE InvID = ? "
                             "GROUP BY InvID, VatCat, VatPerc, LowVat, RetailVatMode ORDER BY COALESCE(VatCat, -1)");
    // Under LowVat 2 the categories sharing a rate merge, so VatCat is a constant 0: amounts of
    // 100 and 50 in two categories at 24% become one row of 150. In the other form a row without a
    // category sorts as -1, ahead of category 0, wherever the database would itself place nulls.
    // Both forms bind the document's key alone.
    m_data.add(ReportDataSetFromQuery(QStringLiteral("InvoiceVatAnal"), VatAnalFields, m_db.exec(vatSql, {invId})));

    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvExpensesAnal"), ExpensesFields,
        m_db.exec(QStringLiteral("SELECT * FROM V_EXPENSESANAL WHERE InvId = ? ORDER BY ExpAnalLineID"), {invId})));

    // The customer's ledger at the document's own place, the same on every
    // reprint: the previous balance is the movements before the document's
    // first row (the ledger runs by day, then by entry), the new one adds the
    // document's own rows (its charge and, when it is settled at once, its
    // payment: the rows the issue wrote for it, found by its key, not by its
    // number and date, which another document may share). Supplier rows are
    // left out where the ledger keeps them. A document without rows stands
    // after every movement of its day.
    const QString own = QStringLiteral("InvID = ?");
    // The column is looked for first because naming it in a query fails where it does not exist.
    // The resulting condition goes into the query on TAKINGS and into the one on V_CUST_TAKINGS,
    // so it has to hold for both.
    const bool ledgerHasKinds = m_db.columnExists(QStringLiteral("TAKINGS"), QStringLiteral("TypeKind"));
    const QString customerRows = QStringLiteral("CustID = ?%1")
                                     .arg(ledgerHasKinds ? QStringLiteral(" AND TypeKind = 0") : QString());
    // Goes with the question mark in the own condition; if that condition changes, this list has
    // to change with it.
    const QVariantList ownValues{invId};
    const QVariant custId = header(QStringLiteral("CustID"));
    // MIN over no rows still returns one row holding null, which is how a document without ledger
    // rows is recognised.
    const QVariant firstOwn = m_db.scalar(
        QStringLiteral("SELECT MIN(TakingsId) FROM TAKINGS WHERE %1 AND %2").arg(customerRows, own),
        QVariantList{custId} + ownValues);
    // If the document's first row is entry 55, entry 40 of the same day counts as before it.
    // Without own rows the largest int stands in for the entry, so both 40 and 55 come before.
    const LedgerPlace place{StoredDateTime(header(QStringLiteral("InvDate"))),
                            firstOwn.isNull() ? std::numeric_limits<int>::max() : firstOwn.toInt()};
    // Place is 2 for the document's own rows, 1 for earlier ones and 0 for later ones, which enter
    // no sum. The own condition is tested first, so an own row is not counted as earlier. Earlier
    // rows with debit 100 and credit 30 and an own debit of 50 give PrevBalance 70, TotDebit 150,
    // TotCredit 30 and TotBalance 120. A customer without ledger rows yields no row, because of
    // the GROUP BY. The values follow the placeholders: own, before, customer.
    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("GetBalance"), BalanceFields,
        m_db.exec(QStringLiteral("SELECT CustID, CustName, SUM(CASE WHEN Place > 0 THEN TkngsDebit ELSE 0 END) AS TotDebit, "
                                 "SUM(CASE WHEN Place > 0 THEN TkngsCredit ELSE 0 END) AS TotCredit, "
                                 "qv_round(SUM(CASE WHEN Place > 0 THEN TkngsDebit - TkngsCredit ELSE 0 END), -2) "
                                 "AS TotBalance, "
                                 "qv_round(SUM(CASE WHEN Place = 1 THEN TkngsDebit - TkngsCredit ELSE 0 END), -2) "
                                 "AS PrevBalance "
                                 "FROM (SELECT CustID, CustName, TkngsDebit, TkngsCredit, "
                                 "CASE WHEN %1 THEN 2 WHEN %2 THEN 1 ELSE 0 END AS Place "
                                 "FROM V_CUST_TAKINGS WHERE %3) t GROUP BY CustID, CustName")
                      .arg(own, LedgerPlace::beforeCondition(), customerRows),
                  ownValues + place.beforeValues() + QVariantList{custId})));

    // Everything of the company but its registry login.
    QStringList companyColumns;
    // DOYNAME and the two country names are skipped for another reason: they belong to the joined
    // tables, and the query adds them under the prefixes d and cn.
    for (const QString& f : CompanyFields)
        if (f != QLatin1String("CHKAFMUSRNAME") && f != QLatin1String("CHKAFMPASSWD") && f != QLatin1String("DOYNAME")
            && f != QLatin1String("CountryName") && f != QLatin1String("CountryInterName"))
            companyColumns << QStringLiteral("c.") + f;
    // Both joins are inner, so a company appears only when its tax office and its country are
    // found. With several active companies the lowest COMPANY comes first, and that is the row the
    // accessors read.
    ReportDataSet& company = m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvoiceCompany"), CompanyFields,
        m_db.exec(QStringLiteral("SELECT %1, d.DOYNAME, cn.CountryName, cn.CountryInterName "
                                 "FROM COMPANY c INNER JOIN DOYDATA d ON c.DOYDATA = d.DOYDATA "
                                 "INNER JOIN COUNTRY cn ON cn.CountryID = c.CountryID WHERE c.ISACTIVE = 1 "
                                 "ORDER BY c.COMPANY")
                      .arg(companyColumns.join(QStringLiteral(", "))))));
    // The company's streets print with their numbers, once.
    PrintStreetsWithNumbers(company, QStringLiteral("ADDRESS"), QStringLiteral("STREETNUMBER"));
    PrintStreetsWithNumbers(company, QStringLiteral("ADDRESSENG"), QStringLiteral("STREETNUMBERENG"));

    // The row is found by both parts of the workstation's key, so isClnt and clntSer have to be
    // given as a pair.
    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("AppParameters"), ParameterFields,
        m_db.exec(QStringLiteral("SELECT * FROM APPLPARAMS WHERE IsClnt = ? AND ClntSer = ?"),
                  {workstation.isClnt, workstation.clntSer})));

    // The provider's name, site and licence when the company transmits through one.
    QSqlQuery choice = m_db.exec(
        QStringLiteral("SELECT MyData_paroxosSubmit, ProviderId FROM COMPANY WHERE ISACTIVE = 1 ORDER BY COMPANY"));
    ReportDataSet& provider = m_data.add(ReportDataSet(QStringLiteral("Provider"), ProviderFields));
    // Stays closed unless the active company has the submit flag set and names a provider. The
    // query's result is assigned through the reference and so replaces the set already held in
    // m_data. A provider that is not active leaves it without rows.
    provider.setOpen(false);
    if (choice.next() && choice.value(0).toInt() != 0 && !choice.value(1).isNull()) {
        provider = ReportDataSetFromQuery(
            QStringLiteral("Provider"), ProviderFields,
            m_db.exec(QStringLiteral("SELECT ProviderName, ProviderWebsite, ProviderLicenseNo FROM E_PROVIDERS "
                                     "WHERE ProviderId = ? AND ProviderIsActive = 1"),
                      {choice.value(1)}));
    }

    m_data.add(ReportDataSetFromQuery(
        QStringLiteral("InvSignatures"), SignatureFields,
        m_db.exec(QStringLiteral("SELECT * FROM INVSIGNATURES WHERE InvID = ? ORDER BY InvSignID"), {invId})));

    // Added closed and without rows, so the name exists even when no special form is loaded.
    m_data.add(ReportDataSet(QStringLiteral("FormHeader"), FormHeaderFields)).setOpen(false);
    return true;
}

// Afterwards the accessors answer null, zero or empty text until the next open().
void TPrintInvData::close()
{
    m_data.clear();
}

// An unknown name, or a call before open(), gets a shared empty set, so callers need no null
// check. Don't keep a reference to a found set across open() or close(), which clear them.
const ReportDataSet& TPrintInvData::set(const char* name) const
{
    static const ReportDataSet none(QString(), {});
    const ReportDataSet* s = m_data.find(QString::fromLatin1(name));
    return s ? *s : none;
}

// The row count is checked before row 0 is read. The null returned for a missing row turns into 0
// in the Int accessors and false in the Flag ones.
QVariant TPrintInvData::value(const char* name, const QString& field) const
{
    const ReportDataSet& s = set(name);
    return s.rowCount() > 0 ? s.value(0, s.fieldIndex(field)) : QVariant();
}

QString TPrintInvData::headerText(const QString& field) const
{
    const QVariant v = header(field);
    return v.isNull() ? QString() : v.toString();
}

// Both conditions are needed: UsePrice 2 with RetailVatMode 0 is false. Without a header row both
// read as 0, and the answer is false too.
bool TPrintInvData::pricesWithVat() const
{
    return headerInt(QStringLiteral("UsePrice")) == 2 && headerInt(QStringLiteral("RetailVatMode")) == 1;
}

QString TPrintInvData::parameterText(const QString& field) const
{
    const QVariant v = parameter(field);
    return v.isNull() ? QString() : v.toString();
}

// A null id is answered without a query; it must not reach toInt(), which would turn it into a
// search for form 0.
QString TPrintInvData::formFileName(const QVariant& formId) const
{
    if (formId.isNull())
        return {};
    const QVariant name =
        m_db.scalar(QStringLiteral("SELECT SrFileName FROM SRPRINTFORMS WHERE SrFormID = ?"), {formId.toInt()});
    return name.isNull() ? QString() : name.toString();
}

// Needs open() to have run before it, since a later open() would discard what is loaded here. The
// set is marked open only at the end, so an early return leaves it closed and without rows.
void TPrintInvData::LoadFormHeaderCsv(const QString& reportsFolder, const QString& srFileName)
{
    ReportDataSet& table = m_data.add(ReportDataSet(QStringLiteral("FormHeader"), FormHeaderFields));
    table.setOpen(false);
    // The first character is dropped below, so a shorter name would leave nothing to look for.
    if (srFileName.size() < 2)
        return;
    // A form named "1Receipt" leads to "Receipt.csv" in the reports folder.
    QFile file(QDir(reportsFolder).filePath(SafeFileName(srFileName.mid(1) + QStringLiteral(".csv"))));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Text mode has already turned Windows line ends into plain ones, and blank lines drop out
    // here. Lines are cut before quotes are looked at, so a value has to stay on one line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // "field";"field";... with the names on the first line.
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"]|\"\")*)\""));
    // Starts at 1 to pass over the line of names.
    for (int i = 1; i < lines.size(); ++i) {
        QVariantList row;
        auto it = quoted.globalMatch(lines[i]);
        // Values beyond the known fields are ignored, and text outside quotes is not matched. A
        // doubled quote stands for one: "the ""Old"" Mill" is stored as the "Old" Mill.
        while (it.hasNext() && row.size() < FormHeaderFields.size())
            row << it.next().captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
        table.addRow(row);
    }
    // A file holding just the line of names also ends here, as an open set without rows.
    table.setOpen(true);
}

} // namespace qv
