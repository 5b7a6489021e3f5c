/*
 * Holds the column maps, list definitions and editing rules of the payment providers and their
 * terminals, and talks to a provider about the terminal on screen. In both editors validate checks
 * the record, stamps its dates and seals a newly entered secret, and afterSave wipes the plain
 * text. For terminals, driver builds a driver from the record in memory and the provider's row;
 * CheckTerminal uses it to ask whether the terminal is active, and CreateApiKey to look up its URL
 * code. A key obtained by pairing waits in m_apiKey and reaches the record only through validate.
 */
#include "payments/PosMasters.h"

#include "payments/TEDPSMiddleware.h"
#include "payments/TMellonGroup.h"
#include "shell/core/Clock.h"
#include "shell/db/StoredValues.h"
#include "shell/security/SecretBox.h"

#include <algorithm>

namespace qv {

using json = nlohmann::ordered_json;

// ---- providers ----------------------------------------------------------------------

const ColumnMap<TPOSProvider>& PosProviderColumns()
{
    using P = TPOSProvider;
    // Pass holds the sealed text that validate puts there; the typed password stays outside the
    // record.
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("POSProviders"))
                                        .key("POSProviderId", &P::POSProviderId)
                                        .column("Name", &P::Name)
                                        .column("BaseURL", &P::BaseURL)
                                        .column("AuthURL", &P::AuthURL)
                                        .column("RedeemURL", &P::RedeemURL)
                                        .column("UserName", &P::UserName)
                                        .column("Pass", &P::Pass)
                                        .column("CompanyID", &P::CompanyID)
                                        .column("ProviderID", &P::ProviderID)
                                        .column("nspCode", &P::nspCode)
                                        .column("NeedsAPIKey", &P::NeedsAPIKey)
                                        .column("ProviderType", &P::ProviderType)
                                        .column("IsActive", &P::IsActive)
                                        .column("InsDate", &P::InsDate)
                                        .column("UpdDate", &P::UpdDate);
    return map;
}

ListSpec PosProvidersListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("POSProviders");
    spec.columns = {
        ListColumn(QStringLiteral("POSProviderId"), QStringLiteral("Κωδικός"), K::Integer),
        ListColumn(QStringLiteral("Name"), QStringLiteral("Όνομα παρόχου")),
        ListColumn(QStringLiteral("BaseURL"), QStringLiteral("BaseURL")),
        ListColumn(QStringLiteral("InsDate"), QStringLiteral("Καταχωρήθηκε"), K::DateTime),
        ListColumn(QStringLiteral("IsActive"), QStringLiteral("Ενεργός"), K::YesNo),
    };
    spec.keyFields = {QStringLiteral("POSProviderId")};
    return spec;
}

QStringList PosProviderTypeTexts()
{
    return {QStringLiteral("Επιλέξτε"), QStringLiteral("Viva"), QStringLiteral("Mellon"), QStringLiteral("EDPS"),
            QStringLiteral("Cooperative Bank")};
}

QString PosProviderName(Database& db, int providerId)
{
    return db.scalar(QStringLiteral("SELECT Name FROM POSProviders WHERE POSProviderId = ?"), {providerId}).toString();
}

void TNewPOSProviderDM::initNew(TPOSProvider& r)
{
    r.IsActive = true;
    r.NeedsAPIKey = false;
    r.ProviderType = PosProviderType::NotChosen;
}

void TNewPOSProviderDM::typeChanged()
{
    // The flag follows the type in both directions: choosing Mellon sets it, and any other type,
    // or none, clears it even if it was set before.
    record().NeedsAPIKey = record().ProviderType == PosProviderType::Mellon;
    fieldChanged();
}

void TNewPOSProviderDM::validate(TPOSProvider& r, bool inserting)
{
    // Trimming serves the test only: a name of blanks is refused, while blanks around a real name
    // stay in the record.
    if (r.Name.trimmed().isEmpty())
        refuse("Name", NoName);
    if (r.BaseURL.trimmed().isEmpty())
        refuse("BaseURL", NoBaseUrl);
    if (r.AuthURL.trimmed().isEmpty())
        refuse("AuthURL", NoAuthUrl);
    if (r.UserName.trimmed().isEmpty())
        refuse("UserName", NoUserName);
    // The stored password is never shown: an empty field keeps it.
    if (m_password.isEmpty() && r.Pass.isEmpty())
        refuse("EnteredPassword", NoPassword);
    if (r.ProviderID.trimmed().isEmpty())
        refuse("ProviderID", NoProviderId);
    if (r.nspCode.trimmed().isEmpty())
        refuse("nspCode", NoNspCode);
    // An unset type counts as 0, so unset, zero and negative types are refused alike.
    if (r.ProviderType.value_or(0) <= 0)
        refuse("ProviderType", NoType);
    // The clock is read once, so a new record gets exactly the same InsDate and UpdDate; a later
    // save moves UpdDate alone.
    const QDateTime now = Clock::current().now();
    if (inserting)
        r.InsDate = now;
    r.UpdDate = now;
    if (!m_password.isEmpty())
        r.Pass = SealForStorage(m_password).toString();
}

