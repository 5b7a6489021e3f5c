/*
 * Builds the list and edit windows for payment methods, movement purposes, VAT categories and VAT
 * exemption categories. Each Create function starts a ListWindowConfig with listConfig, adjusts it
 * and hands it, with a list spec, to a TMasterListOf that names the matching edit window class.
 * The edit window constructors share one path: open the record by mode and key, bind its fields to
 * the widgets of an EditForm, lock fields where the window needs it, attach the data module, then
 * set title, focus and size. The two VAT lists offer neither new records nor copies, so their edit
 * windows are laid out for changing a record.
 */
#include "masterdata/ui/SmallMasterWindows.h"

#include "masterdata/ui/EditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

namespace qv {

namespace {

// Fills the settings that each list in this file must have; the callers then set hints and
// switches on the result. The caption is Greek and goes through fromUtf8, while the class and grid
// names are plain ASCII, for which QLatin1String is enough. emptyKey must have the parts of the
// list's own key, such as {0} for payments and {0, 0.0} for VAT categories.
ListWindowConfig listConfig(const char* className, const char* caption, const char* grid, int messageId, ListKey emptyKey)
{
    ListWindowConfig c;
    c.className = QLatin1String(className);
    c.caption = QString::fromUtf8(caption);
    c.gridName = QLatin1String(grid);
    c.messageId = messageId;
    c.emptyKey = std::move(emptyKey);
    return c;
}

// Lists that only show and change what the schema gives.
void editAndRefreshOnly(ListWindowConfig& c)
{
    // Only the offered flags are cleared, so the edit and refresh commands keep whatever the
    // caller gave them, and it does not matter whether this runs before or after the hints are
    // set.
    c.newRecord.offered = false;
    c.copy.offered = false;
    c.toExcel.offered = false;
    c.toCsv.offered = false;
}

} // namespace

// ---- payment methods ----------------------------------------------------------------

TMasterListWindow* CreatePaymentList(Database& db)
{
    ListWindowConfig c = listConfig("TfrPayment", "Τρόποι Πληρωμής", "dbgPayment", Msg::WM_REFRESH_PAYMENTS, {0});
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέου τρόπου πληρωμής");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου τρόπου πληρωμής");
    c.copy.hint = QStringLiteral("Αντιγραφή επιλεγμένου τρόπου πληρωμής σε νέο");
    // Refresh is replaced as a whole because its caption changes too; the other commands get only
    // a new hint and keep the rest of their settings.
    c.refresh = ListCommand(QStringLiteral("Λίστα τρ. πληρωμής"), QStringLiteral("Ανανέωση λίστας τρόπων πληρωμής"));
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας τρόπων πληρωμής σε Excel");
    c.refreshInPlace = true; // another window's save keeps this list's order and row
    return new TMasterListOf<TfrNewPayment>(db, PaymentListSpec(), c);
}

// The payment code is left open for typing, unlike the codes in the other three edit windows, and
// this is the one window here that sets offersDelete.
TfrNewPayment::TfrNewPayment(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.offersDelete = true}, parent, db)
{
    setObjectName(QStringLiteral("frNewPayment"));
    m_data.open(mode, key);
    TPayment& r = m_data.record();
    EditForm form(body());
    QLineEdit* code = form.line("Κωδικός:");
    bindNumber(code, "PaymentID", r.PaymentID);
    // The range accepts 0 and 32767 themselves, and a minus sign is refused as it is typed.
    code->setValidator(new QIntValidator(0, 32767, code)); // a key below 0 would mean a new method
    bindText(form.line("Περιγραφή:", 100), "Name", r.Name);
    bindLookup(form.combo("Κωδικός MyData:"), "MyData_paymentMethodType", r.MyData_paymentMethodType,
               m_data.PaymentMethodTypes());
    bindCheck(form.check("Αυτόματη Εξόφληση"), "isAutoPayment", r.isAutoPayment);
    QComboBox* cashier = form.combo("Τρόπος Πληρωμής Ταμειακής:");
    // A longer list of cashier types scrolls in the popup instead of making it taller.
    cashier->setMaxVisibleItems(5);
    bindLookup(cashier, "CashierPaymentType", r.CashierPaymentType, m_data.CashierPaymentTypes());
    // Attaching comes after the last binding, here and in the other edit windows, so the data
    // module is attached to a complete form.
    attach(m_data);
    // The state is asked of the data module after open, rather than taken from mode, so title and
    // focus follow what open has set up.
    const bool isNew = m_data.state() == EditState::Insert;
    setWindowTitle(isNew ? QStringLiteral("Νέος τρόπος πληρωμής") : QStringLiteral("Μεταβολή τρόπου πληρωμής"));
    if (isNew)
        focusField(QStringLiteral("PaymentID"));
    resize(460, 220);
}

