/*
 * Drives the work on materials: a list window opens an editor, a search dialog and an import
 * dialog, and reloads itself according to what they did. The search dialog turns its widgets into
 * a SqlFilter, which the list keeps in m_search and sets on its rows before reloading; a delete or
 * an import ends in refresh(), which drops that filter. The editor binds its widgets to the record
 * held by its data member, so that member is opened first and attached once the fields are bound.
 * The program type switches the wording between services and goods.
 */
#include "masterdata/ui/MaterialWindows.h"

#include "masterdata/ui/EditForm.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/AppHome.h"
#include "shell/core/Async.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/FileDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace qv {

namespace {

// Compared with the program type for wording; every other value gets the texts for goods.
constexpr int DoctorsEdition = 1;

// Starts from the defaults of ListWindowConfig and overwrites what differs for materials. The
// program type changes captions and hints alone; names, shortcuts, keys and export settings are
// the same in both wordings.
ListWindowConfig materialsConfig(int programType)
{
    const bool doctors = programType == DoctorsEdition;
    ListWindowConfig c;
    c.className = QStringLiteral("TfrMtrls");
    c.caption = doctors ? QStringLiteral("Υπηρεσίες") : QStringLiteral("Είδη");
    c.gridName = QStringLiteral("dbgMtrls");
    c.newRecord.hint = doctors ? QStringLiteral("Καταχώρηση νέας υπηρεσίας") : QStringLiteral("Καταχώρηση νέου είδους");
    c.edit.hint = doctors ? QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης υπηρεσίας")
                          : QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου είδους");
    c.copy.hint = doctors ? QStringLiteral("Αντιγραφή επιλεγμένης υπηρεσίας σε νέα")
                          : QStringLiteral("Αντιγραφή επιλεγμένου είδους σε νέο");
    // Both branches name ListCommand because a braced list cannot be an operand of the conditional
    // operator.
    c.refresh = doctors ? ListCommand(QStringLiteral("Λίστα υπηρεσιών"), QStringLiteral("Ανανέωση λίστας υπηρεσιών"))
                        : ListCommand(QStringLiteral("Λίστα ειδών"), QStringLiteral("Ανανέωση λίστας ειδών"));
    c.toExcel.hint = doctors ? QStringLiteral("Εξαγωγή λίστας υπηρεσιών σε Excel")
                             : QStringLiteral("Εξαγωγή λίστας ειδών σε Excel");
    c.search = {QStringLiteral("Αναζήτηση"),
                doctors ? QStringLiteral("Αναζήτηση υπηρεσίας στη βάση δεδομένων")
                        : QStringLiteral("Αναζήτηση είδους στη βάση δεδομένων")};
    // Set after the assignment above, which replaces the whole command; a shortcut given earlier
    // would be lost with the old value. The same order holds for c.refresh and its F5.
    c.search.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F);
    c.remove = {QStringLiteral("Διαγραφή"), doctors ? QStringLiteral("Διαγραφή υπηρεσίας") : QStringLiteral("Διαγραφή είδους")};
    c.newRecord.shortcut = QKeySequence(Qt::Key_Insert);
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toCsv.offered = false;
    c.emptyKey = {-1};
    c.refreshAfterEditor = true;
    // The import instructions tell the user that the sheet has the columns of this export, so a
    // change of the fields or their order has to be matched in TfrExcelImp::Instructions and in
    // what the import reads.
    c.excelLayout.fields = MaterialExportFields();
    // Two decimals and grouped thousands: 1234.5 is displayed as 1,234.50 and zero as 0.00, with
    // the separators of the user's locale.
    c.xlsxNumberFormat = QStringLiteral("#,###,##0.00");
    return c;
}

// Holds one chooser for the whole process, empty until setFileChooser assigns through the returned
// reference. Being a local static, it is constructed on the first call and so does not depend on
// the start-up order of other globals.
TfrExcelImp::FileChooser& importFileChooser()
{
    static TfrExcelImp::FileChooser chooser;
    return chooser;
}

} // namespace

// ---- the list ----------------------------------------------------------------------

