/*
 * Maintains document series: a list that can switch series on or off, an editor for one series,
 * and a prompt for a series mark. The list changes the activity of selected or all series and then
 * broadcasts a refresh message. The editor binds the record to its tabs, but targets on the
 * transformation tab are written at once, through m_data, and reread into the table. Its advanced
 * fields stay hidden until an administrator code is given, by way of the asker the list passes on,
 * and they are hidden again at each change of tab.
 */
#include "masterdata/ui/SeriesWindows.h"

#include "masterdata/ui/EditForm.h"
#include "shell/core/Async.h"
#include "shell/core/UserPrompt.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

ListWindowConfig seriesConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrSeriesList");
    c.caption = QStringLiteral("Σειρές Παραστατικών");
    c.gridName = QStringLiteral("dbgSeries");
    c.newRecord.hint = QStringLiteral("Καταχώρηση νέας σειράς");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης σειράς");
    c.copy = {QStringLiteral("Αντιγραφή σειράς"), QStringLiteral("Αντιγραφή επιλεγμένης σειράς σε νέα")};
    c.refresh = {QStringLiteral("Λίστα σειρών"), QStringLiteral("Ανανέωση λίστας σειρών")};
    // Follows the assignment of c.refresh, which would otherwise overwrite the shortcut.
    c.refresh.shortcut = QKeySequence(Qt::Key_F5);
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας σειρών σε Excel");
    c.messageId = Msg::WM_REFRESH_SERIES;
    c.emptyKey = {0};
    // Needed by setSelectedActive, which works on all the selected rows and not just the current
    // one.
    c.multiSelect = true;
    return c;
}


// Only an explicit Ok counts as consent; Cancel, or whatever else the prompt may answer, gives
// false.
bool askOk(const QString& text)
{
    return UserPrompt::current().ask(text, PromptKind::Confirmation, {PromptButton::Ok, PromptButton::Cancel})
           == PromptButton::Ok;
}

} // namespace

// ---- the list ----------------------------------------------------------------------

TfrSeriesList::TfrSeriesList(Database& db, AdminCodeAsker ask, QWidget* parent)
    : TMasterListWindow(db, SeriesListSpec(), seriesConfig(), parent), m_db(db), m_ask(std::move(ask))
{
    // Four commands lead to two methods, with the flag telling activation from deactivation: the
    // first pair acts on the selected rows, the second on every series.
    m_activate = addListCommand("aActivateSeries", {QStringLiteral("Ενεργοποίηση Σειρών")}, QStyle::SP_DialogApplyButton,
                                [this] { setSelectedActive(true); });
    m_deactivate = addListCommand("aDeactivateSeries", {QStringLiteral("Απενεργόποιση Σειρών")},
                                  QStyle::SP_DialogDiscardButton, [this] { setSelectedActive(false); });
    m_activateAll = addListCommand("aActivateAllSeries", {QStringLiteral("Ενεργοποίηση Όλων !")},
                                   QStyle::SP_DialogYesButton, [this] { setAllActive(true); });
    m_deactivateAll = addListCommand("aDeactivateAllSeries", {QStringLiteral("Aπενεργοποίηση Όλων !")},
                                     QStyle::SP_DialogNoButton, [this] { setAllActive(false); });
}

// The editor takes the asker by value, so the list keeps its own for the next editor.
QDialog* TfrSeriesList::createEditor(OpenMode mode, const ListKey& key)
{
    return new TfrNewSeries(m_db, mode, key, m_ask, this);
}

void TfrSeriesList::setSelectedActive(bool active)
{
    // The keys are taken once, before the question, so the series changed are those selected at
    // the click. With nothing selected the method ends without asking.
    const QList<ListKey> keys = selectedKeys();
    if (keys.isEmpty() || !askOk(AskSelected + (active ? Active : Inactive)))
        return;
    TSeriesRepository series(m_db);
    // One transaction spans the loop and commit() follows the last update. If the third of five
    // updates throws, the commit is not reached.
    Transaction tx(m_db);
    for (const ListKey& key : keys)
        series.UpdateSeriesActive(key.first().toInt(), active);
    tx.commit();
    // Sent after the commit, so windows that reload on it read the new values. It is the message
    // id this list names in seriesConfig().
    BroadcastFormMessage(Msg::WM_REFRESH_SERIES);
}