// ---- movement purposes --------------------------------------------------------------

TMasterListWindow* CreateShipKindList(Database& db)
{
    // The empty key is -1 here, not 0 as for payments.
    ListWindowConfig c = listConfig("TfrShipKinds", "Σκοποί Διακίνησης", "dbgShipKinds", Msg::WM_REFRESH_SHIPKINDS, {-1});
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέου σκοπού διακίνησης");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένου σκοπού διακίνησης");
    c.copy.hint = QStringLiteral("Αντιγραφή επιλεγμένου σκοπού διακίνησης σε νέο");
    c.refresh = ListCommand(QStringLiteral("Ανανέωση"), QStringLiteral("Ανανέωση λίστας σκοπών διακίνησης"));
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας σκ. διακίνησης σε Excel");
    c.toCsv.hint = QStringLiteral("Εξαγωγή λίστας σκ. διακίνησης σε CSV");
    // This list asks for a refresh after its editor, where payments ask for a refresh in place.
    c.refreshAfterEditor = true;
    return new TMasterListOf<TfrNewShipKind>(db, ShipKindsListSpec(), c);
}

// The code is shown but locked, so the user works on the description and the MyData code, and
// focus starts at the description for new and existing records alike.
TfrNewShipKind::TfrNewShipKind(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{}, parent, db)
{
    setObjectName(QStringLiteral("frNewShipKind"));
    setWindowTitle(QStringLiteral("Καταχώρηση νέου σκοπού διακίνησης"));
    m_data.open(mode, key);
    TShipKind& r = m_data.record();
    EditForm form(body());
    bindNumber(form.line("Κωδικός:"), "ShipKindId", r.ShipKindId);
    bindText(form.line("Περιγραφή:", 200), "ShipKindName", r.ShipKindName);
    bindLookup(form.combo("Κωδικός MyData:"), "MyData_movePerpose", r.MyData_movePerpose, m_data.MovePurposes());
    setFieldReadOnly(QStringLiteral("ShipKindId"));
    attach(m_data);
    // Replaces the title set above, now that the opened record tells whether it is an insert.
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Νέος σκοπός διακίνησης")
                                                         : QStringLiteral("Μεταβολή σκοπού διακίνησης"));
    focusField(QStringLiteral("ShipKindName"));
    resize(460, 170);
}

// ---- VAT categories --------------------------------------------------------------------

TMasterListWindow* CreateVatCategList(Database& db)
{
    // The key has two parts, an integer and a real, so the empty key needs both: {0, 0.0}.
    ListWindowConfig c = listConfig("TfrVatCategs", "Κατηγορίες Φ.Π.Α.", "dbgVatCategs", Msg::WM_REFRESH_VATCATEGS, {0, 0.0});
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης κατηγορίας Φ.Π.Α.");
    c.refresh = ListCommand(QStringLiteral("Λίστα κατ.Φ.Π.Α."), QStringLiteral("Ανανέωση λίστας κατηγοριών Φ.Π.Α."));
    editAndRefreshOnly(c);
    c.refreshFindsFirstKeyField = true; // the category's first rate period
    return new TMasterListOf<TfrNewVatCateg>(db, VatCategsListSpec(), c);
}

