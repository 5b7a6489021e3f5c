/*
 * Shows the list of e-invoicing providers and the form that adds or changes one. The list builds
 * the form and hands it a callback that closes the window the list sits in. The form opens its
 * record first, then binds a row of input to each field and attaches the data to the base window,
 * which it relies on for the save. When the form ends as accepted, it tells the user to restart
 * and runs the callback, so a saved change ends the program.
 */
#include "providers/ui/ProviderWindows.h"

#include "masterdata/ui/EditForm.h"
#include "shell/core/Clock.h"
#include "shell/core/UserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace qv {

namespace {
ListWindowConfig providersConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrProvidersList");
    c.caption = QStringLiteral("Πάροχοι Ηλεκτρονικής Τιμολόγησης");
    c.gridName = QStringLiteral("dbgProvidersList");
    c.messageId = Msg::WM_REFRESH_PROVIDERS;
    c.emptyKey = {-1};
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέου παρόχου ηλεκτρ. τιμολόγησης");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων παρόχου ηλεκτρ. τιμολόγησης");
    c.copy.offered = false;
    c.refresh = ListCommand(QStringLiteral("Λίστα παρόχων"), QStringLiteral("Ανανέωση λίστας παρόχων ηλεκτρ. τιμολόγησης"));
    c.toExcel.offered = false;
    c.toCsv.offered = false;
    return c;
}
} // namespace

TfrProvidersList::TfrProvidersList(Database& db, QWidget* parent)
    : TMasterListWindow(db, ProvidersListSpec(), providersConfig(), parent), m_db(db)
{
}

QDialog* TfrProvidersList::createEditor(OpenMode mode, const ListKey& key)
{
    // The main window is the one this list sits in; it closes once the edit
    // window's modal run has ended.
    auto closeMain = [main = QPointer<QWidget>(window())] {
        // The guard covers a main window destroyed before the callback runs. The zero timer leaves
        // the close to the event loop, because this is called from inside the editor's done(), and
        // closing at once would tear down windows still on the call stack.
        if (main)
            QTimer::singleShot(0, main.data(), &QWidget::close);
    };
    return new TfrNewProvider(m_db, mode, key, this, closeMain);
}

TfrNewProvider::TfrNewProvider(Database& db, OpenMode mode, const ListKey& key, QWidget* parent,
                               std::function<void()> closeProgram)
    : TMasterEditWindow(EditWindowConfig{.deleteHint = QStringLiteral("Διαγραφή είδους")}, parent),
      m_data(db),
      m_closeProgram(std::move(closeProgram))
{
    setObjectName(QStringLiteral("frNewProvider"));
    // The record is opened before anything is bound: the stored password and API key are tested
    // for emptiness below, and the window title depends on the state that opening sets.
    m_data.open(mode, key);
    TProvider& r = m_data.record();
    EditForm form(body());
    bindText(form.line("Όνομα παρόχου:", 150), "ProviderName", r.ProviderName);
    bindText(form.line("Website παρόχου:", 200), "ProviderWebsite", r.ProviderWebsite);
    bindDate(form.date("Ημ/νία έναρξης:"), "ProviderStartDate", r.ProviderStartDate);
    bindText(form.line("Login Server παρόχου:", 200), "ProviderLoginUrl", r.ProviderLoginUrl);
    bindText(form.line("Server παρόχου:", 200), "ProviderSendUrl", r.ProviderSendUrl);
    bindNumber(form.line("Port Server παρόχου:"), "ProviderSendPort", r.ProviderSendPort);
    bindText(form.line("Όνομα ή Email ", 50), "ProviderLogin", r.ProviderLogin);
    // Stored secrets are never shown: the fields start empty, and one left
    // empty keeps what is stored.
    bindSecret(form.line("Κωδικός:", 50), "EnteredPassword", m_data.enteredPassword(), !r.ProviderPass.isEmpty());
    bindSecret(form.line("Api Key", 100), "EnteredApiKey", m_data.enteredApiKey(), !r.ProviderApiKey.isEmpty());
    bindChoice(form.combo("Διαβίβαση εσόδων μέσω παρόχου:"), "ProviderSubmitType", r.ProviderSubmitType,
               ProviderSubmitTypeTexts());
    bindCheck(form.check("Ενεργός:"), "ProviderIsActive", r.ProviderIsActive);
    bindText(form.line("Αναγνωριστικό Template:", 50), "ParoxosTmplIdentifier", r.ParoxosTmplIdentifier);
    bindText(form.line("Άδεια καταλληλότητας:", 64), "ProviderLicenseNo", r.ProviderLicenseNo);
    attach(m_data);
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Νέος πάροχος ηλεκτρ. τιμολόγησης (ΥΠΑΗΕΣ)")
                                                         : QStringLiteral("Μεταβολή παρόχου ηλεκτρ. τιμολόγησης (ΥΠΑΗΕΣ)"));
    focusField(QStringLiteral("ProviderName"));
    resize(520, 440);
}

// Only warns; the date entered stays as it is. Whole days are compared, so a start later today
// passes and midnight tomorrow warns. An empty or invalid date is skipped.
void TfrNewProvider::fieldEdited(const QString& field)
{
    const QDateTime& start = m_data.record().ProviderStartDate;
    if (field == QLatin1String("ProviderStartDate") && start.isValid() && start.date() > Clock::current().now().date())
        UserPrompt::current().warn(FutureDateText);
}

void TfrNewProvider::done(int result)
{
    // The window is accepted only after a successful save.
    FCanCloseApp = FCanCloseApp || result == QDialog::Accepted;
    // The base class ends the dialog before the message appears, and the program is closed only
    // after the user has answered it. Without a callback, only the message is shown.
    TMasterEditWindow::done(result);
    if (!FCanCloseApp)
        return;
    UserPrompt::current().inform(RestartText);
    if (m_closeProgram)
        m_closeProgram();
}

} // namespace qv