void TNewPOSProviderDM::afterSave() { WipeSecret(m_password); }

QString TNewPOSProviderDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Ο πάροχος με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

// ---- terminals ----------------------------------------------------------------------

const ColumnMap<TPOSTerminal>& PosTerminalColumns()
{
    using T = TPOSTerminal;
    // POSAPIKey holds sealed text, as Pass does for a provider, and has to be opened before a
    // driver can use it.
    static const ColumnMap<T> map = ColumnMap<T>(QStringLiteral("PosTerminals"))
                                        .key("POSID", &T::POSID)
                                        .column("POSProviderId", &T::POSProviderId)
                                        .column("IsActive", &T::IsActive)
                                        .column("POSName", &T::POSName)
                                        .column("POSTerminalID", &T::POSTerminalID)
                                        .column("POSAPIKey", &T::POSAPIKey)
                                        .column("POSIDURL", &T::POSIDURL)
                                        .column("InsDate", &T::InsDate)
                                        .column("UpdDate", &T::UpdDate);
    return map;
}

ListSpec PosTerminalsListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    // The inner join leaves out a terminal whose provider row does not exist. Both tables have
    // POSProviderId and IsActive, so the columns below are tied to their table by alias.
    spec.from = QStringLiteral("PosTerminals t INNER JOIN POSProviders p ON p.POSProviderId = t.POSProviderId");
    spec.columns = {
        ListColumn(QStringLiteral("POSID"), QStringLiteral("Κωδικός"), K::Integer).from(QStringLiteral("t.POSID")),
        ListColumn(QStringLiteral("POSName"), QStringLiteral("Ονομασία")).from(QStringLiteral("t.POSName")),
        ListColumn(QStringLiteral("ProviderName"), QStringLiteral("Πάροχος")).from(QStringLiteral("p.Name")),
        ListColumn(QStringLiteral("POSTerminalID"), QStringLiteral("TerminalID")).from(QStringLiteral("t.POSTerminalID")),
        ListColumn(QStringLiteral("IsActive"), QStringLiteral("Ενεργό"), K::YesNo).from(QStringLiteral("t.IsActive")),
    };
    spec.keyFields = {QStringLiteral("POSID")};
    return spec;
}

QString PosTerminalName(Database& db, int posId)
{
    return db.scalar(QStringLiteral("SELECT POSName FROM PosTerminals WHERE POSID = ?"), {posId}).toString();
}

TNewPOSTerminalDM::TNewPOSTerminalDM(Database& db, TMyDataSettings company, const PosDriverRegistry& drivers)
    : TMasterEditDM(db), m_company(std::move(company)), m_drivers(drivers)
{
    // The providers are read once, inactive ones included, and kept for the life of this object; a
    // provider changed meanwhile is seen only by a new one. A NULL type becomes NotChosen.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT POSProviderId, Name, NeedsAPIKey, ProviderType "
                                                         "FROM POSProviders ORDER BY POSProviderId"))))
        m_providers << TPosProviderChoice{r.integer("POSProviderId"), r.text("Name"), r.flag("NeedsAPIKey"),
                                          r.optInteger("ProviderType").value_or(PosProviderType::NotChosen)};
}

std::optional<TPosProviderChoice> TNewPOSTerminalDM::chosenProvider() const
{
    // An unset POSProviderId equals no number, so a record without a provider ends in nullopt, as
    // does a number that is not in the list.
    for (const TPosProviderChoice& p : m_providers)
        if (record().POSProviderId == p.POSProviderId)
            return p;
    return std::nullopt;
}

namespace {
// Both conditions count: a provider of another type with NeedsAPIKey set is not paired, and
// neither is a Mellon one without the flag.
bool NeedsPairing(const TPosProviderChoice& p) { return p.NeedsAPIKey && p.ProviderType == PosProviderType::Mellon; }
bool TakesUrlCode(const TPosProviderChoice& p)
{
    return p.ProviderType == PosProviderType::Mellon || p.ProviderType == PosProviderType::Edps;
}
} // namespace

TPosTerminalControls TNewPOSTerminalDM::controlsAtOpening() const
{
    const std::optional<TPosProviderChoice> p = chosenProvider();
    if (state() == EditState::Insert || !p)
        return {};
    // At opening a terminal that already has its key gets the first three controls off; the URL
    // code depends on the provider's type alone.
    const bool pairing = NeedsPairing(*p) && !hasApiKey();
    return {pairing, pairing, pairing, TakesUrlCode(*p)};
}