TfrMtrls::TfrMtrls(Database& db, int programType, QWidget* parent)
    : TMasterListWindow(db, MaterialsListSpec(), materialsConfig(programType), parent), m_db(db),
      m_programType(programType)
{
    // Works from the parameter, as materialsConfig does in the base initializer: the base is
    // constructed before m_programType gets its value.
    const bool doctors = programType == DoctorsEdition;
    m_import = addListCommand("aExcelImp",
                              {QStringLiteral("Εισαγωγή από Excel"),
                               doctors ? QStringLiteral("Εισαγωγή και ενημέρωση λίστας υπηρεσιών από Excel")
                                       : QStringLiteral("Εισαγωγή και ενημέρωση λίστας ειδών από Excel")},
                              QStyle::SP_DialogOpenButton, [this] { aExcelImp(); });
    // Needs m_import already created, because the group is built from the pointer as it stands
    // now.
    groupCommands("btnImpExp", QStringLiteral("Εισαγ. - Εξαγ."), {excelAction(), m_import});
}

// Builds a new editor for each call, with the list as its Qt parent, so an editor nobody deletes
// earlier goes with the list. Mode and key pass through unchanged to TNewMtrlDM::open.
QDialog* TfrMtrls::createEditor(OpenMode mode, const ListKey& key)
{
    return new TfrNewMtrl(m_db, m_programType, mode, key, this);
}

// Empties the filter first and reloads last. Without setFilter the base reload would still run
// with the previous search, while search() already answered an empty one.
void TfrMtrls::refresh()
{
    m_search = {};
    list().setFilter(m_search);
    TMasterListWindow::refresh();
}