// Leaves the selection out of account and makes one repository call for all series, so it opens no
// transaction of its own as the loop above does.
void TfrSeriesList::setAllActive(bool active)
{
    if (!askOk(AskAll + (active ? Active : Inactive)))
        return;
    TSeriesRepository(m_db).UpdateAllSeriesActive(active);
    BroadcastFormMessage(Msg::WM_REFRESH_SERIES);
}

// ---- the edit window ---------------------------------------------------------------

TfrNewSeries::TfrNewSeries(Database& db, OpenMode mode, const ListKey& key, AdminCodeAsker ask, QWidget* parent)
    : TMasterEditWindow(EditWindowConfig{.offersDelete = true}, parent), m_data(db), m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("frNewSeries"));
    // The record and the lookup lists used below come from m_data, so it is opened before the
    // first field is bound.
    m_data.open(mode, key);
    TSeries& r = m_data.record();

    EditForm general(addTab(QStringLiteral("Γενικά στοιχεία")));
    bindNumber(general.line("Κωδικός:"), "SeriesID", r.SeriesID);
    bindText(general.line("Σύντμηση:", 10), "SeriesCode", r.SeriesCode);
    bindText(general.line("Περιγραφή:", 100), "SeriesName", r.SeriesName);
    bindText(general.line("Λεκτικό Εκτύπωσης:", 100), "PrintName", r.PrintName);
    bindText(general.line("Σειρά Θεώρησης:", 15), "SeriesSr", r.SeriesSr);
    bindCheck(general.check("Ενεργή:"), "IsActive", r.IsActive);
    bindLookup(general.combo("Αρίθμηση από Σειρά:"), "SSeries", r.SSeries, m_data.OtherSeries());
    // The texts have no keys, so their order ties them to the stored value; the same goes for the
    // other bindChoice calls of this window.
    bindChoice(general.combo("Ακύρωση:"), "CancelDate", r.CancelDate,
               {QStringLiteral("οιαδήποτε μέρα"), QStringLiteral("μόνο αυθημερόν")});
    bindLookup(general.combo("Σειρά Ακύρωσης:"), "CnSeries", r.CnSeries, m_data.CancellationSeries());
    bindLookup(general.combo("Θεωρημένο:"), "InvSigned", r.InvSigned, SeriesYesNo());
    bindLookup(general.combo("Τύπος Παραστατικού ΓΓΠΣ:"), "GsisSeriesID", r.GsisSeriesID, m_data.GsisKinds());
    bindLookup(general.combo("Τύπος Παραστατικού MyData:"), "MyData_invoiceTypeID", r.MyData_invoiceTypeID,
               m_data.MyDataTypes());
    bindChoice(general.combo("Διαβίβαση MyData:"), "MyData_sendDoc", r.MyData_sendDoc,
               {QStringLiteral("Χωρίς Διαβίβαση"), QStringLiteral("Διαβίβαση Σύνοψης")});
    bindCheck(general.check("Ξενόγλωσση Περιγραφή Ειδών:"), "UseMtrlDesc2", r.UseMtrlDesc2);
    bindNumber(general.line("Αρ. Εγκατάστασης MyData:"), "SrMyData_branchCode", r.SrMyData_branchCode);
    bindLookup(general.combo("Κατηγορία Εξαίρεσης ΦΠΑ:"), "MyData_vatExemptionCategory", r.MyData_vatExemptionCategory,
               m_data.Exemptions());
    bindCheck(general.check("Χειρόγραφη Αρίθμηση:"), "IsManual", r.IsManual);
    bindLookup(general.combo("Σειρά Φόρου Διαμονής:"), "Cseriesid", r.Cseriesid, m_data.AccommodationSeries());
    bindLookup(general.combo("Είδος Φόρου Διαμονής:"), "SrAcmdnTaxMtrlID", r.SrAcmdnTaxMtrlID, m_data.AccommodationItems());

    EditForm movement(addTab(QStringLiteral("Διακίνηση")));
    bindCheck(movement.check("Δελτίο Διακίνησης:"), "isDeliveryNote", r.isDeliveryNote);
    bindCheck(movement.check("Αντίστροφη Διακίνηση:"), "ReverseDeliveryNote", r.ReverseDeliveryNote);

    EditForm special(addTab(QStringLiteral("Ειδικά στοιχεία")));
    bindCheck(special.check("Αναστολή Καταβολής ΦΠΑ:"), "MyData_vatPaymentSuspension", r.MyData_vatPaymentSuspension);
    bindLookup(special.combo("Ειδική Κατηγορία Παραστατικού:"), "MyData_specialInvoiceCategory",
               r.MyData_specialInvoiceCategory, SeriesSpecialCategories());

    EditForm print(addTab(QStringLiteral("Εκτύπωση")));
    // Fetched once and used for both print form combos, which therefore offer the same forms.
    const QList<LookupItem> forms = m_data.PrintForms();
    bindLookup(print.combo("Ειδική Φόρμα:"), "UseSrForm", r.UseSrForm, SeriesYesNo());
    bindLookup(print.combo("Φόρμα Εκτύπωσης:"), "SrPrintForm", r.SrPrintForm, forms);
    bindLookup(print.combo("Δεύτερη Φόρμα:"), "UseSndForm", r.UseSndForm, SeriesYesNo());
    bindLookup(print.combo("Φόρμα Δεύτερης Εκτύπωσης:"), "SndPrintForm", r.SndPrintForm, forms);

    EditForm commerce(addTab(QStringLiteral("Εμπορικά")));
    bindChoice(commerce.combo("Χρησιμοποιεί Τιμή:"), "UsePrice", r.UsePrice,
               {QStringLiteral("Καμία Τιμή"), QStringLiteral("Χονδρικής"), QStringLiteral("Λιανικής")});
    bindChoice(commerce.combo("Λιανική ΦΠΑ:"), "RetailVatMode", r.RetailVatMode,
               {QStringLiteral("Χωρίς ΦΠΑ"), QStringLiteral("Με ΦΠΑ")});
    // Given with keys because the values start at 1, not at the 0 of a list position.
    bindLookup(commerce.combo("Χρήση Παραστατικού:"), "SeriesType", r.SeriesType,
               {{1, QStringLiteral("Εμπορεύματα")}, {2, QStringLiteral("Υπηρεσίες")}});

    QWidget* transform = addTab(QStringLiteral("Μετασχηματισμός"));
    auto* transformLayout = new QVBoxLayout(transform);
    auto* addRow = new QHBoxLayout;
    m_candidates = new QComboBox(transform);
    m_candidates->setObjectName(QStringLiteral("cbTrfSeries"));
    for (const LookupItem& item : m_data.CandidateTargets())
        m_candidates->addItem(item.text, item.key);
    // A combo box selects its first item by itself when items are added. Index -1 undoes that, so
    // a target has to be picked, and btnAddTrfClick can tell that none was.
    m_candidates->setCurrentIndex(-1);
    auto* add = new QPushButton(QStringLiteral("Προσθήκη"), transform);
    add->setObjectName(QStringLiteral("btnAddTrf"));
    addRow->addWidget(m_candidates, 1);
    addRow->addWidget(add);
    transformLayout->addLayout(addRow);
    m_targets = new QTableWidget(0, 3, transform);
    m_targets->setObjectName(QStringLiteral("dbgTrfTo"));
    m_targets->setHorizontalHeaderLabels({QStringLiteral("Κωδικός"), QStringLiteral("Σύντμηση"), QStringLiteral("Περιγραφή")});
    m_targets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_targets->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_targets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_targets->horizontalHeader()->setStretchLastSection(true);
    m_targets->verticalHeader()->hide();
    // Makes the table's own actions its right-click menu, which is how the delete command is
    // reached.
    m_targets->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_removeTarget = new QAction(QStringLiteral("Διαγραφή επιλεγμένης γραμμής"), m_targets);
    m_removeTarget->setObjectName(QStringLiteral("aDeleteTrfTo"));
    m_targets->addAction(m_removeTarget);
    transformLayout->addWidget(m_targets, 1);
    connect(add, &QPushButton::clicked, this, &TfrNewSeries::btnAddTrfClick);
    connect(m_removeTarget, &QAction::triggered, this, &TfrNewSeries::deleteTargetRow);
    // A row is deleted only when one is chosen.
    connect(m_targets, &QTableWidget::currentCellChanged, this,
            [this](int row) { m_removeTarget->setEnabled(row >= 0); });

    // The tab order matters here: AdvancedTab has to stay the index of this page, since tabChanged
    // and advancedShown rely on it.
    QWidget* advancedPage = addTab(QStringLiteral("Advanced"));
    auto* advancedLayout = new QVBoxLayout(advancedPage);
    // The fields sit on a panel of their own inside the page, so they can be hidden together while
    // the tab itself stays available.
    m_advanced = new QWidget(advancedPage);
    m_advanced->setObjectName(QStringLiteral("pnlAdvanced"));
    advancedLayout->addWidget(m_advanced);
    advancedLayout->addStretch(1);
    EditForm advanced(m_advanced);
    bindLookup(advanced.combo("Συμπεριφορά:"), "SrSaleMv", r.SrSaleMv, SeriesBehaviourCodes());
    bindLookup(advanced.combo("Ποσότητα:"), "SrQtyMv", r.SrQtyMv, SeriesDirections());
    bindLookup(advanced.combo("Αξία:"), "SrValMv", r.SrValMv, SeriesDirections());
    bindNumber(advanced.line("Τελευταίος Αριθμός:"), "SeriesNum", r.SeriesNum);
    bindLookup(advanced.combo("Κατηγορία Χαρακτηρισμού Εσόδων:"), "MyData_CharsCategoryID", r.MyData_CharsCategoryID,
               m_data.SpecialCharsCategories());
    bindChoice(advanced.combo("Ειδική Διαχείριση:"), "SpecialInvoiceType", r.SpecialInvoiceType,
               {QStringLiteral("Καμία"), QStringLiteral("Πιστωτικό ΦΠΑ")});
    m_advanced->hide();
    // Connected after the tabs are in place: adding the first page to a QTabWidget already emits
    // currentChanged, and tabChanged uses m_advanced, which would not exist yet.
    connect(tabs(), &QTabWidget::currentChanged, this, &TfrNewSeries::tabChanged);

    attach(m_data);
    const bool stored = m_data.state() != EditState::Insert;
    // An update never changes the key: a stored series keeps its number.
    setFieldReadOnly(QStringLiteral("SeriesID"), stored);
    // With false it only locks or unlocks the form fields. Opening a series thus never empties a
    // stored form, even if its switch is off.
    followPrintSwitches(false);
    loadTargets();
    if (stored)
        setWindowTitle(QStringLiteral("Μεταβολή σειράς - ") + r.SeriesName);
    else
        setWindowTitle(QStringLiteral("Νέα σειρά"));
    tabs()->setCurrentIndex(0);
    // A stored series has its number locked, so the cursor goes to the next field; a new one
    // starts at the number.
    focusField(stored ? QStringLiteral("SeriesCode") : QStringLiteral("SeriesID"));
    resize(620, 640);
}

