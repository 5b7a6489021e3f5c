/*
 * Edits the company's row, including its tax, provider and myDATA settings, and keeps its secrets
 * sealed in storage. Secrets typed by the user wait in two members apart from the record; validate
 * seals them into the row being saved, and they are wiped after the save or with the object.
 * Creating a register user stands beside the normal save: the outside service returns an id, which
 * is sealed and stored by a statement of its own and copied into the open record. The register
 * methods answer service and database errors with a result instead of passing them on.
 */
#include "settings/Company.h"

#include "clientregister/TeCustomer.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/TaxNumber.h"
#include "shell/security/SecretBox.h"

#include <QScopeGuard>

namespace qv {

const ColumnMap<TCompany>& CompanyColumns()
{
    using C = TCompany;
    // The table and its key column share the name COMPANY. CHKAFMPASSWD, MyData_SubscriptionKey
    // and ePelatesPass hold sealed text, so new values must go through SealForStorage before they
    // are put in the record.
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("COMPANY"))
                                        .key("COMPANY", &C::COMPANY)
                                        .column("NAME", &C::NAME)
                                        .column("TITLE", &C::TITLE)
                                        .column("GemiNum", &C::GemiNum)
                                        .column("ACTIVITY", &C::ACTIVITY)
                                        .column("AFM", &C::AFM)
                                        .column("DOYDATA", &C::DOYDATA)
                                        .column("COMPANYCHECKAFM", &C::COMPANYCHECKAFM)
                                        .column("MyData_branchCode", &C::MyData_branchCode)
                                        .column("Remarks", &C::Remarks)
                                        .column("ADDRESS", &C::ADDRESS)
                                        .column("STREETNUMBER", &C::STREETNUMBER)
                                        .column("DISTRICT", &C::DISTRICT)
                                        .column("CITY", &C::CITY)
                                        .column("ZIP", &C::ZIP)
                                        .column("CountryID", &C::CountryID)
                                        .column("PHONE1", &C::PHONE1)
                                        .column("PHONE2", &C::PHONE2)
                                        .column("PHONE3", &C::PHONE3)
                                        .column("FAX", &C::FAX)
                                        .column("EMAIL", &C::EMAIL)
                                        .column("EMAIL1", &C::EMAIL1)
                                        .column("WEBSITE", &C::WEBSITE)
                                        .column("NAMEENG", &C::NAMEENG)
                                        .column("TITLEENG", &C::TITLEENG)
                                        .column("ACTIVITYENG", &C::ACTIVITYENG)
                                        .column("AFMENG", &C::AFMENG)
                                        .column("ADDRESSENG", &C::ADDRESSENG)
                                        .column("STREETNUMBERENG", &C::STREETNUMBERENG)
                                        .column("DISTRICTENG", &C::DISTRICTENG)
                                        .column("CITYENG", &C::CITYENG)
                                        .column("REMARKSENG", &C::REMARKSENG)
                                        .column("CHKAFMUSRNAME", &C::CHKAFMUSRNAME)
                                        .column("CHKAFMPASSWD", &C::CHKAFMPASSWD)
                                        .column("MyData_StartDate", &C::MyData_StartDate)
                                        .column("MyData_StartDateDiak", &C::MyData_StartDateDiak)
                                        .column("MyData_autoSubmit", &C::MyData_autoSubmit)
                                        .column("MyData_IsProdUrl", &C::MyData_IsProdUrl)
                                        .column("MyData_AADE_UserId", &C::MyData_AADE_UserId)
                                        .column("MyData_SubscriptionKey", &C::MyData_SubscriptionKey)
                                        .column("ePelatesSrvUrl", &C::ePelatesSrvUrl)
                                        .column("ePelatesPass", &C::ePelatesPass)
                                        .column("MyData_paroxosSubmit", &C::MyData_paroxosSubmit)
                                        .column("ProviderId", &C::ProviderId);
    return map;
}

QString ProviderSubmitTypeText(int submitType)
{
    switch (submitType) {
    case 0:
        return QStringLiteral("Σύνολο εσόδων");
    case 1:
        return QStringLiteral("Μόνο χονδρική");
    case 2:
        return QStringLiteral("Μόνο λιανική");
    // An unknown number gives an empty text, not an error.
    default:
        return {};
    }
}

TCompanyDM::TCompanyDM(Database& db) : TMasterEditDM(db) {}

TCompanyDM::~TCompanyDM()
{
    // Covers closing without a save, when afterSave never ran and typed secrets are still held.
    WipeSecret(m_chkAfmPassword);
    WipeSecret(m_subscriptionKey);
}

void TCompanyDM::openCompany()
{
    // The company with the lowest number is taken; the dialect supplies the row limit in the
    // database's own syntax.
    const QVariant first = database().scalar(QStringLiteral("SELECT COMPANY FROM COMPANY ORDER BY COMPANY")
                                             + database().dialect().limit(1));
    // An empty table answers null, which becomes -1 and starts a new company.
    open(OpenMode::Edit, ListKey{first.isNull() ? -1 : first.toInt()});
}