TPosTerminalControls TNewPOSTerminalDM::controlsForProvider() const
{
    const std::optional<TPosProviderChoice> p = chosenProvider();
    if (!p)
        return {};
    // Unlike at opening, a key already held turns off only the third control. For a Mellon
    // provider that needs a key and has one, controlsAtOpening gives false, false, false, true and
    // this gives true, true, false, true.
    const bool keyed = NeedsPairing(*p);
    return {keyed, keyed, keyed && !hasApiKey(), TakesUrlCode(*p)};
}

void TNewPOSTerminalDM::validate(TPOSTerminal& r, bool inserting)
{
    if (!r.POSProviderId)
        refuse("POSProviderId", NoProvider);
    if (r.POSName.trimmed().isEmpty())
        refuse("POSName", NoName);
    if (r.POSTerminalID.trimmed().isEmpty())
        refuse("POSTerminalID", NoTerminalId);
    // The key is demanded only where the provider is paired; for other providers the record passes
    // without one.
    const std::optional<TPosProviderChoice> p = chosenProvider();
    if (p && NeedsPairing(*p) && !hasApiKey())
        refuse("EnteredApiKey", NoApiKey);
    const QDateTime now = Clock::current().now();
    if (inserting)
        r.InsDate = now;
    r.UpdDate = now;
    // m_apiKey is filled when a new key came in, for instance from CreateApiKey; when it is empty
    // the sealed key already in the record stays.
    if (!m_apiKey.isEmpty())
        r.POSAPIKey = SealForStorage(m_apiKey).toString();
}

void TNewPOSTerminalDM::afterSave() { WipeSecret(m_apiKey); }

QString TNewPOSTerminalDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Το τερματικό με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

// Works on the record as it stands in memory, so a terminal id or provider not yet saved counts. A
// missing provider row raises NoProvider, and a class that is not a TPOS gives null. The provider
// need not be active, since PosProviderArgs does not ask for it.
std::unique_ptr<TPOS> TNewPOSTerminalDM::driver(const QString& className, const QString& apiKey, PosArguments leftEmpty)
{
    const TPOSTerminal& t = record();
    std::optional<TPosDriverArgs> args = PosProviderArgs(database(), t.POSProviderId.value_or(0));
    if (!args)
        throw Error(NoProvider);
    args->aID = std::max(t.POSID, 0); // a new terminal logs in under 0
    // The driver gets the provider's name here, where PosDriverFactory::TerminalArgs passes the
    // terminal's own POSName.
    args->aName = chosenProvider() ? chosenProvider()->Name : QString();
    args->aTerminalID = t.POSTerminalID;
    args->aAPIKey = apiKey;
    args->aIDUrl = t.POSIDURL;
    args->tokenCache = &m_tokens;
    std::unique_ptr<TCustomPOS> made = m_drivers.create(className, *args, leftEmpty);
    // The registry wipes only its thinned copy, so the opened password and the key in these
    // arguments are wiped here.
    WipeSecret(args->aPass);
    WipeSecret(args->aAPIKey);
    // The registry hands out TCustomPOS, and a registered class need not be a TPOS. When the cast
    // fails, made still owns the driver and deletes it.
    auto* pos = dynamic_cast<TPOS*>(made.get());
    if (!pos)
        return nullptr;
    // Ownership is given up only after the cast succeeded and is taken over at once by the
    // returned pointer; without the release the driver would be deleted twice.
    made.release();
    return std::unique_ptr<TPOS>(pos);
}

std::optional<json> TNewPOSTerminalDM::listedTerminal(int providerId, const QString& apiKey)
{
    // The Mellon family's list, or the middleware's, which names the terminal
    // id otherwise and whose entries are written to the log as they are seen.
    const bool middleware = providerId == EdpsMiddlewareProvider;
    const auto pos = driver(middleware ? QStringLiteral("TEDPSMiddleware") : QStringLiteral("TMellon"), apiKey, {});
    if (!pos)
        return std::nullopt;
    pos->SetAPIKey(apiKey);
    // A list that could not be had and a list without this terminal both end as nullopt, so
    // callers cannot tell the two apart.
    const std::optional<json> terminals = pos->ActiveTerminals();
    if (!terminals)
        return std::nullopt;
    const char* member = middleware ? "TerminalId" : "TerminalID";
    std::optional<json> found;
    // The loop goes on after a match so that the middleware's remaining entries are logged too;
    // the test on found keeps the first match.
    for (const json& e : *terminals) {
        if (middleware)
            pos->WriteSnapshot(TerminalLogName(record().POSTerminalID), TPOS::IndentedJson(e).toUtf8());
        // The order of the tests matters: at raises for a value that is not an object or lacks the
        // member, so both are ruled out first. The ids are compared as text and must be identical.
        if (!found && e.is_object() && PosHas(e, member) && PosJsonText(e.at(member)) == record().POSTerminalID)
            found = e;
    }
    return found;
}

