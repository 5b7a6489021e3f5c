/*
 * Gathers one staged document's rows and settles the facts that steer its conversion to a
 * provider's format. The constructor does the reading and fixes the type, public-sector and
 * delivery-note members; the const methods then answer from that snapshot, and only classify and
 * amountDue go back to the lookups. sentLines picks and numbers the lines first, and each chosen
 * row can then be given to classify. The object keeps references to the database, the lookups and
 * the document, so all three must outlive it.
 */
#include "providers/StagedProviderDocument.h"

#include "shell/app/DocumentKinds.h"
#include "mydata/MyDataInsert.h"
#include "providers/ProviderListing.h"
#include "shell/db/Database.h"

namespace qv {

namespace {

using namespace InvoiceTypeId;

constexpr int FreightAccount = 901;
constexpr int TaxRowAccount = -1;

bool isPublicSector(const DbRow& row, PublicSectorWhen when)
{
    // With ADACode alone given, AnyCode answers true and AllCodes false.
    const bool codes[] = {!row.isNull("AAITCode"), !row.isNull("ADAMCode"), !row.isNull("ADACode"),
                          !row.isNull("BudgetType")};
    if (when == PublicSectorWhen::AllCodes)
        return std::all_of(std::begin(codes), std::end(codes), [](bool given) { return given; });
    return std::any_of(std::begin(codes), std::end(codes), [](bool given) { return given; });
}

} // namespace

TStagedProviderDocument::TStagedProviderDocument(Database& db, TProviderLookups& lookups,
                                                 const TProviderDocumentRow& document, PublicSectorWhen publicSectorWhen)
    : m_db(db), m_lookups(lookups), m_doc(document), m_row(document.row)
{
    const int invId = m_doc.MyData_DHInvID;
    // The company row must be read before the staging rows, which take it as an argument; header()
    // and customer() are usable only after both.
    m_company = ReadCompanyRow(m_db);
    m_rows = TStagedDocumentRows::read(m_db, m_company, invId, m_row.optInteger("BRANCHID"),
                                      m_row.optInteger("CUSTBRANCHID"));
    m_lines = m_lookups.DocumentLines(invId);
    if (m_doc.IsSimInvoice)
        m_terminal = m_lookups.CardTerminalData(m_doc.ExternalSystemId, m_doc.POSTempUid);
    m_typeKey = header().integer("MyData_DHinvoiceTypeID");
    m_typeCode = header().text("MyData_invoiceTypeType");
    m_isB2G = isPublicSector(m_row, publicSectorWhen);
    m_deliveryNote = m_row.flag("isDeliveryNote");
    m_deliveryNoteShape = m_deliveryNote && IsDeliveryNoteInvoiceType(m_typeCode);
    // Any other document, or a credit that names no credited one, keeps m_creditedTypeId at 0 and
    // m_creditOfAcquisition false.
    if (m_typeKey == CorrelatedCredit && !m_row.isNull("InvIDS")) {
        m_creditedTypeId = m_lookups.StagedInvoiceTypeOf(m_row.value("InvIDS"));
        m_creditOfAcquisition = m_creditedTypeId == AcquisitionTitle || m_creditedTypeId == AcquisitionRefused;
    }
}

// Each TSentLine refers to a row inside m_lines instead of copying it, so the result must not
// outlive this object.
std::vector<TStagedProviderDocument::TSentLine> TStagedProviderDocument::sentLines() const
{
    const bool keepsFeeItems = m_row.integer("MyData_invoiceTypeID") == SelfSupply; // 8.2
    std::vector<TSentLine> sent;
    // The number rises only for a line that is kept, so skipped lines leave no gap: freight, tax
    // row, item gives 1 and 2.
    int lineNumber = 0;
    for (const DbRow& line : m_lines) {
        const double expences = line.number("Expences"), net = line.number("NetAmount");
        const int account = line.integer("MtrlAcnID");
        // Freight has its amount in Expences: 12 there, a net of 0 and account 901 make a freight
        // line. It must be caught before the fee rule below, which also matches on a zero net.
        if (expences > 0 && net == 0 && account == FreightAccount) {
            sent.push_back({line, ++lineNumber, true});
            continue;
        }
        if (expences == 0 && net == 0 && line.number("Taxes") != 0 && account == TaxRowAccount)
            continue;
        // An item with a net of 0 is dropped only when it has a positive account and MtrType and
        // no ExpID; one with an ExpID is still sent.
        if (net == 0 && account > 0 && line.integer("MtrType") > 0 && line.isNull("ExpID") && !keepsFeeItems)
            continue;
        sent.push_back({line, ++lineNumber, false});
    }
    return sent;
}

TStagedProviderDocument::TClassified TStagedProviderDocument::classify(int lookupType, const DbRow& line) const
{
    const int account = line.integer("MtrlAcnID");
    TClassified c;
    // The two branches differ in the key as well as the code: a special category supplies the
    // code, while the key is then looked up by the document's own type, not by lookupType. The
    // type code below uses lookupType in both cases.
    if (m_row.isNull("SpecialCharsCategoryID")) {
        c.categoryKey = m_lookups.GetCharsCategory(lookupType, account);
        c.categoryCode = m_lookups.GetCharsCategoryCode(c.categoryKey);
    } else {
        c.categoryCode = m_lookups.GetCharsCategoryCode(m_row.integer("SpecialCharsCategoryID"));
        c.categoryKey = m_lookups.GetCharsCategory(m_typeKey, account);
    }
    c.typeCode = m_lookups.GetCharsTypeCode(m_lookups.GetCharsType(
        c.categoryKey, lookupType, m_row.integer("CustAcnID"), line.integer("MtrlSpecialType"), account));
    return c;
}

TPlaceInfo TStagedProviderDocument::startPlace() const
{
    return {m_row.optInteger("StartBranchCode"), m_row.text("StartAddress"), m_row.text("StartStreetNum"),
            m_row.text("StartZip"), m_row.text("StartCity")};
}

TPlaceInfo TStagedProviderDocument::deliveryPlace() const
{
    return {m_row.optInteger("DlvBranchCode"), m_row.text("DlvAddress"), m_row.text("DlvStreetNum"),
            m_row.text("DlvZip"), m_row.text("DlvCity")};
}

QString TStagedProviderDocument::loadingStreet(const TPlaceInfo& start) const
{
    return m_rows.loadingStreet(m_company, start, m_row.flag("OutOfStartLoc"));
}

QString TStagedProviderDocument::deliveryStreet(const TPlaceInfo& delivery) const
{
    return m_rows.deliveryStreet(delivery, m_row.flag("OutOfDlvLoc"));
}

OptText TStagedProviderDocument::publicSectorText(const char* column) const
{
    // The fallback goes by NULL, whereas publicSectorPartyName goes by empty text.
    if (!m_row.isNull(column))
        return m_row.text(column);
    if (!customer().isNull(column))
        return customer().text(column);
    return std::nullopt;
}

OptText TStagedProviderDocument::publicSectorPartyName() const
{
    if (!m_row.text("B2GPartyName").isEmpty())
        return m_row.text("B2GPartyName");
    return TextOrNothing(customer().text("B2GPartyName"));
}

QString TStagedProviderDocument::ublInvoiceTypeCode() const
{
    return QStringList{QStringLiteral("5.1"), QStringLiteral("5.2"), QStringLiteral("11.4")}.contains(m_typeCode)
               ? QStringLiteral("381")
               : QStringLiteral("380");
}

bool TStagedProviderDocument::zeroValuedCredit() const
{
    return (m_typeKey == CorrelatedCredit || m_typeKey == UncorrelatedCredit) && m_row.integer("SpecialInvoiceType") == 1;
}

std::optional<int> TStagedProviderDocument::reverseDeliveryNotePurpose() const
{
    const std::optional<int> purpose = m_row.optInteger("ReverseDeliveryNotePurpose");
    if (m_typeCode == QLatin1String("9.3") && m_row.flag("ReverseDeliveryNote") && purpose && *purpose >= 1
        && *purpose <= 5)
        return purpose;
    return std::nullopt;
}

double TStagedProviderDocument::amountDue() const
{
    const double prepaid = m_lookups.GetPOSCorrelatedAmount(m_doc.MyData_DHInvID, header().value("MyData_DHCustID"));
    // A total of 100 with 30 prepaid leaves 70 due; with 120 prepaid the rest is -20 and 0 is
    // returned.
    const double rest = m_row.number("TotAmount") - prepaid;
    return rest > 0 ? rest : 0;
}

} // namespace qv
