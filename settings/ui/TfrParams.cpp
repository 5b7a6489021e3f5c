/*
 * Edits one workstation's parameters record in five tabs. The constructor opens the record,
 * fetches the printer and series lists once, binds the fields and attaches the module. After that
 * fieldEdited reacts to the fiscal device mode, while the logo and hotel buttons work on the
 * module directly and then reload the fields to show the result. The printer list and the picture
 * dialog can be replaced through static setters whose functions are shared by all windows of the
 * process.
 */
#include "settings/ui/TfrParams.h"

#include "masterdata/ui/EditForm.h"
#include "settings/ui/SmallSettingsWindows.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/UserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Holds the replacement picture dialog in a static created at first use. While it is empty,
// LogoClick opens the normal file dialog.
TfrParams::LogoChooser& logoChooser()
{
    static TfrParams::LogoChooser chooser;
    return chooser;
}

// Same arrangement for the printer names: while the function is empty, printers() asks the system.
TfrParams::PrinterSource& printerSource()
{
    static TfrParams::PrinterSource source;
    return source;
}

// Key and text are both the printer's name, so the record stores the name itself: a printer
// "Office" becomes the item {Office, Office}.
QList<LookupItem> printers()
{
    const QStringList names = printerSource() ? printerSource()() : QPrinterInfo::availablePrinterNames();
    QList<LookupItem> items;
    for (const QString& name : names)
        items << LookupItem{name, name};
    return items;
}

} // namespace

// Passing an empty function brings the normal dialog back.
void TfrParams::setLogoChooser(LogoChooser chooser) { logoChooser() = std::move(chooser); }
// The source is read while a window is being built, so set it before that; a window already open
// keeps its list.
void TfrParams::setPrinterSource(PrinterSource source) { printerSource() = std::move(source); }