// Runs the dialog and applies its filter. A cancelled dialog returns early, so the rows and the
// search in force stay as they were.
void TfrMtrls::searchRecords()
{
    // The method is public and can be called without going through the action, so it checks for
    // itself that searching is enabled.
    if (!searchAction()->isEnabled())
        return;
    // Built anew each time, so it opens with its starting values and not with the criteria of the
    // last search.
    TfrSearchMtrl dialog(m_db, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    m_search = dialog.searchFilter();
    list().setFilter(m_search);
    // Calls the base version by name: this class's own refresh() would clear the m_search that was
    // set two lines above.
    TMasterListWindow::refresh(); // in code order again
}

void TfrMtrls::deleteCurrent()
{
    // The key is read before the question is put, so the row that was current at the click is the
    // one deleted. The conditions run from left to right: the user is asked only if the action is
    // enabled and a row is current.
    const std::optional<ListKey> key = list().currentKey();
    if (!deleteAction()->isEnabled() || !key || !ConfirmDelete())
        return;
    TMaterialRepository(m_db).DeleteMaterialWithValidation(key->first().toInt());
    // The overriding refresh(), so a deletion made within a search result returns to the
    // unfiltered list. An exception from the delete would skip it.
    refresh();
}

// Ignores the dialog's result, so the list is reloaded and its search dropped after a cancelled
// import too.
void TfrMtrls::aExcelImp()
{
    TfrExcelImp dialog(m_db, this);
    RunModal(dialog);
    refresh();
}

// ---- the edit window ---------------------------------------------------------------

TfrNewMtrl::TfrNewMtrl(Database& db, int programType, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindow(EditWindowConfig{.offersDelete = true}, parent), m_data(db, programType)
{
    // Fills four tabs by pairing each widget with a field name and a field of the record. The
    // names matter beyond this constructor's layout: focusField finds its widget by one of them.
    setObjectName(QStringLiteral("frNewMtrl"));
    deleteAction()->setObjectName(QStringLiteral("aDeleteRec"));
    // Has to come before the bindings below, which take their values from the record and their
    // choices from m_data. The reference r stays valid as long as the window, since m_data is a
    // member.
    m_data.open(mode, key);
    TMaterial& r = m_data.record();

    EditForm general(addTab(QStringLiteral("Γενικά")));
    QLineEdit* code = general.line("Κωδικός:", 50);
    code->setToolTip(QStringLiteral("Βάζοντας (*) παίρνει τον επόμενο αριθμό στη σειρά"));
    bindText(code, "MtrlCode", r.MtrlCode);
    bindText(general.line("Περιγραφή:", 4000), "MtrlDesc", r.MtrlDesc);
    bindText(general.line("Ξενόγλωσση Περιγραφή:", 4000), "MtrlDesc2", r.MtrlDesc2);
    bindLookup(general.combo("Κύρια Μ.Μ.:"), "MtrunitID", r.MtrunitID, m_data.Units());
    QComboBox* vat = general.combo("ΦΠΑ:");
    vat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // bindChoice gets bare texts without keys, unlike bindLookup, so the order of the names is
    // what ties an entry to the stored value.
    bindChoice(vat, "VatCat", r.VatCat, CurrentVatNames(db));
    bindReal(general.line("Τιμή Χονδρικής:"), "Price", r.Price, 3);
    bindReal(general.line("Τιμή Λιανικής:"), "PriceRet", r.PriceRet, 3);
    bindText(general.line("Barcode:", 50), "Barcode", r.Barcode);
    bindCheck(general.check("Ενεργό:"), "IsActive", r.IsActive);
    bindNumber(general.line("Τμήμα Ταμειακής:"), "Cashier_DeptNum", r.Cashier_DeptNum);
    bindMemo(general.memo("Παρατηρήσεις:"), "Remarks", r.Remarks);

    EditForm accounts(addTab(QStringLiteral("Λογιστικά")));
    // Captions and values are matched by position: the first button stands for Goods, the second
    // for Service. Both lists have to be reordered together.
    bindRadio(accounts.radios(QStringLiteral("  Αφορά  "), {QStringLiteral("Εμπόρευμα"), QStringLiteral("Υπηρεσία")}),
              "Kind", r.Kind, {TMaterial::Goods, TMaterial::Service});
    QComboBox* special = accounts.combo("Ειδική διαχείρηση:");
    special->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // No keys here either, so a new text belongs at the end; one put in the middle would shift the
    // entries after it.
    bindChoice(special, "MtrlSpecialType", r.MtrlSpecialType,
               {QStringLiteral("Καμία"), QStringLiteral("Απαλλασσόμενο άρθρου 39α ΦΠΑ Παρ 5 (Κινητά, Laptop κλπ)"),
                QStringLiteral("Απαλλασσόμενο άρθρου 39α ΦΠΑ (Ανακυκλώσιμα υλικά, ΣΚΡΑΠ)"),
                QStringLiteral("Πιστωτικό έκπτωσης Φ.Π.Α.")});
    bindLookup(accounts.combo("Λογιστική κατηγορία:"), "MtrlAcnID", r.MtrlAcnID, m_data.AccountingCategories());
    QComboBox* type = accounts.combo("Τύπος:");
    type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bindChoice(type, "MtrType", r.MtrType,
               {QStringLiteral("Κανονικό"), QStringLiteral("Τέλος Πλαστικής Σακούλας"),
                QStringLiteral("Τέλος Ανθεκτικότητας Κλιματικής Κρίσης")});
    bindLookup(accounts.combo("Έξοδο:"), "ExpID", r.ExpID, m_data.Charges());
    bindReal(accounts.line("Τιμή εξόδου:"), "MtrExpVal", r.MtrExpVal, 2);

    QWidget* pricesPage = addTab(QStringLiteral("Τιμές"));
    auto* pricesRow = new QHBoxLayout(pricesPage);
    // Field names by zone, in the order of the record's zone prices: index 0 is PriceRet01 and
    // index 11 is PriceRet12. The array below does the same for wholesale.
    static const char* const retailFields[12] = {"PriceRet01", "PriceRet02", "PriceRet03", "PriceRet04",
                                                 "PriceRet05", "PriceRet06", "PriceRet07", "PriceRet08",
                                                 "PriceRet09", "PriceRet10", "PriceRet11", "PriceRet12"};
    static const char* const wholesaleFields[12] = {"Price01", "Price02", "Price03", "Price04", "Price05", "Price06",
                                                    "Price07", "Price08", "Price09", "Price10", "Price11", "Price12"};
    // Builds the retail and the wholesale box with the same code. The tuples are copied, but each
    // carries a pointer to the record's zone prices, so the bindings below reach the record
    // itself. Both tuples must deduce to the same type for the braced list to compile.
    for (auto [caption, fields, prices] : {std::tuple{"   Λιανικής   ", retailFields, &r.PriceRetZone},
                                           std::tuple{"   Χονδρικής   ", wholesaleFields, &r.PriceZone}}) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), pricesPage);
        pricesRow->addWidget(box);
        EditForm zones(box);
        for (int zone = 0; zone < 12; ++zone) {
            // Zone 0 gives "Τιμή 01:" and zone 11 gives "Τιμή 12:", padded to two digits. The byte
            // array is a named local so that the pointer from constData() stays valid during the
            // call.
            const QByteArray label = "Τιμή " + QByteArray::number(zone + 1).rightJustified(2, '0') + ':';
            bindReal(zones.line(label.constData()), fields[zone], (*prices)[size_t(zone)], 3);
        }
    }

    EditForm other(addTab(QStringLiteral("Λοιπά Στοιχεία")));
    // Carries its own keys, so "with the right" can be listed first although its value is 1 and
    // the other's is 0.
    bindLookup(other.combo("Δικαίωμα Έκπτωσης Φ.Π.Α.:"), "MyData_discountOption", r.MyData_discountOption,
               {{1, QStringLiteral("Με Δικαίωμα Έκπτωσης")}, {0, QStringLiteral("Χωρίς Δικαίωμα Έκπτωσης ")}});
    EditForm b2g = other.group(QStringLiteral("  Συναλλαγές B2G  "));
    bindText(b2g.line("Κωδικός CPV:", 20), "CPVCode", r.CPVCode);
    bindText(b2g.line("Περιγραφή:", 300), "CPVName", r.CPVName);
    QLabel* guide = b2g.link(QStringLiteral("Οδηγίες CPV"));
    guide->setObjectName(QStringLiteral("lblCpvGuide"));
    // The link text passed by the signal is ignored; the target is the class constant CpvGuideUrl.
    connect(guide, &QLabel::linkActivated, this, [] { OpenExternalLink(QUrl(CpvGuideUrl)); });

    attach(m_data);
    const bool doctors = m_data.programType() == DoctorsEdition;
    // A copy is titled as new whatever state the data reports; otherwise the Insert state decides.
    if (mode == OpenMode::Copy || m_data.state() == EditState::Insert)
        setWindowTitle(doctors ? QStringLiteral("Νέα υπηρεσία") : QStringLiteral("Νέο είδος"));
    else
        setWindowTitle(doctors ? QStringLiteral("Μεταβολή υπηρεσίας") : QStringLiteral("Μεταβολή είδους"));
    // The first tab is chosen before the focus is set, because MtrlCode lies on it and a field on
    // a hidden page could not show the cursor.
    tabs()->setCurrentIndex(0);
    focusField(QStringLiteral("MtrlCode"));
    resize(640, 560);
}