QList<LookupItem> TCompanyDM::TaxOffices()
{
    return ReadLookup(database(), QStringLiteral("SELECT DOYDATA, DOYNAME FROM DOYDATA WHERE ISACTIVE = 1 ORDER BY DOYNAME"));
}

QList<LookupItem> TCompanyDM::Providers()
{
    // Inactive providers are listed too; validate refuses them when the company is to submit
    // through a provider.
    return ReadLookup(database(), QStringLiteral("SELECT ProviderId, ProviderName FROM E_PROVIDERS ORDER BY ProviderName"));
}

QString TCompanyDM::CountryNameEng(std::optional<int> countryId)
{
    if (!countryId)
        return {};
    return database()
        .scalar(QStringLiteral("SELECT CountryInterName FROM COUNTRY WHERE CountryID = ?"), {*countryId})
        .toString();
}

std::optional<TProviderInfo> TCompanyDM::Provider(std::optional<int> providerId)
{
    if (!providerId)
        return std::nullopt;
    const DbRow r = FirstRow(database().exec(
        QStringLiteral("SELECT ProviderId, ProviderName, ProviderWebsite, ProviderLoginUrl, ProviderSendUrl, "
                       "ProviderStartDate, ProviderSubmitType, ProviderIsActive FROM E_PROVIDERS WHERE ProviderId = ?"),
        {*providerId}));
    // No id and no matching row both come back as nullopt, so the caller needs one test for the
    // two.
    if (!r.found())
        return std::nullopt;
    TProviderInfo p;
    p.ProviderId = r.integer("ProviderId");
    p.ProviderName = r.text("ProviderName");
    p.ProviderWebsite = r.text("ProviderWebsite");
    p.ProviderLoginUrl = r.text("ProviderLoginUrl");
    p.ProviderSendUrl = r.text("ProviderSendUrl");
    p.ProviderStartDate = r.dateTime("ProviderStartDate");
    p.ProviderSubmitType = r.integer("ProviderSubmitType");
    p.ProviderIsActive = r.flag("ProviderIsActive");
    return p;
}

bool TCompanyDM::AfmWarning() const
{
    const TCompany& r = record();
    // Only a warning: validate refuses an empty number but lets one that fails CheckAfm be saved.
    // An empty number gives no warning here.
    return !r.AFM.isEmpty() && r.COMPANYCHECKAFM && !CheckAfm(r.AFM);
}

void TCompanyDM::initNew(TCompany& r)
{
    // A new company sends to myDATA's test environment until the user
    // switches to production on purpose.
    r.MyData_IsProdUrl = false;
    // The field is optional, and 0 counts as filled in. Without this a new company would be
    // refused with NoBranchCode until the user typed a code.
    r.MyData_branchCode = 0;
}

bool TCompanyDM::PassesChecks()
{
    // Works on a copy, because validate also writes the sealed secrets into the row it is given.
    // The open record must not change just because it was checked.
    TCompany checked = record();
    try {
        // Only a FieldError means that a check failed; any other exception goes on to the caller.
        validate(checked, state() == EditState::Insert);
    } catch (const FieldError&) {
        return false;
    }
    return true;
}

void TCompanyDM::validate(TCompany& r, bool inserting)
{
    (void)inserting;
    // refuse throws, so the order of the checks decides which message the user sees first: with
    // both the name and the city missing, the name is reported.
    if (r.AFM.trimmed().isEmpty())
        refuse("AFM", InvalidAfm);
    if (r.NAME.trimmed().isEmpty())
        refuse("NAME", NoName);
    if (r.ACTIVITY.trimmed().isEmpty())
        refuse("ACTIVITY", NoActivity);
    // A tax office is required only while the tax number check is switched on.
    if (r.COMPANYCHECKAFM && !r.DOYDATA)
        refuse("DOYDATA", NoTaxOffice);
    if (r.ADDRESS.trimmed().isEmpty())
        refuse("ADDRESS", NoAddress);
    if (r.CITY.trimmed().isEmpty())
        refuse("CITY", NoCity);
    if (!r.CountryID)
        refuse("CountryID", NoCountry);
    // Tests whether a value is there, not what it is: code 0 passes.
    if (!r.MyData_branchCode)
        refuse("MyData_branchCode", NoBranchCode);
    if (r.MyData_paroxosSubmit) {
        const std::optional<TProviderInfo> provider = Provider(r.ProviderId);
        // The lines below use provider without a further test and rely on refuse not returning.
        if (!provider)
            refuse("ProviderId", NoProvider);
        if (!provider->ProviderIsActive)
            refuse("ProviderId", ProviderInactive);
        // Compares days without the time, so a provider that starts later today is already
        // accepted.
        if (provider->ProviderStartDate.date() > Clock::current().now().date())
            refuse("ProviderId", ProviderStartsLater);
    }
    // A secret typed in replaces the stored one; an empty field keeps it.
    if (!m_chkAfmPassword.isEmpty())
        r.CHKAFMPASSWD = SealForStorage(m_chkAfmPassword).toString();
    // Sealing comes after all the checks, so a refused row keeps its old sealed values. The typed
    // secrets stay in their members until afterSave, and the next try can seal them again.
    if (!m_subscriptionKey.isEmpty())
        r.MyData_SubscriptionKey = SealForStorage(m_subscriptionKey).toString();
}