TfrParams::TfrParams(Database& db, TDmMain& dm, QWidget* parent)
    : TMasterEditWindow(EditWindowConfig{.cancelAsksToSave = false}, parent), m_data(db, dm)
{
    setObjectName(QStringLiteral("frParams"));
    setWindowTitle(QStringLiteral("Παράμετροι"));
    // The workstation's row has to be open before r is bound, because r refers to the record
    // inside the module.
    m_data.openWorkstation();
    TApplParams& r = m_data.record();
    // Both lists are used twice: the printers for signed and unsigned documents, the series for
    // the default document and the accommodation tax.
    const QList<LookupItem> installed = printers();
    const QList<LookupItem> series = m_data.Series();

    auto* layout = new QVBoxLayout(body());
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName(QStringLiteral("pcParams"));
    layout->addWidget(m_tabs);

    // "Γενικά στοιχεία"
    QWidget* general = AddTabPage(m_tabs, "tsGeneral", QStringLiteral("Γενικά στοιχεία"));
    auto* generalLayout = new QVBoxLayout(general);
    auto* generalFields = new QWidget(general);
    generalLayout->addWidget(generalFields);
    EditForm g(generalFields);
    bindChoice(g.combo("Τύπος Φορολογικού Μηχανισμού:"), "DriverB", r.DriverB, FiscalDeviceModeTexts());
    bindNumber(g.line("Αντίγραφα Θεωρημένων:"), "PrintCopies", r.PrintCopies);
    bindCode(g.combo("Εκτυπωτής Θεωρημένων:"), "Printer", r.Printer, installed);
    bindLookup(g.combo("Προεπιιλεγμένη Σειρά παραστατικού:"), "SeriesID", r.SeriesID, series);
    // An extra first item with an empty key stands for the system's default printer, so with two
    // printers installed this combo offers three choices. The combo of the signed documents has no
    // such item.
    bindCode(g.combo("Εκτυπωτής Αθεώρητων:"), "PrinterNoSig", r.PrinterNoSig,
             QList<LookupItem>{{QString(), SystemDefaultPrinter}} + installed);
    bindNumber(g.line("Αντίγραφα Αθεώρητων:"), "PrintCopiesNoSig", r.PrintCopiesNoSig);
    bindCheck(g.check("Έλεγχος μοναδικότητας Α.Φ.Μ."), "CheckAfmExists", r.CheckAfmExists);
    // The theme is not bound to a field of the record; the helper takes the combo over.
    SetUpStyleChoice(g.combo("Επιλογή Θέματος:"));
    auto* hotel = new QGroupBox(QStringLiteral("Ρυθμίσεις Καταλύματος "), general);
    hotel->setObjectName(QStringLiteral("gbHotel"));
    generalLayout->addWidget(hotel);
    EditForm h(hotel);
    bindCheck(h.check("Είναι Τουριστικό Κατάλυμα:"), "IsHotel", r.IsHotel);
    // The tax category is not bound to the record either. It is an argument for the hotel button,
    // with the category's key kept as item data.
    m_taxCategory = h.combo("Επιλογή Κατηγορίας Φόρου:");
    m_taxCategory->setObjectName(QStringLiteral("cbTaxCategory"));
    for (const LookupItem& c : AccommodationTaxCategories())
        m_taxCategory->addItem(c.text, c.key);
    // Qt selects the first item added to an empty combo, so the selection is cleared here.
    // Otherwise the button would run with a category the user never chose.
    m_taxCategory->setCurrentIndex(-1);
    auto* initHotel = new QPushButton(QStringLiteral("Αρχικοποίηση Hotel"), hotel);
    initHotel->setObjectName(QStringLiteral("btnInitHotel"));
    h.besideLast(initHotel);
    connect(initHotel, &QPushButton::clicked, this, &TfrParams::InitHotelClick);
    bindLookup(h.combo("Σειρά Απόδ. Φόρου Διαμονής:"), "AcmdnTaxSeriesID", r.AcmdnTaxSeriesID, series);
    bindLookup(h.combo("Φόρος Διαμονής:"), "AcmdnTaxMtrlID", r.AcmdnTaxMtrlID, m_data.SpecialMaterials());
    generalLayout->addStretch();

    // "Εκτυπώσεις"
    QWidget* prints = AddTabPage(m_tabs, "tsPrints", QStringLiteral("Εκτυπώσεις"));
    EditForm p(prints);
    QLineEdit* logo = p.line("Λογότυπο εταιρείας:", 300);
    auto* chooseLogo = new QPushButton(QStringLiteral("Επιλογή λογότυπου"), prints);
    chooseLogo->setObjectName(QStringLiteral("btnLogo"));
    // The button joins the line added last, so this has to come before the next field of the tab.
    p.besideLast(chooseLogo);
    connect(chooseLogo, &QPushButton::clicked, this, &TfrParams::LogoClick);
    bindText(logo, "LogoPath", r.LogoPath);
    bindMemo(p.memo("Κείμενο φόρμας:"), "FooterMessage", r.FooterMessage);
    bindCode(p.combo("Φόρμα Εκτύπωσης"), "PrintForm", r.PrintForm, PrintFormChoices());
    bindCheck(p.check("Εκτύπωση Ώρας Αποστολής στα Παραστατικά"), "PrintInvTime", r.PrintInvTime);
    bindCheck(p.check("Εκτύπωση Υπόλοιπου Πελάτη στα Παραστατικά"), "PrintCustBalance", r.PrintCustBalance);
    bindText(p.line("Φόρμα εκτύπωσης απόδ. είσπραξης:", 50), "CreditPrintForm", r.CreditPrintForm);

    // "Λογιστικά"
    QWidget* accounts = AddTabPage(m_tabs, "tsAccounts", QStringLiteral("Λογιστικά"));
    auto* accountsLayout = new QVBoxLayout(accounts);
    auto* plan = new QGroupBox(QStringLiteral("Παράμετροι Λογιστικού Σχεδίου"), accounts);
    accountsLayout->addWidget(plan);
    accountsLayout->addStretch();
    EditForm a(plan);
    bindChoice(a.combo("Αριθμός βαθμών:"), "EsExPNum", r.EsExPNum, AccountLevelTexts());
    QLineEdit* separator = a.line("Διαχωριστικό:", 1);
    separator->setAlignment(Qt::AlignCenter);
    separator->setMaximumWidth(40);
    bindText(separator, "EsExSepr", r.EsExSepr);

    // "Ξενόγλωση εκτύπωση"
    QWidget* english = AddTabPage(m_tabs, "tsEnglish", QStringLiteral("Ξενόγλωση εκτύπωση"));
    EditForm e(english);
    bindMemo(e.memo("Κείμενο ξενόγλωσσης φόρμας:"), "FooterMessageEng", r.FooterMessageEng);

    // "Ρυθμίσεις Λιαν."
    QWidget* retail = AddTabPage(m_tabs, "tsRetail", QStringLiteral("Ρυθμίσεις Λιαν."));
    EditForm rt(retail);
    bindCheck(rt.check("Επαναλαμβανόμενα παραστατικά:"), "RepeatedInv", r.RepeatedInv);
    bindCheck(rt.check("Επαναλαμβανόμενες γραμμές:"), "RepeatedInvLine", r.RepeatedInvLine);
    bindCheck(rt.check("Χρήση Προτεινόμενου Πελάτη:"), "UseRcmndCustm", r.UseRcmndCustm);
    bindLookup(rt.combo("Προτεινόμενος πελάτης:"), "RcmndCustmId", r.RcmndCustmId, m_data.RetailCustomers());

    attach(m_data);
    // The mode already stored in the record must set the lock on the copies too, not just a later
    // change of mode.
    updateCopies();
    m_tabs->setCurrentIndex(0);
    resize(720, 560);
}

