/*
 * Builds the list and edit windows for card-payment providers and for POS terminals. Each list is
 * driven by a ListWindowConfig, and each editor opens its data module on a key, binds the form's
 * fields to that module's record and then attaches the module. The provider editor closes on save,
 * while the terminal editor stays open and keeps its controls in step with the chosen provider and
 * the stored key. Closing the terminal editor broadcasts the same refresh message that the
 * terminal list carries in its config.
 */
#include "payments/ui/PosMasterWindows.h"

#include "masterdata/ui/EditForm.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

namespace {

// New, copy and both exports are switched off, so from this list a provider can be edited but
// neither added nor duplicated.
ListWindowConfig providersConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrPOSProviders");
    c.caption = QStringLiteral("Πάροχοι πληρωμών μέσω POS");
    c.gridName = QStringLiteral("dbgPOSProviders");
    c.messageId = Msg::WM_REFRESH_POSPROVIDERS;
    c.newRecord.offered = false; // the providers come with the schema
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων παρόχου πληρωμών");
    c.copy.offered = false;
    c.refresh = ListCommand(QStringLiteral("Λίστα παρόχων"), QStringLiteral("Ανανέωση λίστας παρόχων πληρωμών"));
    c.toExcel.offered = false;
    c.toCsv.offered = false;
    return c;
}

ListWindowConfig terminalsConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrPOSTerminals");
    c.caption = QStringLiteral("Τερματικά POS");
    c.gridName = QStringLiteral("dbgPOSTerminals");
    // The same id that TfrNewPOSTerminal::done() broadcasts; the two must change together or an
    // open list misses the news.
    c.messageId = Msg::WM_REFRESH_POSTERMINALS;
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέου τερματικού POS");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων τερματικού POS");
    c.copy.offered = false;
    c.refresh = ListCommand(QStringLiteral("Λίστα τερματικών"), QStringLiteral("Ανανέωση λίστας τερματικών POS"));
    c.toExcel.offered = false;
    c.toCsv.offered = false;
    return c;
}

// Esc asks whether to store also over an unchanged record.
EditWindowConfig posEditConfig(bool closesAfterSave)
{
    EditWindowConfig c;
    // True for the provider window, false for the terminal window, whose recordSaved() then has to
    // bring the open form up to date.
    c.closesAfterSave = closesAfterSave;
    c.cancelAsksWhenUnchanged = true;
    return c;
}

} // namespace

// ---- providers ----------------------------------------------------------------------

TfrPOSProviders::TfrPOSProviders(Database& db, QWidget* parent)
    : TMasterListOf(db, PosProvidersListSpec(), providersConfig(), parent)
{
    move(90, 90);
}

TfrNewPOSProvider::TfrNewPOSProvider(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindow(posEditConfig(true), parent), m_data(db)
{
    setObjectName(QStringLiteral("frNewPOSProvider"));
    // The module is opened before any binding because r refers into it, and the test for a stored
    // password below reads the loaded record.
    m_data.open(mode, key);
    TPOSProvider& r = m_data.record();
    EditForm form(body());
    bindText(form.line("Όνομα παρόχου:", 40), "Name", r.Name);
    bindText(form.line("url κλήσεων (BaseURL):", 128), "BaseURL", r.BaseURL);
    bindText(form.line("url σύνδεσης (AuthURL):", 128), "AuthURL", r.AuthURL);
    bindText(form.line("url ανάκτησης API KEY (ReDeemURL):", 128), "RedeemURL", r.RedeemURL);
    bindText(form.line("Όνομα χρήστη:", 128), "UserName", r.UserName);
    // The stored password is never shown: the field starts empty and one
    // left empty keeps it.
    bindSecret(form.line("Κωδικός χρήστη:", 128), "EnteredPassword", m_data.enteredPassword(), !r.Pass.isEmpty());
    bindText(form.line("nspCode παρόχου:", 10), "nspCode", r.nspCode);
    bindCheck(form.check("Ενεργός:"), "IsActive", r.IsActive);
    bindText(form.line("Μοναδικός κωδικός Εταιρείας:", 10), "CompanyID", r.CompanyID);
    bindText(form.line("Κωδικός παρόχου ΥΠΑΗΕΣ:", 10), "ProviderID", r.ProviderID);
    bindCheck(form.check("Χρήση API Key:"), "NeedsAPIKey", r.NeedsAPIKey);
    bindChoice(form.combo("Τύπος παρόχου:"), "ProviderType", r.ProviderType, PosProviderTypeTexts());
    bindStamp(form.line("Καταχωρήθηκε:"), "InsDate", r.InsDate);
    bindStamp(form.line("Ενημερώθηκε:"), "UpdDate", r.UpdDate);
    attach(m_data);
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Νέος πάροχος πληρωμών μέσω POS")
                                                         : QStringLiteral("Μεταβολή παρόχου πληρωμών μέσω POS"));
    focusField(QStringLiteral("Name"));
    resize(520, 460);
}

