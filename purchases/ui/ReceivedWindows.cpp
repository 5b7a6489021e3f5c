#include "purchases/ui/ReceivedWindows.h"

#include "purchases/ReceivedDocs.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/Async.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::purchases {

namespace {

TFrmMRequest::FilterRunner& filterRunner()
{
    static TFrmMRequest::FilterRunner runner;
    return runner;
}

QString shown(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'f', 2);
    return v.toString();
}

// A read-only grid of rows with the given columns and captions; columns the
// rows lack are left out.
void fillGrid(QTableWidget* grid, const std::vector<DbRow>& rows, const QList<std::pair<QString, QString>>& columns)
{
    QList<std::pair<QString, QString>> present;
    const QSqlRecord record = rows.empty() ? QSqlRecord() : rows.front().record();
    for (const auto& c : columns)
        if (rows.empty() || record.indexOf(c.first) >= 0)
            present << c;
    grid->clear();
    grid->setColumnCount(int(present.size()));
    QStringList titles;
    for (const auto& c : present)
        titles << c.second;
    grid->setHorizontalHeaderLabels(titles);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(present.size()); ++c)
            grid->setItem(r, c, new QTableWidgetItem(shown(rows[size_t(r)].value(present[c].first))));
    grid->resizeColumnsToContents();
}

QTableWidget* newGrid(QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    return grid;
}

ListWindowConfig requestConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TFrmMRequest");
    c.caption = QStringLiteral("Παραστατικά αγορών  My Data");
    c.gridName = QStringLiteral("dbgPurchases");
    c.newRecord.offered = false;
    c.copy.offered = false;
    c.edit = ListCommand(QStringLiteral("Γραμμές"));
    c.search = ListCommand(QStringLiteral("Φίλτρο"));
    c.toExcel = ListCommand(QStringLiteral("Έξαγωγή Excel"));
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_TAKINGS;
    c.refreshInPlace = true;
    c.emptyKey = ListKey{-1};
    return c;
}

} // namespace

// ---- filter ----

TfrPurchasesFilter::TfrPurchasesFilter(Database& db, const TPurchasesFilter& current, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Φίλτρο"));
    const QString captions[6] = {QStringLiteral("Προμηθευτής:"), QStringLiteral("ΑΦΜ:"), QStringLiteral("Mark:"),
                                 QStringLiteral("Σειρά:"), QStringLiteral("Αριθμός:"), QStringLiteral("Τύπος:")};
    const QString values[6] = {current.CustName, current.issuer_vatNumber, current.Mark, current.Series, current.InvNum,
                               current.MyData_invoiceTypeName};
    auto* form = new QFormLayout;
    for (int i = 0; i < 6; ++i) {
        m_fields[i] = new QLineEdit(values[i], this);
        form->addRow(captions[i], m_fields[i]);
    }
    layOutWithChoice(form);
}

TPurchasesFilter TfrPurchasesFilter::value() const
{
    return {m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text(),
            m_fields[3]->text(), m_fields[4]->text(), m_fields[5]->text()};
}

// ---- detail window ----