// Locks or frees the number of signed copies as the module decides from its present data. The
// field is found by the name it was bound under; if that is not a line edit, nothing happens.
void TfrParams::updateCopies()
{
    if (auto* copies = qobject_cast<QLineEdit*>(fieldWidget(QStringLiteral("PrintCopies"))))
        copies->setReadOnly(!m_data.copiesEditable());
}

// Other fields need no follow-up. The lock is updated before the warning, so the form already
// matches the new mode while the user reads it.
void TfrParams::fieldEdited(const QString& field)
{
    if (field != QLatin1String("DriverB"))
        return;
    updateCopies();
    if (m_data.record().DriverB == 4)
        UserPrompt::current().warn(TParamsDM::Mode4Warning);
}

void TfrParams::LogoClick()
{
    const QString folder = AppHome::filePath(QStringLiteral("Reports"));
    // The folder is made first so that the dialog has a place to start in, even when no reports
    // folder exists yet.
    MakeFolder(folder);
    const QString chosen = logoChooser() ? logoChooser()(this, folder, LogoFilter)
                                         : QFileDialog::getOpenFileName(this, QString(), folder, LogoFilter);
    // An empty answer means the user cancelled, and the present logo stays.
    if (chosen.isEmpty())
        return;
    if (!QFileInfo::exists(chosen)) {
        UserPrompt::current().error(TParamsDM::LogoMissing);
        return;
    }
    // The record is written directly, not through the line edit, so the module must be told of the
    // change by hand. loadFields then brings the path into the widget. Without fieldChanged the
    // module would not hear of the new logo from here.
    m_data.record().LogoPath = QFileInfo(chosen).absoluteFilePath();
    m_data.fieldChanged();
    loadFields();
}

// Runs the module's hotel set-up and shows the text it returns, or the error's text if it throws.
// The fields are reloaded in both cases, and the copies lock is worked out again in case the mode
// is now another.
void TfrParams::InitHotelClick()
{
    try {
        // With nothing selected currentData is an invalid variant, which goes to the module as -1.
        // Converting it straight to a number would give 0 and hide that no category was chosen.
        const QVariant category = m_taxCategory->currentData();
        UserPrompt::current().inform(m_data.InitialiseHotel(category.isValid() ? category.toInt() : -1).text());
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    loadFields();
    updateCopies();
}

} // namespace qv