// Only a change of the provider type matters here. typeChanged() works in the module, so
// loadFields() has to follow to put the record's values back into the widgets, which would
// otherwise still show the earlier ones.
void TfrNewPOSProvider::fieldEdited(const QString& field)
{
    if (field != QLatin1String("ProviderType"))
        return;
    m_data.typeChanged();
    loadFields();
}

// ---- terminals ----------------------------------------------------------------------

TfrPOSTerminals::TfrPOSTerminals(Database& db, TMyDataSettings company, QWidget* parent)
    : TMasterListWindow(db, PosTerminalsListSpec(), terminalsConfig(), parent), m_db(db), m_company(std::move(company))
{
    move(90, 90);
}

// The company settings are passed by value as a copy, not moved, so m_company still serves the
// next editor. The list is the parent of the new window.
QDialog* TfrPOSTerminals::createEditor(OpenMode mode, const ListKey& key)
{
    return new TfrNewPOSTerminal(m_db, m_company, mode, key, this);
}

TfrNewPOSTerminal::TfrNewPOSTerminal(Database& db, TMyDataSettings company, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindow(posEditConfig(false), parent), m_data(db, std::move(company))
{
    setObjectName(QStringLiteral("frNewPOSTerminal"));
    // Everything read below, from the provider choices to the stored key and the insert state,
    // comes from the opened module.
    m_data.open(mode, key);
    TPOSTerminal& r = m_data.record();
    // Each choice pairs an id with a name: the box shows the name while the record keeps the id in
    // POSProviderId.
    QList<LookupItem> providers;
    for (const TPosProviderChoice& p : m_data.providers())
        providers << LookupItem{p.POSProviderId, p.Name};
    EditForm form(body());
    bindText(form.line("Όνομα τερματικού:", 40), "POSName", r.POSName);
    bindLookup(form.combo("Πάροχος πληρωμών:"), "POSProviderId", r.POSProviderId, providers);
    bindText(form.line("Κωδικός τερματικού POS:", 64), "POSTerminalID", r.POSTerminalID);
    // The last argument tells only whether a key is stored. What is typed goes to enteredApiKey(),
    // apart from the stored r.POSAPIKey.
    bindSecret(form.line("API Key:", 512), "EnteredApiKey", m_data.enteredApiKey(), !r.POSAPIKey.isEmpty());
    bindText(form.line("Κωδικός για το URL:", 64), "POSIDURL", r.POSIDURL);
    bindCheck(form.check("Ενεργός:"), "IsActive", r.IsActive);
    // The authorization code is not bound to the record. createApiKey() reads it straight from
    // this line edit, so the member has to be kept.
    m_code = form.line("Authorization Code:", 64);
    m_code->setObjectName(QStringLiteral("edAuthorizationCode"));
    m_pair = new QPushButton(QStringLiteral("Δημιουργία API Key"), this);
    m_pair->setObjectName(QStringLiteral("btnCreateApiKey"));
    m_pair->setToolTip(TNewPOSTerminalDM::PairingHint);
    // The button joins the row added last, so this call must directly follow the authorization
    // code line. The check button further down lands beside the update stamp in the same way.
    form.besideLast(m_pair);
    bindStamp(form.line("Καταχωρήθηκε:"), "InsDate", r.InsDate);
    bindStamp(form.line("Ενημερώθηκε:"), "UpdDate", r.UpdDate);
    m_check = new QPushButton(QStringLiteral("Έλεγχος τερματικού"), this);
    m_check->setObjectName(QStringLiteral("btnCheckTerminal"));
    form.besideLast(m_check);
    connect(m_check, &QPushButton::clicked, this, &TfrNewPOSTerminal::checkTerminal);
    connect(m_pair, &QPushButton::clicked, this, &TfrNewPOSTerminal::createApiKey);
    attach(m_data);
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Νέο τερματικό POS")
                                                         : QStringLiteral("Μεταβολή τερματικού POS"));
    // Comes after the form is built, since showControls() finds two fields by their bound names
    // and uses m_code and m_pair. Opening has a rule of its own; later changes go by
    // controlsForProvider().
    showControls(m_data.controlsAtOpening());
    focusField(QStringLiteral("POSName"));
    resize(520, 380);
}