// Asks whether the panel is shown relative to its page, so the answer does not depend on which tab
// is in front or on the window being on screen yet.
bool TfrNewSeries::advancedShown() const { return m_advanced->isVisibleTo(tabs()->widget(AdvancedTab)); }

// Asks for the code when the advanced tab is entered and goes back if it is not given. For
// example, moving from tab 2 to the advanced tab leaves m_shownTab at 2, and a refusal returns
// there.
void TfrNewSeries::tabChanged(int index)
{
    // Going back at the end of this method emits currentChanged again; that nested call stops
    // here.
    if (m_switching)
        return;
    // Leaving any tab hides the advanced fields: the code is asked on every visit.
    m_advanced->hide();
    if (index != AdvancedTab) {
        m_shownTab = index;
        return;
    }
    // The panel is already hidden at this point, so its fields cannot be read while the code is
    // being asked for.
    if (AdminCodeGiven(m_data.database(), this, m_ask)) {
        m_advanced->show();
        return;
    }
    // The flag is raised just around the jump, so later changes of tab by the user are handled as
    // usual.
    m_switching = true;
    tabs()->setCurrentIndex(m_shownTab);
    m_switching = false;
}

// Keeps each print form in step with its switch: a form can be edited only while its switch is 1.
// With emptyForms, the forms whose switch is off are cleared as well.
void TfrNewSeries::followPrintSwitches(bool emptyForms)
{
    TSeries& r = m_data.record();
    const bool first = r.UseSrForm == 1;
    const bool second = r.UseSndForm == 1;
    // Acts only if there is something to clear. With UseSrForm 0, SrPrintForm 7 and UseSndForm 1,
    // the first form is emptied and the second kept; if the first were already empty, the fields
    // would not be reloaded.
    if (emptyForms && ((!first && r.SrPrintForm) || (!second && r.SndPrintForm))) {
        if (!first)
            r.SrPrintForm.reset();
        if (!second)
            r.SndPrintForm.reset();
        // The record was changed directly, so the widgets have to be filled from it again.
        loadFields();
    }
    setFieldReadOnly(QStringLiteral("SrPrintForm"), !first);
    setFieldReadOnly(QStringLiteral("SndPrintForm"), !second);
}

