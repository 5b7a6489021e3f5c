/*
 * Holds the rules for editing a customer: defaults, checks before saving and deleting, registry
 * data and the lookups the window offers. A new customer gets its defaults from initNew, may
 * receive a VAT number from openCustomer, and passes through validate, which is stricter about the
 * VAT number once documents use it. A caller waiting for a new customer shares the hand-off
 * object: afterSave fills it while it is pending, and cancel ends the wait.
 */
#include "masterdata/CustomerEdit.h"

#include "shell/app/TDmMain.h"
#include "shell/core/TaxNumber.h"
#include "shell/core/TextRoutines.h"
#include "shell/db/StoredValues.h"
#include "shell/net/GsisRegistryClient.h"

#include <QRegularExpression>

namespace qv {

namespace {
// Greece and Cash share the number 1000 but belong to different fields, CountryID and PaymentID.
constexpr int Greece = 1000;
constexpr int Cash = 1000;
constexpr int RetailCustomers = 1901;
constexpr int EuCustomers = 1103;
constexpr int ThirdCountryCustomers = 1104;

// Both "0" and the NoVatNum text stand for a customer without a VAT number, so neither is tested
// for duplicates or check digits.
bool isNoVatNum(const QString& vatNum)
{
    return vatNum == QLatin1String("0") || vatNum == TCustNewDM::NoVatNum;
}

QString withoutBlanks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}
} // namespace

TCustomerSettings TCustomerSettings::from(TDmMain& dm)
{
    TCustomerSettings s;
    s.ProgramType = dm.Param(QStringLiteral("ProgramType")).toInt();
    const QVariant check = dm.Param(QStringLiteral("CheckAfmExists"));
    // A parameter that is not set counts as yes: duplicates are checked unless the setting turns
    // it off.
    s.CheckAfmExists = check.isNull() || dbv::toBool(check);
    s.company = TMyDataSettings(dm);
    return s;
}

TCustNewDM::TCustNewDM(Database& db, TCustomerSettings settings, TLastAddedCustomer* handOff)
    : TMasterEditDM(db), m_settings(settings), m_handOff(handOff), m_repository(db)
{
}

void TCustNewDM::openCustomer(int custId, const QString& vatNum)
{
    open(OpenMode::Edit, ListKey{custId < 0 ? -1 : custId});
    // Set after open() so that it lands on the new record and replaces the default. For an
    // existing customer the number passed in is ignored.
    if (custId < 0 && !vatNum.isEmpty())
        record().VatNum = vatNum;
}

void TCustNewDM::initNew(TCustomer& r)
{
    r.CustID = -1;
    r.LowVat = 0;
    r.PaymentID = Cash;
    r.CountryID = Greece;
    r.MyData_branchCode = 0;
    r.Zip = QStringLiteral("0");
    r.MyData_paroxosSendEmail = m_settings.company.atAct().IsParoxos;
    if (isDoctors()) {
        r.VatNum = QStringLiteral("0");
        r.CustAcnID = RetailCustomers;
        r.MyData_vatExemptionCategory = 7;
    }
}

void TCustNewDM::validate(TCustomer& r, bool inserting)
{
    if (r.CustName.trimmed().isEmpty())
        refuse("CustName", NoName);
    // Asked by the stored id, and skipped for a new customer, which has no documents yet.
    const bool inDocuments = !inserting && m_repository.HasInvoices(stored().CustID);
    if (inserting) {
        r.VatNum = r.VatNum.trimmed();
        if (r.VatNum.isEmpty() || r.VatNum == QLatin1String("0"))
            r.VatNum = NoVatNum;
    } else if (!inDocuments) {
        // Trimmed only while no document uses it. Otherwise a number stored as "123 " would become
        // "123", differ from the stored one and be refused below, though the user changed nothing.
        r.VatNum = r.VatNum.trimmed();
    }
    // Duplicates are looked for on insert alone, and after the trimming above, so " 123" is found
    // as "123". Customers without a number may repeat.
    if (inserting && m_settings.CheckAfmExists && !isNoVatNum(r.VatNum)
        && exists(QStringLiteral("SELECT VatNum FROM CUSTOMERS WHERE VatNum = ?"), {r.VatNum}))
        refuse("VatNum", VatNumExists);
    if (inDocuments && r.VatNum != stored().VatNum)
        refuse("VatNum", VatNumInDocuments.arg(r.CustName));
    if (!r.CountryID)
        refuse("CountryID", NoCountry);
    if (!r.MyData_branchCode)
        refuse("MyData_branchCode", NoBranchCode);
    if (!r.CustAcnID)
        refuse("CustAcnID", NoAccountCategory);
    if (r.Zip.trimmed().isEmpty())
        r.Zip = QStringLiteral("0");
    r.RFPaymentCode = withoutBlanks(r.RFPaymentCode);
}

void TCustNewDM::checkDelete(const TCustomer& r)
{
    m_repository.RefuseDeleteWithBooks(r.CustID, r.CustName, CannotDelete);
}

