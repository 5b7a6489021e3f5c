/*
 * Builds the list window of carriers and the window that edits one. CreateCarrierList fills a
 * configuration and pairs the list with TfrNewCarrier. That window's constructor opens the record,
 * binds its members to fields on two tabs, attaches the data and then picks title and focus from
 * the record's state. The mail, web and registry actions work later on that same record in m_data.
 */
#include "masterdata/ui/CarrierWindows.h"

#include "masterdata/ui/EditForm.h"
#include "masterdata/ui/ModalDialogs.h"
#include "masterdata/ui/TfrAfmGsis1.h"
#include "shell/ui/ExternalLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

TMasterListWindow* CreateCarrierList(Database& db)
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrCarriers");
    c.caption = QStringLiteral("Μεταφορείς");
    c.gridName = QStringLiteral("dbgCarriers");
    c.messageId = Msg::WM_REFRESH_CARRIERS;
    c.emptyKey = {-1};
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέου μεταφορέα");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου μεταφορέα");
    c.copy.hint = QStringLiteral("Αντιγραφή επιλεγμένου μεταφορέα");
    c.refresh = ListCommand(QStringLiteral("Λίστα μεταφορέων"), QStringLiteral("Ανανέωση λίστας μεταφορέων"));
    c.numberedRows = true;
    c.nothingToExport = QStringLiteral("Δεν βρέθηκαν εγγραφές για εξαγωγή!");
    c.csvLayout = {CarrierCsvFields(), true};
    c.excelLayout = {CarrierExcelFields(), true};
    return new TMasterListOf<TfrNewCarrier>(db, CarriersListSpec(), c);
}

TfrNewCarrier::TfrNewCarrier(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.offersDelete = true}, parent, db)
{
    setObjectName(QStringLiteral("frNewCarrier"));
    // Stands only until the state of the opened record picks the final title further down.
    setWindowTitle(QStringLiteral("Καταχώρηση νέου μεταφορέα"));
    m_data.open(mode, key);
    // The bind calls below take members of this record, so open must have run before them. The
    // names they pass, such as VatNumber, are the ones focusField is given.
    TCarrier& r = m_data.record();

    auto* layout = new QVBoxLayout(body());
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName(QStringLiteral("pcCarrier"));
    layout->addWidget(m_tabs);
    auto* general = new QWidget(m_tabs);
    auto* contact = new QWidget(m_tabs);
    m_tabs->addTab(general, QStringLiteral("Γενικά στοιχεία"));
    m_tabs->addTab(contact, QStringLiteral("Επικοινωνία"));

    EditForm g(general);
    bindText(g.line("Επωνυμία:", 100), "Name", r.Name);
    bindText(g.line("Α.Φ.Μ.:", 20), "VatNumber", r.VatNumber);
    // The registry lookup, skipped by Tab.
    auto* gsis = new QPushButton(QStringLiteral("Ενημέρωση μέσω internet (Γ.Γ.Π.Σ.)"), general);
    gsis->setObjectName(QStringLiteral("btnGetAfmGsis"));
    gsis->setFocusPolicy(Qt::ClickFocus);
    // In a dialog a push button is auto-default, and Enter in a text field could then start the
    // lookup.
    gsis->setAutoDefault(false);
    connect(gsis, &QPushButton::clicked, this, &TfrNewCarrier::aGetAfmGsis);
    g.besideLast(gsis);
    bindNumber(g.line("Κωδικός Υποκ/τος:"), "Branch", r.Branch);
    bindLookup(g.combo("Χώρα:"), "CountryID", r.CountryID, m_data.Countries());
    bindText(g.line("Πόλη:", 50), "City", r.City);
    bindCheck(g.check("Ενεργός:"), "IsActive", r.IsActive);
    bindText(g.line("Διεύθυνση:", 100), "Address", r.Address);
    bindText(g.line("Αριθμός:", 15), "StreetNumber", r.StreetNumber);
    bindText(g.line("Τ.Κ.:", 10), "Zip", r.Zip);
    bindText(g.line("Περιοχή:", 50), "District", r.District);

    EditForm c(contact);
    bindText(c.line("Τηλ.1:", 20), "Phone1", r.Phone1);
    bindText(c.line("Τηλ.2:", 20), "Phone2", r.Phone2);
    // The captions of the e-mail and web fields are links that open them.
    auto linkCaption = [&](const char* name, const QString& hint, void (TfrNewCarrier::*run)()) {
        // Works on the caption of the line added last, so each call must come right after the
        // bindText of its own field; another line in between would turn the wrong caption into a
        // link.
        QLabel* caption = c.lastCaption();
        caption->setObjectName(QLatin1String(name));
        // The caption becomes rich text here, so its own text is escaped first. The # is a dummy
        // target: the click runs the given action, which takes the address from the record.
        caption->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption->text().toHtmlEscaped()));
        caption->setToolTip(hint);
        caption->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // Captures run by value, since the click comes after linkCaption and its arguments are
        // gone.
        connect(caption, &QLabel::linkActivated, this, [this, run] { (this->*run)(); });
    };
    const QString mailHint = QStringLiteral("Αποστολή email σε μεταφορέα");
    bindText(c.line("E-mail 1", 128), "Email1", r.Email1);
    linkCaption("lblEmail1", mailHint, &TfrNewCarrier::aSendEmail1Execute);
    bindText(c.line("E-mail 2", 128), "Email2", r.Email2);
    linkCaption("lblEmail2", mailHint, &TfrNewCarrier::aSendEmail2Execute);
    bindText(c.line("Webpage", 128), "Webpage", r.Webpage);
    linkCaption("lblWebpage", QStringLiteral("Προβολή ιστοσελίδας μεταφορέα"), &TfrNewCarrier::aViewWebpageExecute);
    bindMemo(c.memo("Παρατηρήσεις:"), "Remarks", r.Remarks);

    attach(m_data);
    const bool isNew = m_data.state() == EditState::Insert;
    setWindowTitle(isNew ? QStringLiteral("Νέος μεταφορέας") : QStringLiteral("Μεταβολή μεταφορέα"));
    m_tabs->setCurrentIndex(0);
    if (isNew)
        focusField(QStringLiteral("VatNumber"));
    resize(620, 380);
}

void TfrNewCarrier::aSendEmail1Execute() { OpenExternalLink(CarrierMailLink(m_data.record().Email1)); }
void TfrNewCarrier::aSendEmail2Execute() { OpenExternalLink(CarrierMailLink(m_data.record().Email2)); }
// Offers the record's number to the dialog and changes the record only when the dialog is accepted
// with an entry found. Otherwise the record stays as it was, and the focus returns to the number
// if the record is being edited.
void TfrNewCarrier::aGetAfmGsis()
{
    TfrAfmGsis1 dialog(m_data.database(), this);
    if (!m_data.record().VatNumber.isEmpty())
        dialog.setCustAfm(m_data.record().VatNumber);
    // Both tests are needed: the result is dereferenced below, and acceptance alone does not show
    // that an entry was found.
    if (RunModal(dialog) == QDialog::Accepted && dialog.found()) {
        m_data.applyRegistryEntry(dialog.afm(), *dialog.found());
        // The entry went into the record, not the widgets, so the fields are loaded again to show
        // it.
        loadFields();
        focusField(QStringLiteral("Branch"));
    } else if (m_data.isEditing()) {
        focusField(QStringLiteral("VatNumber"));
    }
}

void TfrNewCarrier::aViewWebpageExecute() { OpenExternalLink(CarrierWebLink(m_data.record().Webpage)); }

} // namespace qv