// Reacts to the two print switches and passes true, so turning a switch off also drops the form
// chosen under it.
void TfrNewSeries::fieldEdited(const QString& field)
{
    if (field == QLatin1String("UseSrForm") || field == QLatin1String("UseSndForm"))
        followPrintSwitches(true);
}

// Rebuilds the table from the stored targets. Column 0 holds the target's number as text, and
// deleteTargetRow reads it back from there, so the column must keep that content.
void TfrNewSeries::loadTargets()
{
    const QList<TSeriesTarget> targets = m_data.Targets();
    m_targets->setRowCount(int(targets.size()));
    for (int i = 0; i < targets.size(); ++i) {
        m_targets->setItem(i, 0, new QTableWidgetItem(QString::number(targets[i].SeriesTrfTo)));
        m_targets->setItem(i, 1, new QTableWidgetItem(targets[i].SeriesTrfToCode));
        m_targets->setItem(i, 2, new QTableWidgetItem(targets[i].SeriesTrfToName));
    }
    // Set explicitly, because the signal that normally follows the current row is sent only when
    // the current cell changes.
    m_removeTarget->setEnabled(m_targets->currentRow() >= 0);
}

void TfrNewSeries::btnAddTrfClick()
{
    const bool added = RunReportingErrors([this] {
        // No choice becomes an empty optional, not 0, and is handed on. It is thus AddTrfToSeries
        // that answers for a missing target, within the error reporting.
        const std::optional<int> target = m_candidates->currentIndex() < 0
                                              ? std::nullopt
                                              : std::optional<int>(m_candidates->currentData().toInt());
        m_data.AddTrfToSeries(target);
    });
    // Runs after a failure too, so the table shows what is stored and not what was attempted.
    loadTargets();
    // Written at once: the window may end with it ("Καταχώρηση" greyed over
    // a stored target read as if the addition were not kept).
    if (added)
        detailStored();
}