void TCompanyDM::afterSave()
{
    WipeSecret(m_chkAfmPassword);
    WipeSecret(m_subscriptionKey);
}

QString TCompanyDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Η εταιρεία με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

QList<TRegisterService> TCompanyDM::RegisterServices() { return CompanyRegisterServices(database(), record().COMPANY); }

namespace {
QString failureText(const std::exception& e)
{
    // The program's own errors are named by their class and all others as "Exception", followed by
    // " - " and the error's text.
    const auto* own = dynamic_cast<const Error*>(&e);
    return (own ? own->className() : QStringLiteral("Exception")) + QStringLiteral(" - ") + errorText(e);
}
} // namespace

bool TCompanyDM::AddePelatesPass(const QString& pass, int company)
{
    // Sealed outside the try, so an error here is neither logged nor turned into false but reaches
    // the caller; CreateRegisterUser catches it.
    const QVariant sealed = SealForStorage(pass);
    try {
        Transaction tx(database());
        const int changed = database()
                                .exec(QStringLiteral("UPDATE COMPANY SET ePelatesPass = ? WHERE COMPANY = ?"),
                                      {sealed, company})
                                .numRowsAffected();
        // Exactly one row must change. With an unknown company the count is 0, and the method
        // leaves without a commit and without a log entry.
        if (changed != 1)
            return false;
        tx.commit();
    } catch (const std::exception& e) {
        WriteDailyLog(QStringLiteral("Error adding ePelatesPass - ") + failureText(e), LogCategory::General);
        return false;
    }
    // The record shows the new value; a later save writes it again, never the old one.
    if (record().COMPANY == company)
        record().ePelatesPass = sealed.toString();
    return true;
}

bool TCompanyDM::DeleteePlatesService(int srvcId, int company)
{
    try {
        Transaction tx(database());
        // The company is part of the condition, so a service id that belongs to another company
        // matches nothing and the answer is false.
        const int deleted =
            database()
                .exec(QStringLiteral("DELETE FROM COMPANYePelatesServices WHERE SrvcID = ? AND COMPANY = ?"), {srvcId, company})
                .numRowsAffected();
        if (deleted != 1)
            return false;
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        // Only exceptions are logged; a service that wasn't there just answers false.
        WriteDailyLog(QStringLiteral("Error deleting service with SrvcID=%1 from COMPANYePelatesServices - ").arg(srvcId)
                          + failureText(e),
                      LogCategory::General);
        return false;
    }
}

TCompanyDM::RegisterUserResult TCompanyDM::CreateRegisterUser(const OutsideCall& runOutside)
{
    const TCompany& c = record();
    try {
        QString id;
        {
            // The super user's password and the subscription key are open only for the call.
            NoCoreDumpScope noDump;
            RegisterSuperUser superUser;
            RegisterNewUser user{c.AFM, c.MyData_AADE_UserId, {}};
            // Set up while both passwords are still empty. If reading the settings or opening the
            // stored key throws, whatever was filled in by then is wiped all the same.
            auto wipe = qScopeGuard([&] {
                WipeSecret(superUser.password);
                WipeSecret(user.password);
            });
            superUser = RegisterSuperUser::fromSettings();
            // A key typed but not yet saved goes before the stored one, so the user can be created
            // without saving the company first.
            user.password = m_subscriptionKey.isEmpty() ? OpenStoredSecret(c.MyData_SubscriptionKey) : m_subscriptionKey;
            // Captures locals by reference, so it may run only while this block lasts: runOutside
            // must finish the call before it returns and must not keep it for later.
            const std::function<QString()> call = [&c, &superUser, &user] {
                return TeCustomer::CreateUser(c.ePelatesSrvUrl, superUser, user);
            };
            // With a runner the caller decides where the call is made; without one it runs right
            // here and blocks until the service answers.
            id = runOutside ? runOutside(call) : call();
        }
        // An empty id means the service created no user, and the stored ePelatesPass is left
        // alone.
        if (id.isEmpty())
            return {false, RegisterUserFailed};
        // Runs after the block above has ended, so the passwords are already wiped. A failure here
        // has its own message, because by now the user exists at the service and only the storing
        // went wrong.
        if (!AddePelatesPass(id, c.COMPANY))
            return {false, RegisterUserNotStored};
        return {true, RegisterUserStored};
    } catch (const std::exception& e) {
        return {false, ErrorPrefix + failureText(e)};
    }
}

} // namespace qv
