/*
 * Maintains the units of measurement: a list opens an editor for one unit, and the editor can open
 * a help window with common PEPPOL codes. The editor opens its data first, binds the widgets to
 * the record and then attaches the data. The help window is self-contained: it shows a fixed table
 * and a link and passes nothing back, so the user types the code into the editor.
 */
#include "masterdata/ui/MtrlUnitWindows.h"

#include "masterdata/ui/EditForm.h"
#include "shell/ui/ExternalLinks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {
ListWindowConfig unitsConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrMtrlUnits");
    c.caption = QStringLiteral("Μονάδες Μέτρησης");
    c.gridName = QStringLiteral("dbgMtrlUnits");
    c.newRecord.hint = QStringLiteral("Εισαγωγή νέας μονάδας μέτρησης");
    c.edit.hint = QStringLiteral("Επεξεργασία στοιχείων επιλεγμένης μον. μέτρησης");
    c.copy.hint = QStringLiteral("Αντιγραφή επιλεγμένης μονάδας μέτρησης σε νέα");
    c.refresh = {QStringLiteral("Λίστα μον. μέτρησης"), QStringLiteral("Ανανέωση λίστας μον. μέτρησης")};
    c.toExcel.hint = QStringLiteral("Εξαγωγή λίστας μον. μέτρησης σε Excel");
    c.messageId = Msg::WM_REFRESH_UNITS;
    c.emptyKey = {0};
    return c;
}
} // namespace

TfrMtrlUnits::TfrMtrlUnits(Database& db, QWidget* parent)
    : TMasterListWindow(db, MtrlUnitsListSpec(), unitsConfig(), parent), m_db(db)
{
}

// The list is the Qt parent of the editor, which bounds the editor's lifetime by that of the list.
QDialog* TfrMtrlUnits::createEditor(OpenMode mode, const ListKey& key) { return new TfrNewUnit(m_db, mode, key, this); }

TfrNewUnit::TfrNewUnit(Database& db, OpenMode mode, const ListKey& key, QWidget* parent)
    : TMasterEditWindowOf(EditWindowConfig{.offersDelete = true}, parent, db)
{
    setObjectName(QStringLiteral("frNewUnit"));
    // Comes before record(), since the fields below are bound to what open() has prepared for this
    // mode and key.
    m_data.open(mode, key);
    TMtrlUnit& r = m_data.record();
    EditForm form(body());
    bindNumber(form.line("Κωδικός:"), "MtrunitID", r.MtrunitID);
    bindText(form.line("Σύντμηση:", 5), "Shortcut", r.Shortcut);
    bindText(form.line("Περιγραφή:", 100), "Name", r.Name);
    bindText(form.line("Διεθνής Κωδικός:", 5), "InterCode", r.InterCode);
    bindLookup(form.combo("Κωδικός MyData:"), "MyData_measurementUnit", r.MyData_measurementUnit, m_data.MeasurementUnits());
    QLineEdit* ubl = form.line("Κωδικός PEPPOL:", 10);
    auto* info = new QPushButton(QStringLiteral("Οδηγίες για τον κωδικό PEPPOL"), body());
    info->setObjectName(QStringLiteral("btnUnitUblInfo"));
    // Places the button beside the line added last, so it has to run before another line joins the
    // form.
    form.besideLast(info);
    connect(info, &QPushButton::clicked, this, &TfrNewUnit::btnUnitUblInfoClick);
    bindText(ubl, "MeasurementUnitUbl", r.MeasurementUnitUbl);
    // The number is locked for new units as well as stored ones, which is why a new unit starts at
    // Shortcut below.
    setFieldReadOnly(QStringLiteral("MtrunitID"));
    attach(m_data);
    // Decided by the state of the data, not by the mode the window was opened with.
    const bool isNew = m_data.state() == EditState::Insert;
    setWindowTitle(isNew ? QStringLiteral("Νέα μονάδα μέτρησης") : QStringLiteral("Μεταβολή μονάδας μέτρησης"));
    if (isNew)
        focusField(QStringLiteral("Shortcut"));
    resize(520, 260);
}