// Nine fields are shown and seven of them locked; the two account fields are what the user can
// change here.
TfrNewVatCateg::TfrNewVatCateg(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{}, parent, db)
{
    setObjectName(QStringLiteral("frNewVatCateg"));
    m_data.open(mode, key);
    TVatCateg& r = m_data.record();
    EditForm form(body());
    bindNumber(form.line("Κωδικός:"), "VatID", r.VatID);
    bindText(form.line("Περιγραφή:"), "VatName", r.VatName);
    bindReal(form.line("Ποσοστό:"), "VatPercent", r.VatPercent);
    bindReal(form.line("Μειωμένο ποσοστό:"), "VatLowPercent", r.VatLowPercent);
    bindDate(form.date("Ημ.Λήξης:"), "EndDate", r.EndDate);
    // Read once and given to both combos, so the normal and the reduced rate choose from the same
    // categories.
    const QList<LookupItem> categories = m_data.VatCategories();
    bindLookup(form.combo("Κωδικός MyData:"), "MyData_VatId", r.MyData_VatId, categories);
    bindLookup(form.combo("Κωδικός MyData Μειωμένου:"), "MyData_LowPerc_VatId", r.MyData_LowPerc_VatId, categories);
    bindText(form.line("Λογαριασμός:", 10), "ACNESEX", r.ACNESEX);
    bindText(form.line("Λογαριασμός μειωμένου:", 10), "ACNESEXLOW", r.ACNESEXLOW);
    // These names must match the ones given to the bind calls above, because a field is locked by
    // its name. A field added to the form stays editable unless it is listed here too.
    for (const char* field : {"VatID", "VatName", "VatPercent", "VatLowPercent", "EndDate", "MyData_VatId", "MyData_LowPerc_VatId"})
        setFieldReadOnly(QLatin1String(field));
    attach(m_data);
    setWindowTitle(QStringLiteral("Μεταβολή κατηγορίας Φ.Π.Α."));
    // The first field that is not locked.
    focusField(QStringLiteral("ACNESEX"));
    resize(460, 300);
}

// ---- VAT exemption categories ------------------------------------------------------------

TMasterListWindow* CreateVatExemptionList(Database& db)
{
    // Passes 0 where the other three lists pass a refresh message constant.
    ListWindowConfig c = listConfig("TfrVatExemptions", "Κατηγορίες Εξαίρεσης ΦΠΑ", "dbgVatExemptions", 0, {-1});
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης κατηγορίας");
    c.refresh = ListCommand(QStringLiteral("Λίστα κατηγοριών"), QStringLiteral("Ανανέωση λίστας"));
    editAndRefreshOnly(c);
    return new TMasterListOf<TfrNewVatExemption>(db, VatExemptionsListSpec(), c);
}

// Only the UBL code can be changed; the four fields that describe the category are locked.
// closesAfterSave is off, so the window stays open after a save, unlike the others in this file,
// which leave that setting at its default.
TfrNewVatExemption::TfrNewVatExemption(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.closesAfterSave = false}, parent, db)
{
    setObjectName(QStringLiteral("frNewVatExemption"));
    m_data.open(mode, key);
    TVatExemption& r = m_data.record();
    EditForm form(body());
    bindNumber(form.line("Κωδικός:"), "MyData_vatExemptionCategory", r.MyData_vatExemptionCategory);
    bindText(form.line("Περιγραφή:"), "MyData_vatExemptionCategoryName", r.MyData_vatExemptionCategoryName);
    bindText(form.line("Ξενογλ .Περιγραφή:"), "MyData_vatExemptionCategoryNameEng", r.MyData_vatExemptionCategoryNameEng);
    bindText(form.line("Κωδικός Άρθρου:"), "MyData_vatExemptionCategoryNum", r.MyData_vatExemptionCategoryNum);
    bindLookup(form.combo("Κωδικός UBL:"), "VatExemptionUblId", r.VatExemptionUblId, m_data.UblCodes());
    // The combo's field, VatExemptionUblId, is left out on purpose of this list, as it is the one
    // to edit and takes the focus below.
    for (const char* field : {"MyData_vatExemptionCategory", "MyData_vatExemptionCategoryName",
                              "MyData_vatExemptionCategoryNameEng", "MyData_vatExemptionCategoryNum"})
        setFieldReadOnly(QLatin1String(field));
    attach(m_data);
    setWindowTitle(QStringLiteral("Μεταβολή κατηγορίας Εξαίρεσης Φ.Π.Α."));
    focusField(QStringLiteral("VatExemptionUblId"));
    resize(560, 200);
}

} // namespace qv
