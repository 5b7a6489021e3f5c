/*
 * Describes how a provider row is stored, listed and checked before it is saved. The column map
 * ties the TProvider fields to E_PROVIDERS, and the list and the edit module use the same key,
 * ProviderId. Typed secrets wait in the edit module's own fields: validate seals them into the
 * row, and afterSave wipes them.
 */
#include "providers/ProvidersMaster.h"

#include "shell/security/SecretBox.h"

namespace qv {

const ColumnMap<TProvider>& ProviderColumns()
{
    using P = TProvider;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for every caller.
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("E_PROVIDERS"))
                                        .key("ProviderId", &P::ProviderId)
                                        .column("ProviderName", &P::ProviderName)
                                        .column("ProviderWebsite", &P::ProviderWebsite)
                                        .column("ProviderStartDate", &P::ProviderStartDate)
                                        .column("ProviderLoginUrl", &P::ProviderLoginUrl)
                                        .column("ProviderSendUrl", &P::ProviderSendUrl)
                                        .column("ProviderSendPort", &P::ProviderSendPort)
                                        .column("ProviderLogin", &P::ProviderLogin)
                                        .column("ProviderPass", &P::ProviderPass)
                                        .column("ProviderApiKey", &P::ProviderApiKey)
                                        .column("ProviderSubmitType", &P::ProviderSubmitType)
                                        .column("ProviderIsActive", &P::ProviderIsActive)
                                        .column("ParoxosTmplIdentifier", &P::ParoxosTmplIdentifier)
                                        .column("ProviderLicenseNo", &P::ProviderLicenseNo);
    return map;
}

ListSpec ProvidersListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("E_PROVIDERS");
    spec.columns = {
        ListColumn(QStringLiteral("ProviderId"), QStringLiteral("Κωδικός"), K::Integer),
        ListColumn(QStringLiteral("ProviderName"), QStringLiteral("Τίτλος")),
        ListColumn(QStringLiteral("ProviderWebsite"), QStringLiteral("Website")),
        ListColumn(QStringLiteral("ProviderStartDate"), QStringLiteral("Ημ/νία έναρξης"), K::Date),
        ListColumn(QStringLiteral("ProviderIsActive"), QStringLiteral("Ενεργός"), K::Check),
    };
    // The single key part; notFoundText reads it back as element 0 of the key.
    spec.keyFields = {QStringLiteral("ProviderId")};
    return spec;
}

QStringList ProviderSubmitTypeTexts()
{
    // The order is part of the stored data: moving or inserting a text would change the meaning of
    // rows already saved.
    return {QStringLiteral("Σύνολο εσόδων"), QStringLiteral("Μόνο χονδρική"), QStringLiteral("Μόνο λιανική")};
}

void TNewProviderDM::validate(TProvider& r, bool)
{
    if (r.ProviderName.isEmpty())
        refuse("ProviderName", QStringLiteral("Παρακαλώ καταχωρήστε το όνομα του πάροχου."));
    if (r.ProviderWebsite.isEmpty())
        refuse("ProviderWebsite", QStringLiteral("Παρακαλώ καταχωρήστε την ιστοσελίδα του πάροχου."));
    // Asked only of the active provider whose name matches exactly; an address of nothing but
    // spaces counts as missing.
    if (r.ProviderName == MakersProvider && r.ProviderIsActive && r.ProviderSendUrl.trimmed().isEmpty())
        refuse("ProviderSendUrl", QStringLiteral("Παρακαλώ καταχωρήστε τον server Παροχου\r\nγια τον πάροχο ORVELIK!"));
    if (!r.ProviderStartDate.isValid())
        refuse("ProviderStartDate", QStringLiteral("Εχετε ενεργοποιήσει τον πάροχο αλλά\r\nδεν επιλέξατε ημερομηνία έναρξης!"));
    // Tests for no choice at all, not for zero: position 0, the first text, passes.
    if (!r.ProviderSubmitType)
        refuse("ProviderSubmitType", QStringLiteral("Δεν επιλέξατε τα παραστατικά\r\nπου θα διαβιβάζονται μέσω παρόχου!"));
    // Secrets are stored sealed; a field left empty keeps what is stored.
    if (!m_password.isEmpty())
        r.ProviderPass = SealForStorage(m_password).toString();
    // Handled apart from the password, so either secret can be replaced while the other keeps its
    // stored value.
    if (!m_apiKey.isEmpty())
        r.ProviderApiKey = SealForStorage(m_apiKey).toString();
}

// The plain secrets are needed until the save is done, because validate seals from them; after
// that nothing needs them.
void TNewProviderDM::afterSave()
{
    WipeSecret(m_password);
    WipeSecret(m_apiKey);
}

QString TNewProviderDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Ο πάροχος με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

} // namespace qv