bool TNewPOSTerminalDM::CheckTerminal()
{
    const TPOSTerminal& t = record();
    // The check is about the stored terminal, so a record without a number yet, or one with an
    // edit in progress, is turned away before any request.
    if (t.POSID <= 0 || isEditing())
        throw Error(SaveBeforeCheck);
    if (t.POSTerminalID.isEmpty())
        throw Error(CheckWithoutTerminalId);
    const std::optional<TPosProviderChoice> p = chosenProvider();
    if (!p)
        return false;
    QString key = OpenStoredSecret(t.POSAPIKey);
    // Wipes the opened key on each way out of the switch, exceptions included. It refers to key,
    // which is declared before it and so outlives it.
    struct Wipe {
        QString& s;
        ~Wipe() { WipeSecret(s); }
    } wipe{key};
    switch (p->ProviderType) {
    case PosProviderType::Viva: {
        // Only the API key and the URL code are withheld; the addresses and the login stay in the
        // arguments.
        const auto pos = driver(QStringLiteral("TViva"), {}, PosArgument::APIKey | PosArgument::IdUrl);
        return pos && pos->IsTerminalActive(t.POSTerminalID);
    }
    case PosProviderType::Mellon:
        // There is no separate question for this type: the terminal counts as active when the
        // provider's list contains it.
        return listedTerminal(p->POSProviderId, key).has_value();
    case PosProviderType::Edps: {
        // Of the arguments that can be withheld only the URL code is left: 4 + 8 + 1 + 16 = 29,
        // and just IdUrl (2) is not in the sum.
        const auto pos = driver(QStringLiteral("TEDPS"), {},
                                PosArgument::Addresses | PosArgument::Credentials | PosArgument::APIKey
                                    | PosArgument::CompanyID);
        return pos && pos->IsTerminalActive(t.POSTerminalID);
    }
    case PosProviderType::CooperativeBank: {
        const auto pos = driver(QStringLiteral("TEpirus"), key, {});
        if (!pos)
            return false;
        // The VAT number belongs to the company's settings and not to the terminal or provider
        // row, so it is set on the driver before the terminal is asked about.
        pos->SetAFM(m_company.atAct().CompanyVatNum);
        return pos->IsTerminalActive(t.POSTerminalID);
    }
    // A provider without a known type answers false, the same as an inactive terminal.
    default:
        return false;
    }
}

TNewPOSTerminalDM::Pairing TNewPOSTerminalDM::CreateApiKey(const QString& authorizationCode)
{
    const QString code = authorizationCode.trimmed();
    // A blank code ends here, before the provider is read or any request is sent.
    if (code.isEmpty())
        return Pairing::NoCode;
    const int providerId = record().POSProviderId.value_or(0);
    std::optional<TPosDriverArgs> args = PosProviderArgs(database(), providerId);
    if (!args)
        throw Error(NoProvider);
    const bool middleware = providerId == EdpsMiddlewareProvider;
    QString reply;
    // The middleware's provider number, not the provider's type, decides which exchange is used.
    // Both are called without a driver object, so the login comes straight from the provider's
    // arguments.
    QString key = middleware ? TEDPSMiddleware::RetrieveAPIKey(args->aUserName, args->aPass, args->aAuthURL,
                                                               args->aRedeemURL, code, reply)
                             : TMellonGroup::RetrieveAPIKey(args->aUserName, args->aPass, args->aAuthURL,
                                                            args->aRedeemURL, code, reply);
    WipeSecret(args->aPass);
    if (key.isEmpty())
        return Pairing::NoKey;
    // The key is only held in memory at this point; it is stored when the record is saved and
    // validate seals it.
    m_apiKey = key;
    fieldChanged();
    const std::optional<TPosProviderChoice> p = chosenProvider();
    // The URL code is looked up only for the Mellon type and only when the record has none, so a
    // code entered by hand is never overwritten.
    if (!record().POSIDURL.isEmpty() || !p || p->ProviderType != PosProviderType::Mellon)
        return Pairing::Paired;
    // The new key is passed along because the record does not contain it yet. The code is read
    // from "id", or from "Id" when there is no such member.
    if (const std::optional<json> e = listedTerminal(providerId, key))
        record().POSIDURL = PosHas(*e, "id") ? PosJsonText(e->at("id")) : PosOptionalText(*e, "Id");
    WipeSecret(key);
    // The pairing itself succeeded either way; a code still empty, for instance because the
    // terminal was not in the list, is reported apart so that the caller can tell.
    return record().POSIDURL.isEmpty() ? Pairing::PairedWithoutUrl : Pairing::Paired;
}

} // namespace qv