void TfrNewUnit::btnUnitUblInfoClick()
{
    // Lives on the stack, and exec() blocks until it is closed. It does not go through RunModal,
    // so a runner set for tests does not see this dialog.
    TfrMtrlUnitUblInfo info(this);
    info.exec();
}

TfrMtrlUnitUblInfo::TfrMtrlUnitUblInfo(QWidget* parent) : TfrBaseSearchForm(parent)
{
    setObjectName(QStringLiteral("frMtrlUnitUblInfo"));
    setWindowTitle(QStringLiteral("Κωδικός PEPOLL - Μονάδες μέτρησης"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Συναλλαγές προς Δημόσιο B2G"), this);
    // A copy of the label's own font, so family and size stay the same and only the weight
    // changes; the second heading reuses it.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("Στις μονάδες μέτρησης δηλώστε την αντιστοιχία με τους κωδικούς μονάδων μέτρησης του "
                                           "πρότυπου PEPOLL στο ομώνυμο πεδίο (Κωδικός PEPOLL). Επιπλέον, πρέπει να δηλωθεί "
                                           "και ο Κωδικός αντιστοίχισης με τις μονάδες μέτρησης της ΑΑΔΕ (Κωδικός myDATA)."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* listHeading = new QLabel(QStringLiteral("Κωδικοί PEPOLL βάσει συνηθέστερων Μον. Μέτρησης"), this);
    listHeading->setFont(bold);
    layout->addWidget(listHeading);
    // Pairs of code and Greek name. The row count and the loop both come from std::size(codes), so
    // a new pair needs no other change.
    static const char* const codes[][2] = {
        {"H87", "Τεμάχιο"}, {"KGM", "Χιλιόγραμμο (Κιλό)"}, {"MTK", "Τετ. μέτρο"}, {"MTR", "Μέτρο"}, {"LTR", "Λίτρο"},
        {"KWH", "Κιλοβατώρα"}, {"MTQ", "Κυβ. μέτρο"}, {"KMT", "Χιλιόμετρο"}, {"TNE", "Τόνος"}, {"XPK", "Πακέτο"},
        {"DAY", "Μέρα"}, {"MIN", "Λεπτό"}, {"XBG", "Σακούλες"}, {"XPX", "Παλέτα"}, {"XBX", "Κιβώτιο"},
        {"XCT", "Carton"}, {"XCY", "Κύλινδος"}, {"XBA", "Βαρέλι"}, {"XRL", "Καρούλι"}, {"XSA", "Σάκος"},
        {"XST", "Φυλλο"}, {"PR", "Ζεύγος"}, {"HUR", "Ώρα"}};
    auto* table = new QTableWidget(int(std::size(codes)), 2, this);
    table->setObjectName(QStringLiteral("grdCodes"));
    table->setHorizontalHeaderLabels({QStringLiteral("Κωδικός"), QStringLiteral("Μονάδα")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table takes ownership of the items. The names go through fromUtf8 because they are plain
    // UTF-8 bytes in the array.
    for (int i = 0; i < int(std::size(codes)); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(codes[i][0])));
        table->setItem(i, 1, new QTableWidgetItem(QString::fromUtf8(codes[i][1])));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    layout->addWidget(new QLabel(QStringLiteral("Δείτε εδώ την πλήρη λίστα αποδεκτών μονάδων μέτρησης του προτύπου"), this));
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Peppol BIS Billing 3.0 | Rules.</a>").arg(CodeListUrl), this);
    link->setObjectName(QStringLiteral("lblCodeList"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Must stay false: with true, QLabel opens the address itself and does not emit linkActivated,
    // so OpenExternalLink would be bypassed.
    link->setOpenExternalLinks(false);
    // The url received is the href written above, that is CodeListUrl.
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { OpenExternalLink(QUrl(url)); });
    layout->addWidget(link);
    resize(460, 560);
}

} // namespace qv
