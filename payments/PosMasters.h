#pragma once

#include "masterdata/MasterEdit.h"
#include "payments/PosDriverFamilies.h"
#include "payments/PosTokenCache.h"
#include "shell/app/TDmMain.h"

namespace qv {

// The protocol families of POSProviders.ProviderType (0 or null: not chosen).
namespace PosProviderType {
constexpr int NotChosen = 0;
constexpr int Viva = 1;
constexpr int Mellon = 2;
constexpr int Edps = 3;
constexpr int CooperativeBank = 4;
} // namespace PosProviderType

// The provider number whose terminals are reached through the EDPS middleware.
constexpr int EdpsMiddlewareProvider = 10;

// A card-payment provider (POSProviders). The password is stored sealed.
struct TPOSProvider {
    int POSProviderId = 0;
    QString Name;
    QString BaseURL;
    QString AuthURL;
    QString RedeemURL;
    QString UserName;
    QString Pass; // sealed
    QString CompanyID;
    QString ProviderID;
    QString nspCode;
    bool NeedsAPIKey = false;
    std::optional<int> ProviderType;
    bool IsActive = true;
    QDateTime InsDate;
    QDateTime UpdDate;
};

const ColumnMap<TPOSProvider>& PosProviderColumns();
// "Πάροχοι πληρωμών μέσω POS": every provider, the stamps with their time.
ListSpec PosProvidersListSpec();
// The texts of ProviderType, stored by position: "Επιλέξτε", "Viva", ...
QStringList PosProviderTypeTexts();
// The provider's name; empty when there is no such provider.
QString PosProviderName(Database& db, int providerId);

// The provider being edited (TNewPOSProviderDM). The rows come with the
// schema: a provider is edited, never deleted. The password typed in is kept
// apart and sealed on saving; an empty one leaves the stored one as it is.
class TNewPOSProviderDM : public TMasterEditDM<TPOSProvider> {
public:
    using TMasterEditDM::TMasterEditDM;

    int messageId() const override { return Msg::WM_REFRESH_POSPROVIDERS; }
    bool canDelete() const override { return false; }
    QString& enteredPassword() { return m_password; }
    // The type was chosen: only the Mellon family's terminals need an API key.
    void typeChanged();

    static inline const QString NoName = QStringLiteral("Παρακαλώ καταχωρήστε το όνομα του πάροχου POS.");
    static inline const QString NoBaseUrl = QStringLiteral("Παρακαλώ καταχωρήστε το url κλήσεων (BaseURL) του πάροχου POS.");
    static inline const QString NoAuthUrl = QStringLiteral("Παρακαλώ καταχωρήστε το url σύνδεσης (AuthURL) του πάροχου POS.");
    static inline const QString NoUserName = QStringLiteral("Παρακαλώ καταχωρήστε το όνομα χρήστη για τον πάροχο POS.");
    static inline const QString NoPassword = QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό χρήστη για τον πάροχο POS.");
    static inline const QString NoProviderId = QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό παρόχου ΥΠΑΗΕΣ.");
    static inline const QString NoNspCode = QStringLiteral("Παρακαλώ καταχωρήστε το nspCode του πάροχου POS.");
    static inline const QString NoType = QStringLiteral("Παρακαλώ επιλέξτε τον τύπο του πάροχου POS.");

protected:
    const ColumnMap<TPOSProvider>& map() const override { return PosProviderColumns(); }
    void initNew(TPOSProvider& r) override;
    void validate(TPOSProvider& r, bool inserting) override;
    bool identityKey() const override { return true; }
    void afterSave() override;
    QString notFoundText(const ListKey& key) const override;

private:
    QString m_password;
};

// A POS terminal (PosTerminals). The API key is stored sealed.
struct TPOSTerminal {
    int POSID = 0;
    std::optional<int> POSProviderId;
    bool IsActive = true;
    QString POSName;
    QString POSTerminalID;
    QString POSAPIKey; // sealed
    QString POSIDURL;
    QDateTime InsDate;
    QDateTime UpdDate;
};

const ColumnMap<TPOSTerminal>& PosTerminalColumns();
// "Τερματικά POS": the terminals with their provider's name (a terminal
// without its provider row is not listed).
ListSpec PosTerminalsListSpec();
// The terminal's name; empty when there is no such terminal.
QString PosTerminalName(Database& db, int posId);

// A provider as the terminal window's drop-down offers it.
struct TPosProviderChoice {
    int POSProviderId = 0;
    QString Name;
    bool NeedsAPIKey = false;
    int ProviderType = PosProviderType::NotChosen;
};

// Which of the terminal window's pairing controls are usable.
struct TPosTerminalControls {
    bool apiKey = false;       // "API Key:"
    bool authorizationCode = false;
    bool pairing = false;      // "Δημιουργία API Key" shown
    bool idUrl = false;        // "Κωδικός για το URL:"
    bool operator==(const TPosTerminalControls&) const = default;
};

// The terminal being edited (TNewPOSTerminalDM), with the check of a stored
// terminal at its provider and the pairing that turns the code a terminal
// shows into its API key. The API key typed in or paired is kept apart and
// sealed on saving; an empty one leaves the stored one as it is.
class TNewPOSTerminalDM : public TMasterEditDM<TPOSTerminal> {
public:
    // company: the company's settings, read at the check of a terminal (its
    // VAT number goes to the cooperative banks' driver); drivers: the driver
    // classes by name.
    TNewPOSTerminalDM(Database& db, TMyDataSettings company, const PosDriverRegistry& drivers = StandardPosDrivers());