void TfrNewSeries::deleteTargetRow()
{
    // The current row can be -1, for which item() would return null below.
    const int row = m_targets->currentRow();
    if (row < 0)
        return;
    const bool deleted =
        RunReportingErrors([&] { m_data.DeleteTrfToSeries(m_targets->item(row, 0)->text().toInt()); });
    // Rereads the table whether or not the deletion succeeded; detailStored() follows success
    // alone.
    loadTargets();
    if (deleted)
        detailStored();
}

// ---- the series mark prompt --------------------------------------------------------

TfrSetSeriesSr::TfrSetSeriesSr(QWidget* parent) : TfrBaseSearchForm(parent), m_mark(new QLineEdit(this))
{
    // Collects one mark under a fixed explanation. The dialog checks nothing itself: Ok is
    // accepted with the field empty, and xSeriesSr() reports that case.
    setObjectName(QStringLiteral("frSetSeriesSr"));
    setWindowTitle(QStringLiteral("Αρχικοποίηση Σειρών"));
    m_mark->setObjectName(QStringLiteral("edSeriesSr"));
    auto* explanation = new QPlainTextEdit(Explanation, this);
    explanation->setObjectName(QStringLiteral("mmExplanation"));
    explanation->setReadOnly(true);
    // Keeps the explanation out of the tab order, so Tab leads from the mark to the buttons.
    explanation->setFocusPolicy(Qt::NoFocus);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Σειρά Θεώρησης:"), m_mark);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Άκυρο"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(explanation, 1);
    layout->addWidget(buttons);
    m_mark->setFocus();
    resize(420, 220);
}

std::optional<QString> TfrSetSeriesSr::xSeriesSr() const
{
    // Surrounding spaces are cut: " A1 " gives "A1", and a field of blanks gives no value.
    const QString mark = m_mark->text().trimmed();
    return mark.isEmpty() ? std::nullopt : std::optional<QString>(mark);
}

// Has three outcomes: no value if the prompt was cancelled, an empty string if it was accepted
// without a mark, and otherwise the trimmed mark. Callers must keep the first two apart.
std::optional<QString> AskSeriesMark(QWidget* parent)
{
    TfrSetSeriesSr prompt(parent);
    if (prompt.exec() != QDialog::Accepted)
        return std::nullopt;
    // An empty mark is the initialisation's to refuse.
    return prompt.xSeriesSr().value_or(QString());
}

} // namespace qv