// ---- the search --------------------------------------------------------------------

TfrSearchMtrl::TfrSearchMtrl(Database& db, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_code(new QLineEdit(this)), m_barcode(new QLineEdit(this)),
      m_desc(new QLineEdit(this)), m_vat(new QComboBox(this)), m_category(new QComboBox(this)),
      m_active(new QCheckBox(QStringLiteral("Ναί"), this))
{
    // Loads both combo boxes from the database once, while the dialog is built. Each starts with a
    // blank entry that stands for "no criterion", which search() recognises by index 0.
    setObjectName(QStringLiteral("frSearchMtrl"));
    setWindowTitle(QStringLiteral("Αναζήτηση Είδους"));
    m_code->setObjectName(QStringLiteral("eMtrlCode"));
    m_barcode->setObjectName(QStringLiteral("eBarcode"));
    m_desc->setObjectName(QStringLiteral("eMtrlDesc"));
    m_vat->setObjectName(QStringLiteral("cbVat"));
    m_category->setObjectName(QStringLiteral("cbMtrlAcn"));
    m_active->setObjectName(QStringLiteral("chkActive"));

    m_vat->addItem(QString());
    int position = 0;
    // Each rate carries its position among the current rates, not its VatID. If the rows are 24,
    // 13 and 6, then "13%" sits at index 2, after the blank, and carries 1. The ORDER BY and the
    // EndDate test therefore decide which number a search uses.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT VatPercent FROM VAT WHERE EndDate IS NULL ORDER BY VatID"))))
        m_vat->addItem(GreekFigureAsStored(r.number("VatPercent")) + QLatin1Char('%'), position++);
    m_category->addItem(QString());
    // Categories carry their own MtrlAcnID, so here the sort order affects the display alone.
    // Inactive categories are not offered.
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT MtrlAcnID, MtrlAcnName FROM MTRACNCATEGS WHERE IsActive = 1 ORDER BY MtrlAcnID"))))
        m_category->addItem(r.text("MtrlAcnName"), r.integer("MtrlAcnID"));
    // Ticked before the signal is connected, which is fine because the box was created with the
    // matching text "Ναί". The box has two states, so a search always passes either active or
    // inactive.
    m_active->setChecked(true);
    connect(m_active, &QCheckBox::toggled, this,
            [this](bool on) { m_active->setText(on ? QStringLiteral("Ναί") : QStringLiteral("Όχι")); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Κωδικός:"), m_code);
    form->addRow(QStringLiteral("Barcode:"), m_barcode);
    form->addRow(QStringLiteral("Περιγραφή:"), m_desc);
    form->addRow(QStringLiteral("Φ.Π.Α.:"), m_vat);
    form->addRow(QStringLiteral("Λογιστική κατηγορία:"), m_category);
    form->addRow(QStringLiteral("Ενεργό:"), m_active);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("Αναζήτηση"), QDialogButtonBox::AcceptRole);
    find->setObjectName(QStringLiteral("btnSearch"));
    // Lets Enter in one of the text fields start the search.
    find->setDefault(true);
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_code->setFocus();
}

// Reads the widgets at the moment of the call. Spaces around the texts are cut, so a field holding
// only blanks counts as empty.
MaterialSearch TfrSearchMtrl::search() const
{
    MaterialSearch s;
    s.code = m_code->text().trimmed();
    s.barcode = m_barcode->text().trimmed();
    s.description = m_desc->text().trimmed();
    // The blank entry has no data and would convert to 0, which is the position of the first VAT
    // rate. Testing the index keeps "no criterion" apart from that rate.
    if (m_vat->currentIndex() > 0)
        s.vatCat = m_vat->currentData().toInt();
    if (m_category->currentIndex() > 0)
        s.acnId = m_category->currentData().toInt();
    s.active = m_active->isChecked();
    return s;
}

SqlFilter TfrSearchMtrl::searchFilter() const { return MaterialSearchFilter(m_db, search()); }

// ---- the import --------------------------------------------------------------------

void TfrExcelImp::setFileChooser(FileChooser chooser) { importFileChooser() = std::move(chooser); }

// Two steps share the file field: the chooser writes the path into it and the import button reads
// it from there.
TfrExcelImp::TfrExcelImp(Database& db, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_file(new QLineEdit(this)),
      m_import(new QPushButton(QStringLiteral("Εισαγωγή"), this))
{
    setObjectName(QStringLiteral("frExcelImp"));
    setWindowTitle(QStringLiteral("Εισαγωγή από Excel"));
    m_file->setObjectName(QStringLiteral("edFileName"));
    // Read-only, so a path gets in through the chooser and not by typing.
    m_file->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("Επιλογή αρχείου"), this);
    choose->setObjectName(QStringLiteral("bSelectBckFile"));
    m_import->setObjectName(QStringLiteral("btnImp"));
    // The "#" target is there just to make the text a link; llbExcelInstrClick decides what is
    // opened.
    auto* guide = new QLabel(QStringLiteral("<a href=\"#\">- Οδηγίες για το Excel -</a>"), this);
    guide->setObjectName(QStringLiteral("llbExcelInstr"));
    guide->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Όνομα αρχείου:"), this));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);
    layout->addLayout(fileRow);
    layout->addWidget(guide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &TfrExcelImp::bSelectBckFileClick);
    connect(m_import, &QPushButton::clicked, this, &TfrExcelImp::btnImpClick);
    connect(guide, &QLabel::linkActivated, this, &TfrExcelImp::llbExcelInstrClick);
    resize(520, 160);
}

void TfrExcelImp::bSelectBckFileClick()
{
    const QString title = QStringLiteral("Επιλογή αρχείου");
    const QString filter = QStringLiteral("Αρχεία Excel (*.xls, *.xlsx) (*.xls *.xlsx)");
    // A chooser set through setFileChooser takes precedence; an empty std::function tests false
    // and leads to the ordinary file dialog, opened at the documents folder.
    const QString path = importFileChooser() ? importFileChooser()(this, title, filter)
                                             : AskOpenFileName(this, title, DocumentsFolder(), filter);
    // An empty path means the choice was cancelled, and the file chosen before is kept.
    if (!path.isEmpty())
        m_file->setText(path);
}

void TfrExcelImp::btnImpClick()
{
    const QString path = m_file->text();
    // The comparison ignores case: "items.XLSX" passes, while "items.xls", which the file filter
    // also lists, gets the warning. With no file chosen the suffix is empty and the same warning
    // appears.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) {
        UserPrompt::current().warn(OnlyXlsx);
        return;
    }
    // The wait message lives inside the lambda, so it has ended before the summary is shown.
    // m_report is assigned only when run() returns normally.
    const bool read = RunReportingErrors([&] {
        WaitMessageScope wait(QStringLiteral("Εισαγωγή ειδών από Excel"));
        m_report = TMaterialImport(m_db).run(path);
    });
    // After a failure the dialog stays open with its button enabled, so another file can be tried.
    if (!read)
        return;
    // Disabled before the summary so that the same import cannot be started again from this
    // dialog.
    m_import->setEnabled(false);
    UserPrompt::current().inform(m_report.summary());
    accept();
}

void TfrExcelImp::llbExcelInstrClick()
{
    // Prefers the PDF beside the program and falls back to the built-in text if the file is
    // absent.
    const QString guide = QDir(GetProgramFolder()).filePath(QStringLiteral("ExcelImport.pdf"));
    if (QFileInfo::exists(guide))
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
    else
        UserPrompt::current().inform(Instructions);
}

} // namespace qv
