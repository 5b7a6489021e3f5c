/*
 * Downloads received documents from myDATA and books them as purchases, in steps that hand their
 * results on through the object's members and then through the database. GetRequestDocs fills
 * reply, FillClientDataset turns it into m_rows and m_cancellations, and InsToMdataReq stores
 * both. CheckInsSupliers and InstoPurch read the stored table instead of memory, so they also take
 * up documents left waiting by earlier runs. Suppliers have to be created before purchases are
 * booked, because a document whose issuer is no counterparty is left out. PMessInt and PMessError
 * are set here on failure but not reset, so the caller looks at them between steps.
 */
#include "purchases/ReceivedDocs.h"

#include "purchases/DownloadConfig.h"
#include "purchases/InvoiceTypes.h"
#include "purchases/MyDataClient.h"
#include "purchases/MyDataXmlParser.h"
#include "purchases/PurchaseWriter.h"
#include "purchases/StoredCancellations.h"
#include "purchases/Suppliers.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/DataChangedBus.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"
#include "shell/security/SecretBox.h"

#include <QSet>

namespace qv::purchases {

// What the user is told in Greek has its technical reason here.
void TDMMydReq::LogFailure(const std::exception& e)
{
    // This is called from catch blocks that have already set the user's message, so a log that
    // cannot be written must not replace the failure being handled.
    try {
        WriteDailyLog(QStringLiteral("Received documents download: %1: %2").arg(errorClassName(e), errorText(e)),
                      LogCategory::MyDataSync);
    } catch (const std::exception&) {
        // The user has been told; nothing else to tell it to.
    }
}

const ColumnMap<TReqDocRow>& ReqDocColumns()
{
    using R = TReqDocRow;
    // Built once, at the first call. The same map reads rows back and makes the insert, so a field
    // of TReqDocRow that is not listed here is neither stored nor loaded.
    static const ColumnMap<R> map = ColumnMap<R>(QStringLiteral("MDataReqDocs"))
                                        .key("LocalId", &R::LocalId)
                                        .column("uid", &R::uid)
                                        .column("Mark", &R::Mark)
                                        .column("issuer_vatNumber", &R::issuer_vatNumber)
                                        .column("issuer_country", &R::issuer_country)
                                        .column("issuer_branch", &R::issuer_branch)
                                        .column("counterpart_vatNumber", &R::counterpart_vatNumber)
                                        .column("series", &R::series)
                                        .column("aa", &R::aa)
                                        .column("issueDate", &R::issueDate)
                                        .column("invoiceType", &R::invoiceType)
                                        .column("vatPaymentSuspension", &R::vatPaymentSuspension)
                                        .column("currency", &R::currency)
                                        .column("movePurpose", &R::movePurpose)
                                        .column("dispatchDate", &R::dispatchDate)
                                        .column("exchangeRate", &R::exchangeRate)
                                        .column("type", &R::type)
                                        .column("netvalue", &R::netvalue)
                                        .column("Vatcategory", &R::Vatcategory)
                                        .column("VatAmount", &R::VatAmount)
                                        .column("discountOption", &R::discountOption)
                                        .column("quantity", &R::quantity)
                                        .column("VatExemptionCategory", &R::VatExemptionCategory)
                                        .column("measurementUnit", &R::measurementUnit)
                                        .column("lineComments", &R::lineComments)
                                        .column("totalNetValue", &R::totalNetValue)
                                        .column("totalVatAmount", &R::totalVatAmount)
                                        .column("totalWithheldAmount", &R::totalWithheldAmount)
                                        .column("totalFeesAmount", &R::totalFeesAmount)
                                        .column("totalStampDutyAmount", &R::totalStampDutyAmount)
                                        .column("totalOtherTaxesAmount", &R::totalOtherTaxesAmount)
                                        .column("totalDeductionsAmount", &R::totalDeductionsAmount)
                                        .column("totalGrossValue", &R::totalGrossValue)
                                        .column("taxType", &R::taxType)
                                        .column("taxCategory", &R::taxCategory)
                                        .column("underlyingValue", &R::underlyingValue)
                                        .column("taxAmount", &R::taxAmount)
                                        .column("DateInsQuorvantela", &R::DateInsQuorvantela);
    return map;
}

QList<TReqDocRow> FlattenRequestedDoc(const TRequestedDoc& page)
{
    QList<TReqDocRow> out;
    for (const TInvoice& inv : page.Invoices) {
        // The document's own fields are filled once and then copied into each of its rows, which
        // is why a single row is enough later to book the purchase.
        TReqDocRow doc;
        doc.uid = inv.Uid;
        doc.Mark = QString::number(inv.Mark);
        doc.issuer_vatNumber = inv.Issuer.VatNumber;
        doc.issuer_country = inv.Issuer.Country;
        doc.issuer_branch = QString::number(inv.Issuer.Branch);
        doc.counterpart_vatNumber = inv.Counterpart.VatNumber;
        doc.series = inv.Header.Series;
        doc.aa = inv.Header.AA;
        doc.issueDate = QDateTime(inv.Header.IssueDate, QTime(0, 0));
        doc.invoiceType = inv.Header.InvoiceType;
        doc.vatPaymentSuspension = inv.Header.VatPaymentSuspension;
        doc.currency = inv.Header.Currency;
        // A purpose of 0 is taken as not given and leaves the text empty, so that "0" is not
        // stored as if it were a code. The date and the exchange rate below follow the same rule.
        if (inv.Header.MovePurpose != 0)
            doc.movePurpose = QString::number(inv.Header.MovePurpose);
        if (inv.Header.DispatchDate.isValid())
            doc.dispatchDate = QDateTime(inv.Header.DispatchDate, QTime(0, 0));
        // Stored as text with five decimals: a rate of 1.1 becomes "1.10000".
        if (inv.Header.ExchangeRate != 0)
            doc.exchangeRate = QString::number(inv.Header.ExchangeRate, 'f', 5);
        doc.totalNetValue = inv.Summary.TotalNetValue;
        doc.totalVatAmount = inv.Summary.TotalVatAmount;
        doc.totalWithheldAmount = inv.Summary.TotalWithheldAmount;
        doc.totalFeesAmount = inv.Summary.TotalFeesAmount;
        doc.totalStampDutyAmount = inv.Summary.TotalStampDutyAmount;
        doc.totalOtherTaxesAmount = inv.Summary.TotalOtherTaxesAmount;
        doc.totalDeductionsAmount = inv.Summary.TotalDeductionsAmount;
        doc.totalGrossValue = inv.Summary.TotalGrossValue;
        // Three lines and one tax give three rows, with the tax on the first; no lines and two
        // taxes give two. A document with neither still gets one row, as otherwise it would never
        // be kept or booked.
        const size_t rows = std::max<size_t>({inv.Details.size(), inv.TaxesTotals.size(), size_t(1)});
        for (size_t i = 0; i < rows; ++i) {
            TReqDocRow r = doc;
            // Lines and taxes share a row by position alone, so the tax on a row does not belong
            // to the line beside it. Past the end of the shorter list the optional fields stay
            // empty, which tells a missing amount from an amount of 0.
            if (i < inv.Details.size()) {
                const TInvoiceDetail& line = inv.Details[i];
                if (line.RecType != 0)
                    r.type = QString::number(line.RecType);
                r.netvalue = line.NetValue;
                r.Vatcategory = line.VatCategory;
                r.VatAmount = line.VatAmount;
                r.discountOption = line.DiscountOption;
                r.quantity = line.Quantity;
                if (line.VatExemptionCategory != 0)
                    r.VatExemptionCategory = line.VatExemptionCategory;
                if (line.MeasurementUnit != 0)
                    r.measurementUnit = line.MeasurementUnit;
                // A longer comment loses what comes after its first 300 characters.
                r.lineComments = line.LineComments.left(300);
            }
            if (i < inv.TaxesTotals.size()) {
                const TTaxTotal& tax = inv.TaxesTotals[i];
                r.taxType = tax.TaxType;
                r.taxCategory = tax.TaxCategory;
                r.underlyingValue = tax.UnderlyingValue;
                r.taxAmount = tax.TaxAmount;
            }
            out << r;
        }
    }
    return out;
}

TDMMydReq::TDMMydReq(Database& db, TCustomerSettings customerSettings)
    : m_db(db), m_customerSettings(std::move(customerSettings))
{
}

void TDMMydReq::outside(const QString& waitText, const std::function<void()>& call)
{
    // The callers read what their lambda wrote as soon as this returns, and the lambdas hold
    // locals by reference. RunOutside may use another thread, but it must not return before the
    // call has ended.
    if (RunOutside)
        RunOutside(waitText, call);
    else
        call();
}

bool TDMMydReq::IsUserCredsEdit()
{
    // With several companies, the one with the lowest COMPANY is checked. A user name of blanks
    // counts as missing, while the password is taken as it stands because blanks can be part of
    // it.
    const DbRow row = FirstRow(m_db.exec(QStringLiteral("SELECT AFM, CHKAFMUSRNAME, CHKAFMPASSWD FROM COMPANY ORDER BY COMPANY")
                                         + m_db.dialect().limit(1)));
    return row.found() && !row.text("CHKAFMUSRNAME").trimmed().isEmpty() && !row.text("CHKAFMPASSWD").isEmpty();
}

bool TDMMydReq::CheckCustDatabase(const QString& vatNumber)
{
    // The number is compared as passed, so the caller trims it first, as CheckInsSupliers does.
    return !m_db.scalar(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE VatNum = ?"), {vatNumber}).isNull();
}

void TDMMydReq::GetRequestDocs()
{
    std::unique_ptr<TConfig> config;
    try {
        config = LoadERPConfigDirect(m_db.settings(), 20).Config;
    } catch (const EERPConfigException&) {
        // The method ends before any request is made. Here and after a failed request, reply still
        // holds what it held before, so PMessInt has to be checked before FillClientDataset is
        // called.
        PMessInt = 1;
        PMessError = NoMyDataCredentials;
        return;
    }
    // Mark is kept as text, and as text "9" is greater than "10"; the cast makes 10 the maximum.
    // An empty table gives a null, which toLongLong turns into 0 and the lower bound into 1.
    const qint64 start = std::max<qint64>(
        1, m_db.scalar(QStringLiteral("SELECT MAX(CAST(Mark AS BIGINT)) AS MaxMark FROM MDataReqDocs")).toLongLong());
    TMyDataAPI api(*config);
    // Failures of the HTTP client become a message for the user; an exception of another type
    // passes on to the caller.
    try {
        outside(RequestWait, [&] { reply = api.RequestDocs(start).toUtf8(); });
    } catch (const EHttpClientException& e) {
        PMessInt = 1;
        // A status above 0 means that the server answered and its code can be shown; otherwise
        // there is no code to name.
        PMessError = e.StatusCode() > 0 ? RequestFailed.arg(e.StatusCode()) : NoReply;
        LogFailure(e);
    }
}

void TDMMydReq::FillClientDataset()
{
    // Emptied before the parsing, so that after an unreadable reply InsToMdataReq finds nothing to
    // store instead of the rows of an earlier download.
    m_rows.clear();
    m_cancellations.clear();
    PMydataRec = 0;
    try {
        const TRequestedDoc page = TMyDataXMLParser().ParseRequestedDoc(reply);
        m_rows = FlattenRequestedDoc(page);
        // Holds the MARKs of the cancellations the reply lists, so that the loop over the
        // documents does not add the same ones again without their date.
        QSet<qint64> listed;
        for (const TCancelledInvoice& c : page.CancelledInvoices) {
            m_cancellations << c;
            listed.insert(c.CancellationMark);
        }
        // If document 500 names 700 as its cancellation and the reply lists 700, nothing is added,
        // since the listed entry carries more. If 700 is not listed, the pair 500 and 700 is added
        // without a date, and InsToMdataReq goes by that missing date.
        for (const TInvoice& inv : page.Invoices)
            if (inv.CancelledByMark != 0 && !listed.contains(inv.CancelledByMark)) {
                TCancelledInvoice named;
                named.InvoiceMark = inv.Mark;
                named.CancellationMark = inv.CancelledByMark;
                m_cancellations << named;
            }
    } catch (const std::exception& e) {
        PMessInt = 1;
        PMessError = UnreadableReply;
        LogFailure(e);
        return;
    }
    // Counts rows, not documents: one document with three lines adds 3.
    PMydataRec = int(m_rows.size());
}

void TDMMydReq::InsToMdataReq()
{
    // Cancellations alone are reason enough to go on, as a reply can cancel older documents
    // without bringing new ones.
    if (m_rows.isEmpty() && m_cancellations.isEmpty())
        return;
    // Read once, so the rows of one download share the same DateInsQuorvantela and undated
    // cancellations get the same day.
    const QDateTime now = Clock::current().now();
    Transaction tx(m_db);
    // Kept for every later booking, by this window or the bridge: the next
    // request asks after the greatest MARK kept, and neither a document left
    // out nor its cancellation comes back.
    PreparedStatement listed(m_db, StoreCancellationSql());
    PreparedStatement named(m_db, StoreUndatedCancellationSql());
    for (const TCancelledInvoice& c : std::as_const(m_cancellations)) {
        // A cancellation without a date is stored with today's day through a statement of its own,
        // which keeps it apart from one whose day myDATA gave.
        if (c.CancellationDate.isValid())
            listed.run({c.InvoiceMark, c.CancellationMark, c.CancellationDate});
        else
            named.run({c.InvoiceMark, c.CancellationMark, now.date()});
    }
    PreparedStatement kept(m_db, QStringLiteral("SELECT 1 AS Kept FROM MDataReqDocs WHERE uid = ?") + m_db.dialect().limit(1));
    // The SQL text is taken from a blank row and prepared once; the loop supplies values alone.
    // This holds as long as insertDrawingKey gives the same text and order of values whatever the
    // row contains.
    PreparedStatement insert(m_db, ReqDocColumns().insertDrawingKey(TReqDocRow{}).sql);
    QString lastUid;
    bool skip = false;
    for (TReqDocRow r : m_rows) {
        // The rows of a document lie next to each other, and the table is asked at the first of
        // them alone. Asking at each row would find the first row just inserted and drop the rest:
        // a document of three lines would be kept with one.
        if (r.uid != lastUid) {
            // A document asked for again is kept once.
            lastUid = r.uid;
            skip = !kept.scalar({r.uid}).isNull();
        }
        if (skip)
            continue;
        r.DateInsQuorvantela = now;
        insert.scalar(ReqDocColumns().insertDrawingKey(r).values);
    }
    tx.commit();
}

namespace {

// The first row of each kept document after a MARK.
QString documentViewSql()
{
    // The rows are numbered in the inner query because a window function cannot stand in the WHERE
    // of its own level. A document stored as LocalId 11, 12 and 13 comes out as row 11, with its
    // summary and its first line. Mark is text, so it is cast both for the comparison and for the
    // order.
    return QStringLiteral("SELECT * FROM (SELECT d.*, ROW_NUMBER() OVER (PARTITION BY uid ORDER BY LocalId) AS RowNo "
                          "FROM MDataReqDocs d) v WHERE RowNo = 1 AND CAST(Mark AS BIGINT) > ? "
                          "ORDER BY CAST(Mark AS BIGINT)");
}

} // namespace

void TDMMydReq::CheckInsSupliers()
{
    UnresolvedIssuers.clear();
    RefusedIssuers.clear();
    try {
        // Starting after MARK 0 reads all kept documents, so issuers that could not be created in
        // an earlier run are tried again.
        const QList<TReqDocRow> docs = ReqDocColumns().readAll(m_db.exec(documentViewSql(), {qint64(0)}));
        // The company's settings as they stand at this run, one copy for
        // every counterparty it adds.
        TCustomerSettings settings = m_customerSettings;
        settings.company = settings.company.atAct();
        TCustNewDM customer(m_db, settings);
        for (const TReqDocRow& doc : docs) {
            const QString vat = doc.issuer_vatNumber.trimmed();
            // An issuer with ten documents is looked up once per run: after a failure
            // UnresolvedIssuers holds its number, and once it is saved CheckCustDatabase finds it.
            if (vat.isEmpty() || UnresolvedIssuers.contains(vat) || CheckCustDatabase(vat))
                continue;
            // The registry service is made when the first unknown issuer turns up and is then kept
            // for later runs of this object.
            if (!m_gsis)
                m_gsis.emplace(m_db);
            if (!m_gsis->HasCredentials()) { // read here, so the lookup touches no database
                UnresolvedIssuers << vat;
                // PMessError is set here without PMessInt, as it is for a failed lookup below: the
                // run goes on, and a later text replaces an earlier one. UnresolvedIssuers has the
                // full list.
                PMessError = NoRegistryCredentials;
                continue;
            }
            TGsisCompanyInfo entry;
            outside(LookupWait.arg(vat), [&] { entry = m_gsis->LookupVat(vat); });
            if (!entry.Success) {
                // Nothing of an earlier lookup is taken for it.
                UnresolvedIssuers << vat;
                PMessError = entry.ErrorMessage;
                continue;
            }
            // A new counterparty of the customer module, checked and completed
            // as the customer window does; its refusal leaves this issuer's
            // documents for a later run and the others go on.
            const TCustomer found = SupplierFromRegistry(vat, entry);
            customer.openCustomer(-1, found.VatNum);
            TCustomer& r = customer.record();
            r.LowVat = 0;
            r.PaymentID = CashPayment;
            r.CountryID = Greece;
            r.CustAcnID = DomesticAccounts;
            r.CustName = found.CustName;
            r.JobType = found.JobType;
            r.Address = found.Address;
            r.City = found.City;
            r.Zip = found.Zip;
            r.DOYDATA = found.DOYDATA;
            // The record was filled directly, so the module is told of the changes here, after the
            // last field is set and before save.
            customer.CustAcnIDChanged();
            customer.fieldChanged();
            try {
                customer.save();
            } catch (const FieldError& refusal) {
                // A refusal by the module's checks stays inside the loop. Another exception
                // reaches the outer catch, which ends the run with PMessInt 101 and leaves the
                // remaining issuers for the next one.
                UnresolvedIssuers << vat;
                RefusedIssuers << IssuerRefused.arg(vat, refusal.message());
            }
        }
    } catch (const std::exception& e) {
        PMessInt = 101;
        PMessError = SupplierFailed;
        LogFailure(e);
    }
}

void TDMMydReq::InstoPurch()
{
    // The results describe this run alone, so they start afresh even when the object is used
    // again.
    PurchasesWritten = 0;
    PurchasesReversed = 0;
    LeftOut.clear();
    ReversalsFailed.clear();
    const QList<TReqDocRow> docs = ReqDocColumns().readAll(m_db.exec(documentViewSql(), {qint64(0)}));
    TPurchaseWriter writer(m_db);
    // Purchases booked before their cancellation was kept.
    TPurchaseReversals reversals(m_db, writer);
    reversals.Run();
    PurchasesReversed = int(reversals.reversed.size());
    // A reversal that fails does not stop the booking below; its MARK is collected for the window
    // and its reason goes to the log.
    for (const TPurchaseReversals::Failed& f : reversals.failed) {
        ReversalsFailed << f.mark;
        try {
            WriteDailyLog(QStringLiteral("Received documents download: reversal of Mark %1 failed: %2").arg(f.mark, f.reason),
                          LogCategory::MyDataSync);
        } catch (const std::exception&) {
            // The window tells the user; nothing else to tell it to.
        }
    }
    for (const TReqDocRow& doc : docs) {
        // All kept documents are read at each run, so this test is what keeps a document from
        // being booked twice.
        if (writer.MarkStored(doc.Mark))
            continue;
        const QString vat = doc.issuer_vatNumber.trimmed();
        const int custId = vat.isEmpty() ? 0 : writer.SupplierByVat(vat);
        if (custId <= 0) {
            // Nothing is written for the document, so the next run meets it again and books it
            // once its issuer has become a counterparty.
            LeftOut << doc.Mark;
            continue;
        }
        TPurchase p;
        p.uid = doc.uid;
        p.Mark = doc.Mark;
        p.CustID = custId;
        p.issuer_vatNumber = vat;
        p.Series = doc.series;
        p.InvNum = doc.aa;
        p.MyData_invoiceTypeID = writer.InvoiceTypeId(doc.invoiceType);
        // The document is read through its first stored row, so this is the exemption of its first
        // line, or 0 when that line has none.
        p.MyData_vatExemptionCategory = doc.VatExemptionCategory.value_or(0);
        p.InvDate = doc.issueDate;
        // The summary is repeated on each stored row, so one row carries the whole totals. Adding
        // up the rows would count them again: a net of 100 on three rows would become 300.
        TDocumentTotals totals;
        totals.Net = doc.totalNetValue;
        totals.Vat = doc.totalVatAmount;
        totals.Withheld = doc.totalWithheldAmount;
        totals.Fees = doc.totalFeesAmount;
        totals.StampDuty = doc.totalStampDutyAmount;
        totals.OtherTaxes = doc.totalOtherTaxesAmount;
        totals.Deductions = doc.totalDeductionsAmount;
        totals.Gross = doc.totalGrossValue;
        // The sign comes from the invoice type, so MyData_invoiceTypeID has to be set before this
        // call.
        TPurchaseWriter::SetTotals(p, totals, TPurchaseWriter::SignOfType(p.MyData_invoiceTypeID));
        // One transaction per document: if a later write throws, the exception leaves this method,
        // the purchases already committed stay, and the next run passes over them through
        // MarkStored.
        Transaction tx(m_db);
        writer.Write(p);
        tx.commit();
        ++PurchasesWritten;
    }
    // Open windows are told to refresh when the run booked or reversed something, and left alone
    // otherwise.
    if (PurchasesWritten > 0 || PurchasesReversed > 0)
        BroadcastFormMessage(Msg::WM_REFRESH_TAKINGS);
}

} // namespace qv::purchases
