/*
 * Looks up a VAT number in the tax registry in two steps. prepare checks the number and reads the
 * company's credentials from the database, raising on whatever is missing; call then talks to the
 * registry with them and turns each answer into an outcome instead of raising.
 */
#include "masterdata/AfmGsis.h"

#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/TaxNumber.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"

#include <algorithm>

namespace qv {

TGsisCredentials TAfmGsis1DM::prepare(const QString& afm) const
{
    if (afm.isEmpty())
        throw Error(NoAfm);
    if (!CheckAfm(afm))
        throw Error(StandardQuestions::InvalidAfm);
    // With several companies stored, the one with the lowest COMPANY value supplies the
    // credentials.
    const DbRow company = FirstRow(m_db.exec(QStringLiteral("SELECT AFM, CHKAFMUSRNAME, CHKAFMPASSWD FROM COMPANY ORDER BY COMPANY")
                                             + m_db.dialect().limit(1)));
    if (!company.found())
        throw Error(NoCompany);
    TGsisCredentials c;
    c.UserName = company.text("CHKAFMUSRNAME");
    c.Password = OpenStoredSecret(company.value("CHKAFMPASSWD"));
    if (c.UserName.isEmpty() || c.Password.isEmpty()) {
        // The password may have been opened while only the user name is missing, so it is wiped
        // before the raise.
        WipeSecret(c.Password);
        throw Error(NoCredentials);
    }
    c.CallerVatNumber = company.text("AFM");
    const qint64 days = QDate(1970, 1, 1).daysTo(Clock::current().now().date());
    // On 2 January 1970 this gives 86400, and the id stays the same all day. The 64-bit day count
    // keeps the product from overflowing 32 bits in 2038.
    c.TokenId = QStringLiteral("UsernameToken-") + QString::number(days * 86400);
    return c;
}

TGsisLookupOutcome TAfmGsis1DM::call(const TGsisRegistryClient& client, const TGsisCredentials& credentials,
                                     const QString& afm)
{
    TGsisLookupOutcome outcome;
    const TGsisVersion version = client.VersionInfo();
    // Without a version the lookup ends here, before the credentials are sent.
    if (version.Version.isEmpty()) {
        outcome.message = InternetProblem + (version.ErrorMessage.isEmpty() ? ServiceProblem : version.ErrorMessage);
        return outcome;
    }
    TGsisCompanyInfo info = client.LookupVat(credentials, afm);
    // Tested before Success, so a registry error keeps its own text without the connection message
    // in front.
    if (!info.ErrorCode.isEmpty()) {
        outcome.kind = TGsisLookupOutcome::Kind::RegistryError;
        outcome.message = info.ErrorMessage;
        return outcome;
    }
    if (!info.Success) {
        outcome.message = InternetProblem + info.ErrorMessage;
        return outcome;
    }
    // Sorted by kind, then by code within a kind.
    std::stable_sort(info.Activities.begin(), info.Activities.end(), [](const TGsisActivity& a, const TGsisActivity& b) {
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Code < b.Code;
    });
    outcome.kind = TGsisLookupOutcome::Kind::Found;
    outcome.info = std::move(info);
    return outcome;
}

QString TAfmGsis1DM::copyRefusal(const TGsisCompanyInfo& info)
{
    // Both conditions must hold: a former professional who still has activities may be copied.
    if (info.FirmFlag.compare(QStringLiteral("ΠΡΩΗΝ ΕΠΙΤΗΔΕΥΜΑΤΙΑΣ"), Qt::CaseInsensitive) == 0 && info.Activities.isEmpty())
        return FormerProfessional;
    return {};
}

} // namespace qv