    int messageId() const override { return Msg::WM_REFRESH_POSTERMINALS; }
    bool canDelete() const override { return false; }
    QString& enteredApiKey() { return m_apiKey; }
    // An API key is typed, paired or stored.
    bool hasApiKey() const { return !m_apiKey.isEmpty() || !record().POSAPIKey.isEmpty(); }

    // The providers of the drop-down, read when the module is made.
    const QList<TPosProviderChoice>& providers() const { return m_providers; }
    // The provider chosen in the record; nothing when none is.
    std::optional<TPosProviderChoice> chosenProvider() const;

    // The pairing controls as the window opens, and after the provider changed.
    TPosTerminalControls controlsAtOpening() const;
    TPosTerminalControls controlsForProvider() const;

    // Asks the provider whether the stored terminal is active there (the
    // driver of the provider's family); refuses a terminal not stored or
    // being changed, or without its terminal id. A driver's failure raises.
    bool CheckTerminal();

    enum class Pairing {
        NoCode,           // the authorization code is empty
        NoKey,            // the provider gave no key
        Paired,           // the key is set (and the URL code when it was looked up)
        PairedWithoutUrl, // the key is set; the terminal is not in the provider's list
    };
    // Redeems the code a terminal shows for its API key at the chosen
    // provider; the key and the URL code wait in the record to be saved.
    Pairing CreateApiKey(const QString& authorizationCode);

    // Where the middleware's terminals are written as they are looked at.
    static QString TerminalLogName(const QString& terminalId)
    {
        return QStringLiteral("terminal_") + terminalId + QStringLiteral(".txt");
    }

    static inline const QString NoProvider = QStringLiteral("Παρακαλώ επιλέξτε τον πάροχο πληρωμών.");
    static inline const QString NoName = QStringLiteral("Παρακαλώ καταχωρήστε ένα όνομα για το τερματικό POS.");
    static inline const QString NoTerminalId = QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό του τερματικού POS.");
    static inline const QString NoApiKey = QStringLiteral("Πρέπει να δημιουργήσετε το API KEY για το POS!");
    static inline const QString SaveBeforeCheck = QStringLiteral("Πρέπει να καταχωρηθεί η εγγραφή\r\nγια να γίνει ο έλεγχος!");
    static inline const QString CheckWithoutTerminalId =
        QStringLiteral("Πρέπει να καταχωρηθεί\r\nο κωδικός του τερματικού POS");
    static inline const QString Active = QStringLiteral("Το τερματικό είναι ενεργό");
    static inline const QString NotActive = QStringLiteral("Το τερματικό δεν είναι ενεργό");
    static inline const QString PairingHint = QStringLiteral(
        "Πιέστε τον κατάλληλο συνδυασμό στο φυσικό τερματικό και κατόπιν\nεντός 5 λεπτών εισάγεται τον αριθμό που θα "
        "εμφανιστεί και πιέστε.");
    static inline const QString NoAuthorizationCode =
        QStringLiteral("Το πεδίο Authorization Code χρειάζεται\r\nγια τη δημιουργία του API KEY.");
    static inline const QString PairingFailed = QStringLiteral("Η διαδικασία δημιουργίας του API KEY απέτυχε.");
    static inline const QString NoTerminalUrl = QStringLiteral("Δεν βρέθηκε το Terminal ID\r\nγια τη λήψη του κωδικού URL.");

protected:
    const ColumnMap<TPOSTerminal>& map() const override { return PosTerminalColumns(); }
    void initNew(TPOSTerminal& r) override { r.IsActive = true; }
    void validate(TPOSTerminal& r, bool inserting) override;
    bool identityKey() const override { return true; }
    void afterSave() override;
    QString notFoundText(const ListKey& key) const override;

private:
    // The driver of a class over the chosen provider and the record's terminal,
    // made (and logged in) with the given API key.
    std::unique_ptr<TPOS> driver(const QString& className, const QString& apiKey, PosArguments leftEmpty);
    // The record's terminal in its provider's list of active terminals (the
    // Mellon family's or the middleware's) asked with an API key; nothing
    // when it is not listed.
    std::optional<nlohmann::ordered_json> listedTerminal(int providerId, const QString& apiKey);

    TMyDataSettings m_company;
    const PosDriverRegistry& m_drivers;
    PosTokenCache m_tokens;
    QList<TPosProviderChoice> m_providers;
    QString m_apiKey;
};

} // namespace qv