// Applies what the module decided about the controls. The three fields are greyed but stay in
// view, whereas the pairing button disappears altogether.
void TfrNewPOSTerminal::showControls(const TPosTerminalControls& controls)
{
    fieldWidget(QStringLiteral("EnteredApiKey"))->setEnabled(controls.apiKey);
    fieldWidget(QStringLiteral("POSIDURL"))->setEnabled(controls.idUrl);
    m_code->setEnabled(controls.authorizationCode);
    m_pair->setVisible(controls.pairing);
}

// The constructor chose the hint from the key stored at opening, so after a save it is set anew:
// shown once a key exists, cleared when there is none. The cast relies on EnteredApiKey being
// bound to a line edit, as the constructor does.
void TfrNewPOSTerminal::recordSaved()
{
    // The window stays open: the stored key now decides the pairing.
    qobject_cast<QLineEdit*>(fieldWidget(QStringLiteral("EnteredApiKey")))
        ->setPlaceholderText(m_data.hasApiKey() ? StoredSecretHint : QString());
    showControls(m_data.controlsForProvider());
}

// The allowed fields depend on the provider, so they follow the choice at once and do not wait for
// a save.
void TfrNewPOSTerminal::fieldEdited(const QString& field)
{
    if (field == QLatin1String("POSProviderId"))
        showControls(m_data.controlsForProvider());
}

// An exception from the check skips the answer and goes to RunReportingErrors, so a failed call is
// not reported as an inactive terminal.
void TfrNewPOSTerminal::checkTerminal()
{
    RunReportingErrors([this] {
        bool active = false;
        {
            // The inner block takes the wait message down before the prompt appears; active is
            // declared outside it to survive the block.
            WaitMessageScope wait(QStringLiteral("Έλεγχος τερματικού..."));
            active = m_data.CheckTerminal();
        }
        UserPrompt::current().inform(active ? TNewPOSTerminalDM::Active : TNewPOSTerminalDM::NotActive);
    });
}

// Pairs the terminal with the code typed in m_code. The module does the work and returns an
// outcome, which is turned into a message here; an exception ends the whole step before the fields
// are loaded again.
void TfrNewPOSTerminal::createApiKey()
{
    RunReportingErrors([this] {
        TNewPOSTerminalDM::Pairing outcome;
        {
            WaitMessageScope wait(QStringLiteral("Δημιουργία API Key..."));
            outcome = m_data.CreateApiKey(m_code->text());
        }
        // Runs for every returned outcome, the unsuccessful ones too, so the fields show the
        // module's record before a message covers the window.
        loadFields();
        switch (outcome) {
        case TNewPOSTerminalDM::Pairing::NoCode:
            UserPrompt::current().inform(TNewPOSTerminalDM::NoAuthorizationCode);
            break;
        case TNewPOSTerminalDM::Pairing::NoKey:
            UserPrompt::current().inform(TNewPOSTerminalDM::PairingFailed);
            break;
        case TNewPOSTerminalDM::Pairing::PairedWithoutUrl:
            UserPrompt::current().inform(TNewPOSTerminalDM::NoTerminalUrl);
            break;
        // Full success has no message of its own. PairedWithoutUrl is kept apart from it because
        // the user still has to learn that the URL is absent.
        case TNewPOSTerminalDM::Pairing::Paired:
            break;
        }
    });
}

void TfrNewPOSTerminal::done(int result)
{
    // The base class finishes the closing first, so the lists are told only after the editor is
    // done with its record.
    TMasterEditWindow::done(result);
    // The lists read the terminals again whichever way the window closed.
    BroadcastFormMessage(Msg::WM_REFRESH_POSTERMINALS);
}

} // namespace qv