TFrmMdataDetail::TFrmMdataDetail(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_tabs(new QTabWidget(this)), m_lines(newGrid(this)), m_linesTotal(new QLabel(this))
{
    auto* linesPage = new QWidget(this);
    auto* linesLayout = new QVBoxLayout(linesPage);
    linesLayout->addWidget(m_lines);
    linesLayout->addWidget(m_linesTotal);
    m_linesTotal->setAlignment(Qt::AlignRight);
    m_tabs->addTab(linesPage, QStringLiteral("Γραμμές"));

    // The header tab: five groups of captioned read-only fields.
    const QList<std::pair<QString, QList<std::pair<QString, QString>>>> groups = {
        {QStringLiteral("Γενικά"),
         {{"Mark", "Αρ. MARK"}, {"Series", "Σειρά"}, {"InvNum", "Αύξων Αρ."}, {"InvDate", "Ημ/νια Έκδοσης"},
          {"MyData_invoiceTypeName", "Τύπος Τιμολογίου"}, {"CustName", "Προμηθευτής"}, {"issuer_vatNumber", "ΑΦΜ Εκδότη"},
          {"MyData_vatExemptionCategoryName", "Αιτία Απαλλαγής ΦΠΑ"}}},
        {QStringLiteral("Σύνολα"),
         {{"totalNetValue", "Καθαρή Αξία"}, {"totalVatAmount", "ΦΠΑ"}, {"totalWithheldAmount", "Παρακρατ. Φόρος"},
          {"totalFeesAmount", "Τέλη"}, {"totalStampDutyAmount", "Χαρτόσημο"}, {"totalOtherTaxesAmount", "Λοιποί Φόροι"},
          {"totalDeductionsAmount", "Εκπτώσεις"}, {"totalGrossValue", "Πληρωτέο"}}},
        {QStringLiteral("Διακίνηση"),
         {{"DispatchDate", "Ημ. Αποστολής"}, {"DispatchTime", "Ώρα Αποστολής"}, {"VehicleNumber", "Αρ. Οχήματος"},
          {"MovePurpose", "Σκοπός Διακίνησης"}, {"IsDeliveryNote", "Δελτίο Αποστολής"}, {"ReverseDeliveryNote", "Αντίστρ. Δελτίο"},
          {"ReverseDeliveryNotePurpose", "Σκοπός Αντίστρ."}, {"ToWeigh", "Προς Ζύγιση"},
          {"CounterpartBranch", "Παράρτ. Αντισυμβαλλ."}, {"DownloadingInvoiceUrl", "URL Λήψης"}}},
        {QStringLiteral("Φόρτωση"),
         {{"LoadingStreet", "Οδός"}, {"LoadingNumber", "Αριθμός"}, {"LoadingPostalCode", "ΤΚ"}, {"LoadingCity", "Πόλη"}}},
        {QStringLiteral("Παράδοση"),
         {{"DeliveryStreet", "Οδός"}, {"DeliveryNumber", "Αριθμός"}, {"DeliveryPostalCode", "ΤΚ"}, {"DeliveryCity", "Πόλη"},
          {"StartShippingBranch", "Παράρτ. Αποστ."}, {"CompleteShippingBranch", "Παράρτ. Παράδ."}}},
    };
    auto* headerPage = new QWidget;
    auto* headerLayout = new QVBoxLayout(headerPage);
    for (const auto& [title, fields] : groups) {
        auto* box = new QGroupBox(title, headerPage);
        auto* form = new QFormLayout(box);
        for (const auto& [column, caption] : fields) {
            auto* edit = new QLineEdit(box);
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setBackgroundRole(QPalette::Button);
            form->addRow(caption + QLatin1Char(':'), edit);
            m_header << std::make_pair(column, edit);
            edit->setObjectName(title + QLatin1Char('/') + caption);
        }
        headerLayout->addWidget(box);
    }
    headerLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(headerPage);
    scroll->setWidgetResizable(true);
    m_tabs->addTab(scroll, QStringLiteral("Στοιχεία"));

    for (const TDetailTab& tab : DetailTabs()) {
        QTableWidget* grid = newGrid(this);
        m_details << grid;
        m_tabs->addTab(grid, tab.caption);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(1000, 620);
}

QLineEdit* TFrmMdataDetail::headerField(const QString& caption) const
{
    for (const auto& [column, edit] : m_header)
        if (edit->objectName().endsWith(QLatin1Char('/') + caption))
            return edit;
    return nullptr;
}

void TFrmMdataDetail::SetInvoiceMark(qint64 mark)
{
    TMdataDetail detail(m_db, mark);
    setWindowTitle(detail.Caption());
    const std::vector<DbRow> lines = detail.Lines();
    QList<std::pair<QString, QString>> lineColumns = LineColumns();
    for (auto& c : lineColumns)
        if (c.first == QLatin1String("ItemDescr"))
            c.first = QStringLiteral("ItemDescrShown");
    fillGrid(m_lines, lines, lineColumns);
    double net = 0, vat = 0;
    for (const DbRow& l : lines) {
        net += l.number("NetValue");
        vat += l.number("VatAmount");
    }
    m_linesTotal->setText(QStringLiteral("Σύνολα: %1 €   %2 €").arg(QLocale().toString(net, 'f', 2), QLocale().toString(vat, 'f', 2)));
    const DbRow header = detail.Header();
    for (const auto& [column, edit] : m_header)
        edit->setText(header.found() ? shown(header.value(column)) : QString());
    for (int i = 0; i < int(DetailTabs().size()); ++i)
        fillGrid(m_details[i], detail.Rows(DetailTabs()[i]), DetailTabs()[i].columns);
}

// ---- list window ----

void TFrmMRequest::setFilterRunner(FilterRunner runner) { filterRunner() = std::move(runner); }

TFrmMRequest::TFrmMRequest(Database& db, QWidget* parent)
    : TMasterListWindow(db, ReceivedPurchasesSpec(), requestConfig(), parent), m_db(db), m_totals(new QLabel(this))
{
    m_totals->setAlignment(Qt::AlignRight);
    addAboveGrid(m_totals);
    m_download = new QAction(QStringLiteral("Εισ/γή Mydata"), this);
    m_download->setObjectName(QStringLiteral("aGetRequestDocs"));
    addAction(m_download); // in the window's actions, without a button
    connect(m_download, &QAction::triggered, this, &TFrmMRequest::aGetRequestDocs);
    move(10, 10);
    showTotals();
}

TFrmMRequest::~TFrmMRequest() = default;

void TFrmMRequest::showTotals()
{
    const TPurchasesTotals t = PurchasesTotals(m_db, list().filter());
    const auto money = [](double v) { return QLocale().toString(v, 'f', 2) + QStringLiteral(" €"); };
    m_totals->setText(QStringLiteral("Σύνολα   ΚαΘ. Αξία: %1   Αξία ΦΠΑ: %2   Συν Αξία: %3   Αξία Παρακρ: %4")
                          .arg(money(t.Net), money(t.Vat), money(t.Gross), money(t.Withheld)));
}

void TFrmMRequest::setFilter(const TPurchasesFilter& filter)
{
    m_filter = filter;
    applyFilter(filter.filter(m_db));
    showTotals();
}

void TFrmMRequest::searchRecords()
{
    TfrPurchasesFilter dialog(m_db, m_filter, this);
    const bool accepted = filterRunner() ? filterRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        setFilter(dialog.value());
}

QDialog* TFrmMRequest::createEditor(OpenMode, const ListKey&)
{
    const int row = list().currentRow();
    const QVariant mark = row >= 0 && row < list().rowCount() ? list().value(row, QStringLiteral("Mark")) : QVariant();
    if (mark.isNull())
        throw Error(NoRowChosen);
    bool ok = false;
    const qint64 value = mark.toString().toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(mark.toString()));
    auto* detail = new TFrmMdataDetail(m_db, this);
    detail->SetInvoiceMark(value);
    return detail;
}

void TFrmMRequest::aGetRequestDocs()
{
    TDMMydReq dm(m_db);
    if (!dm.IsUserCredsEdit()) {
        UserPrompt::current().warn(TDMMydReq::NoRegistryCredentials);
        return;
    }
    dm.RunOutside = [](const QString& text, const std::function<void()>& call) {
        Async::Wait<bool>(text, [&call] {
            call();
            return true;
        });
    };
    try {
        dm.GetRequestDocs();
        if (dm.PMessInt != 1) {
            dm.FillClientDataset();
            if (dm.PMessInt != 1 && dm.PMydataRec > 0) {
                dm.InsToMdataReq();
                dm.CheckInsSupliers();
            }
        }
        if (dm.PMessInt != 1 && dm.PMessInt != 101)
            dm.InstoPurch();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorClassName(e) + QStringLiteral("\r\n") + errorText(e));
    }
    if (dm.PMessInt == 1)
        UserPrompt::current().error(dm.PMessError);
    else if (dm.PMessInt == 101)
        UserPrompt::current().error(SuppliersNotCreated.arg(dm.PMessError));
    else if (dm.PMydataRec <= 0)
        UserPrompt::current().inform(NoDocuments);
    else
        UserPrompt::current().inform(Downloaded.arg(dm.PurchasesWritten));
    if (!dm.LeftOut.isEmpty())
        UserPrompt::current().warn(LeftOutText.arg(dm.LeftOut.join(QStringLiteral(", "))));
    applyFilter(list().filter());
    showTotals();
}

} // namespace qv::purchases
