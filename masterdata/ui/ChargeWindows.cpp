/*
 * Builds the list of charges and the window that edits one. The list takes its texts, refresh
 * message and empty key from expensesConfig and is paired with TfrNewExpn. That window's
 * constructor opens the record, binds its fields, attaches the data and then locks what may no
 * longer change. Afterwards fieldEdited keeps the category list and the sign text in step with the
 * tax type.
 */
#include "masterdata/ui/ChargeWindows.h"

#include "masterdata/ui/EditForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace qv {

namespace {

ListWindowConfig expensesConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrExpns");
    c.caption = QStringLiteral("Επιβαρύνσεις");
    c.gridName = QStringLiteral("dbgExpns");
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέας επιβάρυνσης");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης επιβάρυνσης");
    c.copy.hint = QStringLiteral("Αντιγραφή επιλεγμένης επιβάρυνσης σε νέα");
    c.refresh = {QStringLiteral("Ανανέωση"), QStringLiteral("Ανανέωση λίστας επιβαρύνσεων")};
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας επιβαρύνσεων σε Excel");
    c.messageId = Msg::WM_REFRESH_EXPENSES;
    c.emptyKey = {0};
    return c;
}

} // namespace

TMasterListWindow* CreateExpenseList(Database& db)
{
    return new TMasterListOf<TfrNewExpn>(db, ExpensesListSpec(), expensesConfig());
}

TfrNewExpn::TfrNewExpn(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.offersDelete = true, .deleteShortcut = false}, parent, db)
{
    setObjectName(QStringLiteral("frNewExpn"));
    m_data.open(mode, key);
    TExpense& r = m_data.record();
    EditForm form(body());
    bindNumber(form.line("Κωδικός:"), "ExpID", r.ExpID);
    bindText(form.line("Περιγραφή:", 300), "ExpName", r.ExpName);
    bindLookup(form.combo("Είδος Φόρου MyData:"), "MyData_ExpType", r.MyData_ExpType, m_data.TaxTypes());
    QComboBox* category = form.combo("Κατηγορία Φόρου MyData:");
    // The list offered depends on the type the record has now; fieldEdited fills it again when the
    // type changes.
    bindLookup(category, "MyData_ExpCatId", r.MyData_ExpCatId, m_data.Categories(r.MyData_ExpType));
    // Its drop-down is wider than the box: the names are long.
    category->view()->setMinimumWidth(category->sizeHint().width() + 320);
    QComboBox* vat = form.combo("ΦΠΑ:");
    vat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bindChoice(vat, "ExpVatCat", r.ExpVatCat, CurrentVatNames(db));
    bindReal(form.line("Ποσό/Ποσοστό:"), "ExpVal", r.ExpVal, -1);
    // Which sign the amount or percentage is kept with.
    m_sign = new QLabel(ChargeSignText(r.MyData_ExpType), body());
    m_sign->setObjectName(QStringLiteral("lblExpSign"));
    m_sign->setWordWrap(true);
    // Belongs to the amount, the last line so far, so it must be placed before the next field is
    // added.
    form.besideLast(m_sign);
    bindChoice(form.combo("Τρόπος Υπολογισμού:"), "ExpCalcMethod", r.ExpCalcMethod, ExpenseCalcMethods());
    bindChoice(form.combo("Τύπος Επιβάρυνσης:"), "ExpType", r.ExpType, ExpenseKinds());
    bindCheck(form.check("Ενεργή:"), "ExpIsActive", r.ExpIsActive);
    bindCheck(form.check("Επηρεάζει το εισπρακτέο:"), "ExpReducesAmount", r.ExpReducesAmount);
    setFieldReadOnly(QStringLiteral("ExpID"));
    attach(m_data);
    lockWhatDocumentsUse();
    setWindowTitle(m_data.state() == EditState::Insert ? QStringLiteral("Νέα επιβάρυνση")
                                                       : QStringLiteral("Μεταβολή επιβάρυνσης"));
    focusField(QStringLiteral("ExpName"));
    resize(560, 330);
}

// When CheckExpDelete returns false nothing more is locked. Otherwise the tax type and the kind
// are fixed, and the category depends on the type.
void TfrNewExpn::lockWhatDocumentsUse()
{
    if (!m_data.CheckExpDelete())
        return;
    setFieldReadOnly(QStringLiteral("MyData_ExpType"));
    setFieldReadOnly(QStringLiteral("ExpType"));
    // The category stays open for one type, OtherTaxes; for the others the flag is true and it is
    // locked with the rest. The type itself was locked above, so editing cannot change the answer
    // while the window is open.
    setFieldReadOnly(QStringLiteral("MyData_ExpCatId"), m_data.record().MyData_ExpType != TExpense::OtherTaxes);
}

// Reacts to the tax type alone. It reads the type from the record and not from the field, so the
// record must already hold the new value when this runs.
void TfrNewExpn::fieldEdited(const QString& field)
{
    if (field == QLatin1String("MyData_ExpType")) {
        setLookupItems(QStringLiteral("MyData_ExpCatId"), m_data.Categories(m_data.record().MyData_ExpType));
        m_sign->setText(ChargeSignText(m_data.record().MyData_ExpType));
    }
}

} // namespace qv