void TCustNewDM::afterSave()
{
    // The saved record is read here, after saving, so the waiting caller gets the customer's final
    // id and VAT number.
    if (m_handOff && m_handOff->Pending) {
        m_handOff->VatNum = record().VatNum;
        m_handOff->CustId = record().CustID;
    }
}

void TCustNewDM::cancel()
{
    TMasterEditDM::cancel();
    if (m_handOff)
        m_handOff->Pending = false;
}

// EU customers (1103) get 14, third-country customers (1104) get 8, and other categories or none
// give an empty exemption.
std::optional<int> TCustNewDM::DefaultExemption(std::optional<int> custAcnId)
{
    if (custAcnId == EuCustomers)
        return 14;
    if (custAcnId == ThirdCountryCustomers)
        return 8;
    return std::nullopt;
}

// Overwrites whatever exemption was chosen before, and clears it when the new category has no
// default.
void TCustNewDM::CustAcnIDChanged() { record().MyData_vatExemptionCategory = DefaultExemption(record().CustAcnID); }

void TCustNewDM::RFPaymentCodeLeft() { record().RFPaymentCode = withoutBlanks(record().RFPaymentCode); }

// A number with letters is not judged, as the check digit test is for purely numeric ones. Empty
// and placeholder numbers also pass.
bool TCustNewDM::VatNumberLooksWrong(const QString& vatNum)
{
    return !vatNum.isEmpty() && !ContainsLetter(vatNum) && !isNoVatNum(vatNum) && !CheckAfm(vatNum);
}

void TCustNewDM::applyRegistryEntry(const QString& vatNum, const TGsisCompanyInfo& entry)
{
    if (state() == EditState::Browse)
        fieldChanged();
    TCustomer& r = record();
    r.VatNum = vatNum;
    r.CustName = entry.Name;
    r.Address = entry.Street;
    r.City = entry.City;
    r.Zip = entry.Zip;
    bool numeric = false;
    const int doy = entry.DoyCode.toInt(&numeric);
    // A tax office code that is not a number leaves the customer's present office as it was.
    if (numeric)
        r.DOYDATA = doy;
    // Only the first activity is looked at, and used if its kind is "1"; the text is cut to 199
    // characters. Otherwise the job type stays unchanged.
    if (!entry.Activities.isEmpty() && entry.Activities.first().Kind == QLatin1String("1"))
        r.JobType = entry.Activities.first().Descr.left(199);
    fieldChanged();
}

// Gives 0 when the view has no row, the single TypeKind when there is one, and 3 when there are
// several: rows of kinds 1 and 2 give 3.
int TCustNewDM::IsCustSuplier(int custId) const
{
    const std::vector<DbRow> kinds =
        AllRows(database().exec(QStringLiteral("SELECT DISTINCT CustID, TypeKind FROM V_CUST_TAKINGS WHERE CustID = ?"), {custId}));
    if (kinds.empty())
        return 0;
    if (kinds.size() == 1)
        return kinds.front().integer("TypeKind");
    return 3;
}

// The end date comes first in this signature but second in ReadCustomerLedger, so the two are
// swapped on the way. Both are QDate, and the compiler would not notice a mix-up.
TCustLedger TCustNewDM::GetCustMoves(CounterpartyKind kind, const QDate& dateTo, const QDate& dateFrom) const
{
    return ReadCustomerLedger(database(), stored().CustID, int(kind), dateFrom, dateTo);
}

QList<LookupItem> TCustNewDM::Countries() { return CountryLookup(database()); }

QList<LookupItem> TCustNewDM::VatExemptions()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_vatExemptionCategory, MyData_vatExemptionCategoryName "
                                                 "FROM AADE_VatExemptionCategory ORDER BY MyData_vatExemptionCategory"));
}

// Inactive categories are left out, and the text joins code and name, as in "30 - Name".
QList<LookupItem> TCustNewDM::AccountCategories()
{
    QList<LookupItem> items;
    for (const DbRow& r : AllRows(database().exec(QStringLiteral("SELECT CustAcnID, CustAcnCode, CustAcnName FROM CUSTACNCATEGS "
                                                                 "WHERE IsActive = 1 ORDER BY CustAcnCode"))))
        items << LookupItem{r.integer("CustAcnID"), r.text("CustAcnCode") + QStringLiteral(" - ") + r.text("CustAcnName")};
    return items;
}

QList<LookupItem> TCustNewDM::PriceCategories()
{
    return ReadLookup(database(), QStringLiteral("SELECT PriceCatg, PriceCatgName FROM PriceCategs ORDER BY PriceCatg"));
}

QList<LookupItem> TCustNewDM::VatRegimes()
{
    return ReadLookup(database(), QStringLiteral("SELECT LowVat, LowVatDescription FROM VATSTATUS ORDER BY LowVat"));
}

QList<LookupItem> TCustNewDM::TaxOffices()
{
    return ReadLookup(database(), QStringLiteral("SELECT DOYDATA, DOYNAME FROM DOYDATA ORDER BY DOYNAME"));
}

QList<LookupItem> TCustNewDM::Payments()
{
    return ReadLookup(database(), QStringLiteral("SELECT PaymentID, Name FROM PAYMENT ORDER BY PaymentID"));
}

} // namespace qv
