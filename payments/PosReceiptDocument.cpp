/*
 * Builds the JSON of a card-payment receipt in two different layouts, each with a shortened form.
 * ReadReceiptSources comes first and gathers all database data into one TReceiptSources; the
 * builders then work from that alone, except that the second layout also reads the clock. The
 * short forms are cut from a finished body, not from the sources, so the member names and nesting
 * chosen by a builder are what its short form looks up. One payment amount fills the net, gross
 * and payment values, with VAT at zero.
 */
#include "payments/PosReceiptDocument.h"

#include "payments/TNewPOSPaymentDM.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"

namespace qv {

namespace {

// Compared with the view's MyData_invoiceTypeID. The two types decide whether correlated marks go
// out and which movePurpose text is written.
constexpr int CollectionType = 25;
constexpr int RefundType = 26;

std::string str(const QString& text) { return text.toStdString(); }

// A text column: its value, "" when it has none.
Json textColumn(const DbRow& row, const char* column) { return str(row.text(column)); }
// A text column replaced only when it holds no value at all (NULL); an empty
// text goes out as it is.
Json textOr(const DbRow& row, const char* column, const char* replacement)
{
    return row.isNull(column) ? Json(replacement) : Json(str(row.value(column).toString()));
}
Json integerColumn(const DbRow& row, const char* column) { return row.value(column).toLongLong(); }

// Single source of every money value except the tip. For a payment of 50.00 the line, the summary,
// the classification and the payment method all carry 50.00, so the totals cannot drift apart.
Json amount(const TReceiptSources& s) { return JsonValue(s.view.payment.POSPmntAmount); }

// The whole amount goes under one category with id 1. The detail line and the summary both call
// this, which keeps their classifications equal. Json::array is spelled out so that the single
// object stays wrapped in a list.
Json classification(const TReceiptSources& s)
{
    return Json::array({Json{{"classificationCategory", "category1_95"}, {"amount", amount(s)}, {"id", 1}}});
}

// Date part only; BuildSimPmntJSON writes the time of the same POSPmntDate in a separate member.
QString issueDate(const TReceiptSources& s) { return s.view.payment.POSPmntDate.toString(QStringLiteral("yyyy-MM-dd")); }

Json marks(const TReceiptSources& s)
{
    // Started as an array because a default Json is null and would stay null when there are no
    // marks.
    Json list = Json::array();
    for (qint64 mark : s.correlatedMarks)
        list.push_back(mark);
    return list;
}

// Needs both the customer's flag and a non-empty address. With the flag set and no address the
// answer is false, so no builder writes an empty recipient.
bool sendsEmail(const DbRow& customer)
{
    return customer.flag("MyData_paroxosSendEmail") && !customer.text("Email").isEmpty();
}

// The members of a short form taken from their places in the whole body.
Json pick(std::initializer_list<std::pair<const char*, const Json*>> members)
{
    // Each requested name appears in the result: a null pointer from at() becomes JSON null
    // instead of dropping the member. The values are copied, so the result does not depend on the
    // source body afterwards.
    Json out = Json::object();
    for (const auto& [name, value] : members)
        out[name] = value ? *value : Json();
    return out;
}

// Follows the names down through nested objects and returns a pointer into the given body, without
// copying. It is valid only while that body lives. A missing step gives nullptr, while a member
// that exists with the value null gives a pointer to that null.
const Json* at(const Json& object, std::initializer_list<const char*> path)
{
    const Json* v = &object;
    for (const char* name : path) {
        // Tested before the step down, since at() throws for a missing name or a value that is not
        // an object.
        if (!v->is_object() || !v->contains(name))
            return nullptr;
        v = &v->at(name);
    }
    return v;
}

} // namespace

// Decides for both layouts whether the correlated marks are written. A type 25 payment with two
// marks qualifies; the same payment flagged as a prepayment does not, nor does one without a type
// or with an empty mark list.
bool TReceiptSources::carriesMarks() const
{
    const std::optional<int> type = view.MyData_invoiceTypeID;
    return type && (*type == CollectionType || *type == RefundType) && !view.payment.IsPrepayment
           && !correlatedMarks.isEmpty();
}

// Raises NoPosData when either the payment or its terminal record is missing, before the company
// and customer are queried, so a caller never gets partly filled sources.
TReceiptSources ReadReceiptSources(Database& db, TNewPOSPaymentDM& dm, int posPmntId)
{
    TReceiptSources s;
    std::optional<TPOSPaymentView> view = dm.ReadPayment(posPmntId);
    if (!view)
        throw Error(ReceiptText::NoPosData);
    s.view = std::move(*view);
    // The lookup keys come from the payment just read, so this must follow ReadPayment. When
    // several records match, the first one is used.
    const QList<TXtraPOSFields> pos = dm.XtraPOSFields(s.view.payment.ExternalSystemId, s.view.payment.POSTempUid);
    if (pos.isEmpty())
        throw Error(ReceiptText::NoPosData);
    s.pos = pos.first();
    // With several active companies, the one with the lowest COMPANY value is taken. The left join
    // keeps the company even when its DOYDATA has no matching row.
    s.company = FirstRow(db.exec(
        QStringLiteral("SELECT c.NAME, c.ACTIVITY, c.ADDRESS, c.STREETNUMBER, c.DISTRICT, c.ZIP, c.CITY, c.PHONE1, c.EMAIL, c.WEBSITE, "
                       "c.GemiNum, c.AFM, c.DOYDATA, d.DOYNAME, c.TITLE FROM COMPANY c "
                       "LEFT JOIN DOYDATA d ON d.DOYDATA = c.DOYDATA WHERE c.ISACTIVE = 1 ORDER BY c.COMPANY")
        + db.dialect().limit(1)));
    // Left joins again, so a customer without a tax office or country still yields a row, with
    // those columns NULL; the builders supply replacements for some of them.
    s.customer = FirstRow(db.exec(
        QStringLiteral("SELECT cu.CustName, cu.VatNum, cu.JobType, cu.DOYDATA, d.DOYNAME, cu.Address, cu.StreetNumber, "
                       "cu.Zip, cu.City, "
                       "cu.Phone, cu.Email, cu.MyData_branchCode, cu.MyData_paroxosSendEmail, co.CountryInterCode "
                       "FROM CUSTOMERS cu LEFT JOIN DOYDATA d ON d.DOYDATA = cu.DOYDATA "
                       "LEFT JOIN COUNTRY co ON co.CountryID = cu.CountryID WHERE cu.CustID = ?"),
        {s.view.payment.CustID}));
    // Sorted by MARK so that repeated builds of the same payment list the marks in the same order.
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT MARK FROM POSCorrelatedInvoices WHERE POSPmntID = ? ORDER BY MARK"), {posPmntId})))
        s.correlatedMarks.append(r.longInteger("MARK"));
    // Used only by BuildParochosSimPmntJSON, which leaves out the envelope's identifier when this
    // text is empty.
    s.tmplIdentifier = db.scalar(QStringLiteral("SELECT p.ParoxosTmplIdentifier FROM COMPANY c "
                                                "JOIN E_PROVIDERS p ON p.ProviderId = c.ProviderId "
                                                "WHERE c.ISACTIVE = 1 ORDER BY c.COMPANY")
                                 + db.dialect().limit(1))
                           .toString();
    return s;
}

// Returns an object whose "invoice" member is an array holding one receipt. ShortSimPmntRequest
// relies on that shape and on the names used below.
Json BuildSimPmntJSON(const TReceiptSources& s)
{
    const TPOSPayment& p = s.view.payment;
    const DbRow& c = s.company;
    const DbRow& cu = s.customer;

    Json invoice = Json::object();
    invoice["isUnsigned"] = true;
    // Written whenever the payment holds a value, including 0; absent only when there is none.
    if (p.TransmissionFailure)
        invoice["transmissionFailure"] = *p.TransmissionFailure;
    invoice["issuer"] = {{"vatNumber", textColumn(c, "AFM")}, {"country", "GR"},
                         {"branch", s.view.MyData_branchCode.value_or(0)}};

    // Read raw, apart from the "GR" replacement below, so that the name test can tell a missing
    // country from a given one.
    const QString country = cu.text("CountryInterCode");
    Json counterpart = Json::object();
    // The replacements apply to NULL only. A NULL VatNum goes out as nine zeros, but an empty one
    // stays "".
    counterpart["vatNumber"] = textOr(cu, "VatNum", "000000000");
    counterpart["country"] = textOr(cu, "CountryInterCode", "GR");
    counterpart["branch"] = cu.isNull("MyData_branchCode") ? Json(0) : integerColumn(cu, "MyData_branchCode");
    // The name is added only for a customer abroad. "DE" gets it; "GR", "gr" and a missing country
    // do not.
    if (!country.isEmpty() && country.compare(QLatin1String("GR"), Qt::CaseInsensitive) != 0)
        counterpart["name"] = textColumn(cu, "CustName");
    counterpart["address"] = {{"postalCode", textOr(cu, "Zip", "00000")}, {"city", textOr(cu, "City", "ΠΕΛ.ΛΙΑΝ.")}};
    invoice["counterpart"] = counterpart;

    Json header = Json::object();
    header["series"] = str(s.view.POSSeriesCode);
    // A payment without a number sends an empty text, not 0. A number is sent as text too.
    header["aa"] = str(p.POSPmntNum ? QString::number(*p.POSPmntNum) : QString());
    header["issueDate"] = str(issueDate(s));
    header["issueTime"] = str(p.POSPmntDate.toString(QStringLiteral("HH:mm:ss")));
    header["invoiceType"] = str(s.view.MyData_invoiceTypeType);
    header["currency"] = "EUR";
    // The member is left out altogether when no marks apply, rather than sent as an empty list.
    if (s.carriesMarks())
        header["multipleConnectedMarks"] = marks(s);
    invoice["invoiceHeader"] = header;

    Json method = Json::object();
    // 0 becomes 7 and 1 becomes 8. Another PaymentType leaves "type" out of the method.
    if (p.PaymentType == 0)
        method["type"] = 7;
    else if (p.PaymentType == 1)
        method["type"] = 8;
    method["amount"] = amount(s);
    invoice["paymentMethods"] = {{"paymentMethodDetails", Json::array({method})}};

    Json line = Json::object();
    line["name"] = "ΠΛΗΡΩΜΗ";
    line["code"] = "000001";
    line["lineNumber"] = 1;
    // Price, net value before discount and net value are equal, as the line has no discount and no
    // VAT.
    line["netValueBeforeDiscount"] = amount(s);
    line["netValue"] = amount(s);
    line["vatAmount"] = 0;
    line["vatCategory"] = 8;
    line["incomeClassification"] = classification(s);
    line["price"] = amount(s);
    line["measurementUnitName"] = "ΤΕΜ";
    line["vatPercent"] = 0;
    line["priceIncludeVAT"] = 0;
    invoice["invoiceDetails"] = Json::array({line});

    Json summary = Json::object();
    summary["totalNetValue"] = amount(s);
    // With all of these at zero, the gross totals below equal the net total.
    for (const char* zero : {"totalVatAmount", "totalWithheldAmount", "totalFeesAmount", "totalStampDutyAmount",
                             "totalOtherTaxesAmount", "totalDeductionsAmount"})
        summary[zero] = 0;
    summary["totalGrossValue"] = amount(s);
    summary["totalPrintGrossValue"] = amount(s);
    summary["incomeClassification"] = classification(s);
    invoice["invoiceSummary"] = summary;
    // One row mirroring the single detail line: same category, percentage and net amount. A change
    // to the line's VAT has to be repeated here and in the summary.
    invoice["invoiceVatAnalysis"] =
        Json::array({Json{{"vatCategory", 8}, {"vatPercent", 0}, {"netValuePerVat", amount(s)}, {"vatAmount", 0}}});

    Json extra = Json::object();
    const std::pair<const char*, const char*> company[] = {
        {"salerName", "NAME"},   {"salerActivity", "ACTIVITY"}, {"salerStreetName", "ADDRESS"},
        {"salerAdditionalStreetName", "DISTRICT"}, {"salerTk", "ZIP"}, {"salerCity", "CITY"},
        {"salerPhone", "PHONE1"}, {"salerEmail", "EMAIL"}, {"salerWebsite", "WEBSITE"},
        {"salerGemh", "GemiNum"}, {"salerVat", "AFM"}};
    // The key is the member name in the document, the column is its name in the company query; a
    // column added here must also be selected in ReadReceiptSources.
    for (const auto& [key, column] : company)
        extra[key] = textColumn(c, column);
    extra["salerDoyCode"] = integerColumn(c, "DOYDATA");
    extra["salerDoyName"] = textColumn(c, "DOYNAME");
    extra["customerName"] = textColumn(cu, "CustName");
    extra["customerActivity"] = textColumn(cu, "JobType");
    extra["customerVat"] = textColumn(cu, "VatNum");
    extra["customerDoyCode"] = integerColumn(cu, "DOYDATA");
    extra["customerDoyName"] = textColumn(cu, "DOYNAME");
    extra["customerStreetName"] = textColumn(cu, "Address");
    extra["customerTk"] = textColumn(cu, "Zip");
    extra["customerCity"] = textColumn(cu, "City");
    extra["customerPhone"] = textColumn(cu, "Phone");
    extra["customerSendEmail"] = sendsEmail(cu);
    // customerSendEmail is always written, but the address follows only when it is true.
    if (sendsEmail(cu))
        extra["customerEmail"] = textColumn(cu, "Email");
    extra["paymentMethodName"] = str(ReceiptText::CardPaymentName);
    // Comparing an empty optional with a number is false, so a payment without a type, or with
    // another one, has no movePurpose.
    if (s.view.MyData_invoiceTypeID == CollectionType)
        extra["movePurpose"] = "Είσπραξη";
    else if (s.view.MyData_invoiceTypeID == RefundType)
        extra["movePurpose"] = "Επιστροφή";
    extra["invoiceTypeName"] = str(s.view.POSPrintName);
    extra["salerTitle"] = textColumn(c, "TITLE");
    // The short form reads signature, tipAmount, transactionId and nspCode back from "extra".
    // Renaming one here would not fail there; it would silently turn into null.
    extra["signature"] = str(s.pos.Signature);
    extra["tipAmount"] = JsonValue(s.pos.TipAmount);
    extra["transactionId"] = str(s.pos.TransactionId);
    extra["nspCode"] = str(s.pos.nspCode);
    invoice["extra"] = extra;
    // Sits on the invoice itself, not in "extra", and ShortSimPmntRequest looks for it there.
    invoice["tidNsp"] = str(s.pos.POSTerminalId);
    return Json{{"invoice", Json::array({invoice})}};
}

// The second layout wraps a single invoice object, not an array, in an envelope under "source". It
// shares the replacements for missing customer data with BuildSimPmntJSON, but always names the
// customer.
Json BuildParochosSimPmntJSON(const TReceiptSources& s)
{
    const TPOSPayment& p = s.view.payment;
    const DbRow& c = s.company;
    const DbRow& cu = s.customer;

    Json invoice = Json::object();
    invoice["issuer"] = {{"vatNumber", textColumn(c, "AFM")}, {"branch", s.view.MyData_branchCode.value_or(0)},
                         {"country", "GR"}, {"city", textColumn(c, "CITY")}, {"street", textColumn(c, "ADDRESS")},
                         {"postalCode", textColumn(c, "ZIP")}};
    invoice["counterpart"] = {
        {"vatNumber", textOr(cu, "VatNum", "000000000")},
        {"branch", cu.isNull("MyData_branchCode") ? Json(0) : integerColumn(cu, "MyData_branchCode")},
        {"name", textColumn(cu, "CustName")},
        {"country", textOr(cu, "CountryInterCode", "GR")},
        {"city", textOr(cu, "City", "ΠΕΛ.ΛΙΑΝ.")},
        {"postalCode", textOr(cu, "Zip", "00000")}};
    // Date and time travel together in issueDate here, where the other layout splits them into two
    // members.
    invoice["invoiceHeader"] = {
        {"series", str(s.view.POSSeriesCode)},
        {"aa", str(p.POSPmntNum ? QString::number(*p.POSPmntNum) : QString())},
        {"issueDate", str(p.POSPmntDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))},
        {"paymentTerms", str(ReceiptText::CardPaymentName)},
        {"invoiceCode", str(s.view.RcptCode)},
        {"invoiceType", str(s.view.MyData_invoiceTypeType)},
        {"currency", "EUR"}};
    invoice["invoiceDetails"] = Json::array({Json{{"lineNumber", 1},
                                                  {"quantity", 1},
                                                  {"entityName", "ΠΛΗΡΩΜΗ"},
                                                  {"netValue", amount(s)},
                                                  {"totalValue", amount(s)},
                                                  {"vatCategory", 8},
                                                  {"vatCategoryUbl", "G"},
                                                  {"vatAmount", 0},
                                                  {"vatPercent", 0},
                                                  {"classificationCategory", "category1_95"}}});
    // The signature, transaction id and tip belong to the payment method in this layout. The list
    // must hold an entry, because ShortParochosRequest takes its first element.
    invoice["paymentMethods"] = Json::array({Json{{"type", 7},
                                                  {"amount", amount(s)},
                                                  {"signature", str(s.pos.Signature)},
                                                  {"transactionId", str(s.pos.TransactionId)},
                                                  {"tipAmount", JsonValue(s.pos.TipAmount)}}});
    // Each mark becomes an object of its own, so 11 and 12 give [{"mark": 11}, {"mark": 12}],
    // unlike the plain number list of the other layout.
    if (s.carriesMarks()) {
        Json correlated = Json::array();
        for (qint64 mark : s.correlatedMarks)
            correlated.push_back(Json{{"mark", mark}});
        invoice["correlatedInvoices"] = correlated;
    }
    invoice["invoiceSummary"] = {{"totalNetValue", amount(s)}, {"totalVatAmount", 0}, {"totalValue", amount(s)}};
    invoice["publishType"] = 1;
    if (sendsEmail(cu))
        invoice["messages"] = Json::array({Json{{"type", 0}, {"recipients", textColumn(cu, "Email")}}});
    // Only for the values that ProviderOutcome calls NotDelivered and NotDeliveredProvider; an
    // empty optional matches neither. The code is the current time to the millisecond, so building
    // the same receipt again gives a different one.
    if (p.TransmissionFailure == 1 || p.TransmissionFailure == 2)
        invoice["delayedProcessCode"] =
            str(Clock::current().now().toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss.zzz")));

    // Members about the transmission stay outside the invoice. The externalSystemId is one of the
    // keys that found the terminal record.
    Json envelope = Json::object();
    envelope["externalSystemId"] = str(p.ExternalSystemId);
    envelope["transmissionType"] = 0;
    if (!s.tmplIdentifier.isEmpty())
        envelope["identifier"] = str(s.tmplIdentifier);
    envelope["source"] = {{"invoice", invoice}};
    return envelope;
}

// Expects the result of BuildSimPmntJSON and flattens its nested members into one object;
// "invoice" is an object here, not an array.
Json ShortSimPmntRequest(const Json& document)
{
    // at() throws when "invoice" is missing or its array is empty, whereas the members picked
    // below may be missing and then come out as null.
    const Json& i = document.at("invoice").at(0);
    return Json{{"invoice",
                 pick({{"tidNsp", at(i, {"tidNsp"})},
                       {"isUnsigned", at(i, {"isUnsigned"})},
                       {"vatNumber", at(i, {"issuer", "vatNumber"})},
                       {"series", at(i, {"invoiceHeader", "series"})},
                       {"aa", at(i, {"invoiceHeader", "aa"})},
                       {"issueDate", at(i, {"invoiceHeader", "issueDate"})},
                       {"issueTime", at(i, {"invoiceHeader", "issueTime"})},
                       {"invoiceType", at(i, {"invoiceHeader", "invoiceType"})},
                       {"totalNetValue", at(i, {"invoiceSummary", "totalNetValue"})},
                       {"totalVatAmount", at(i, {"invoiceSummary", "totalVatAmount"})},
                       {"totalGrossValue", at(i, {"invoiceSummary", "totalGrossValue"})},
                       {"signature", at(i, {"extra", "signature"})},
                       {"tipAmount", at(i, {"extra", "tipAmount"})},
                       {"transactionId", at(i, {"extra", "transactionId"})},
                       {"nspCode", at(i, {"extra", "nspCode"})}})}};
}

// Expects the whole envelope, not just the invoice, since externalSystemId lives at the top. The
// gross total is taken from "totalValue" but named totalGrossValue, as in the other short form.
Json ShortParochosRequest(const Json& envelope)
{
    const Json& i = envelope.at("source").at("invoice");
    // Refers into the envelope without copying. An invoice without a payment method raises an
    // exception here, before anything is picked.
    const Json& method = i.at("paymentMethods").at(0);
    return Json{{"invoice",
                 pick({{"externalSystemId", at(envelope, {"externalSystemId"})},
                       {"vatNumber", at(i, {"issuer", "vatNumber"})},
                       {"series", at(i, {"invoiceHeader", "series"})},
                       {"aa", at(i, {"invoiceHeader", "aa"})},
                       {"issueDate", at(i, {"invoiceHeader", "issueDate"})},
                       {"invoiceType", at(i, {"invoiceHeader", "invoiceType"})},
                       {"totalNetValue", at(i, {"invoiceSummary", "totalNetValue"})},
                       {"totalVatAmount", at(i, {"invoiceSummary", "totalVatAmount"})},
                       {"totalGrossValue", at(i, {"invoiceSummary", "totalValue"})},
                       {"type", at(method, {"type"})},
                       {"amount", at(method, {"amount"})},
                       {"signature", at(method, {"signature"})},
                       {"transactionId", at(method, {"transactionId"})},
                       {"tipAmount", at(method, {"tipAmount"})}})}};
}

} // namespace qv
