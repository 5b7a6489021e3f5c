#pragma once

#include "masterdata/MasterEdit.h"

namespace qv {

// A row of E_PROVIDERS. The password and the API key are stored sealed.
struct TProvider {
    int ProviderId = 0;
    QString ProviderName;
    QString ProviderWebsite;
    QDateTime ProviderStartDate;
    QString ProviderLoginUrl;
    QString ProviderSendUrl;
    std::optional<int> ProviderSendPort;
    QString ProviderLogin;
    QString ProviderPass;   // sealed
    QString ProviderApiKey; // sealed
    std::optional<int> ProviderSubmitType;
    bool ProviderIsActive = true;
    QString ParoxosTmplIdentifier;
    QString ProviderLicenseNo;
};

const ColumnMap<TProvider>& ProviderColumns();
ListSpec ProvidersListSpec();
// "Σύνολο εσόδων", "Μόνο χονδρική", "Μόνο λιανική": stored by position.
QStringList ProviderSubmitTypeTexts();

// The provider being edited (TNewProviderDM). The secrets typed in are kept
// apart and sealed on saving; an empty one leaves the stored one as it is.
class TNewProviderDM : public TMasterEditDM<TProvider> {
public:
    using TMasterEditDM::TMasterEditDM;
    // The maker's own provider, which needs its document service address.
    static inline const QString MakersProvider = QStringLiteral("ORVELIK");

    int messageId() const override { return Msg::WM_REFRESH_PROVIDERS; }
    bool canDelete() const override { return false; }
    QString& enteredPassword() { return m_password; }
    QString& enteredApiKey() { return m_apiKey; }

protected:
    const ColumnMap<TProvider>& map() const override { return ProviderColumns(); }
    void initNew(TProvider& r) override { r.ProviderIsActive = true; }
    void validate(TProvider& r, bool inserting) override;
    bool identityKey() const override { return true; }
    void afterSave() override;
    QString notFoundText(const ListKey& key) const override;

private:
    QString m_password;
    QString m_apiKey;
};

} // namespace qv
