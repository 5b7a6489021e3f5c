/*
 * Lists the received purchase documents, narrows them, opens one document's details and imports
 * new ones from myDATA. The list window keeps its narrowing in one TPurchasesFilter: the filter
 * dialog, the choices in the column titles and the clear button end in setFilter, which requeries
 * and then redraws totals and filter panel. The detail window is built empty and filled by
 * SetInvoiceMark; its lines pass from a model through a filtering proxy to the view, and the sums
 * and the Excel export read the proxy, so they follow the user's filter. An import runs its steps
 * in a fixed order and reloads the list afterwards.
 */
#include "purchases/ui/ReceivedWindows.h"

#include "masterdata/ColumnValueFilters.h"
#include "masterdata/ListExport.h"
#include "masterdata/ui/ColumnFilter.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "purchases/ReceivedDocs.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/Async.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::purchases {

namespace {

// Holds the one runner shared by the list windows. It is empty until setFilterRunner fills it, and
// searchRecords then falls back to the dialog's own exec.
TFrmMRequest::FilterRunner& filterRunner()
{
    static TFrmMRequest::FilterRunner runner;
    return runner;
}

QString shown(const QVariant& v)
{
    // The null test comes first: a null of type double would otherwise pass the next test and show
    // as a zero figure instead of an empty cell.
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return GreekFigure(v.toDouble());
    return v.toString();
}

// A read-only grid of rows with the given columns and captions; columns the
// rows lack are left out.
void fillGrid(QTableWidget* grid, const std::vector<DbRow>& rows, const QList<std::pair<QString, QString>>& columns)
{
    QList<std::pair<QString, QString>> present;
    // The first row's record stands for the whole result. Without rows there is no record to ask,
    // so the requested columns are kept and an empty grid still shows its titles.
    const QSqlRecord record = rows.empty() ? QSqlRecord() : rows.front().record();
    for (const auto& c : columns)
        if (rows.empty() || record.indexOf(c.first) >= 0)
            present << c;
    // Clearing drops the old cells and titles but not the grid's dimensions, so both counts are
    // set anew below; this lets the same grid be refilled for another document.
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
    FitColumnsToContent(grid);
}

QTableWidget* newGrid(QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    KeepWholeTextInTip(grid);
    return grid;
}

ListWindowConfig requestConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TFrmMRequest");
    c.caption = QStringLiteral("Παραστατικά αγορών  My Data");
    c.gridName = QStringLiteral("dbgPurchases");
    // New and copy are not offered because createEditor ignores the mode it is given and opens the
    // read-only detail window.
    c.newRecord.offered = false;
    c.copy.offered = false;
    c.edit = ListCommand(QStringLiteral("Γραμμές"));
    c.search = ListCommand(QStringLiteral("Φίλτρο"));
    c.toExcel = ListCommand(QStringLiteral("Έξαγωγή Excel"));
    c.toCsv.offered = false;
    c.messageId = Msg::WM_REFRESH_TAKINGS;
    c.refreshInPlace = true;
    c.emptyKey = ListKey{-1};
    c.columnFilters = true;
    // The supplier, the document and its net, VAT and total amounts; the
    // other amounts and the movement's details one click away in the titles' menu.
    const QList<ListColumn> columns = ReceivedPurchasesSpec().columns;
    // shownAtFirst is a count, so the index of the total column is raised by one: found at index
    // 7, it gives 8. Setting it also ends the loop; without that field in the spec it keeps its
    // value.
    for (int i = 0; i < columns.size() && c.shownAtFirst == 0; ++i)
        if (columns[i].field == QLatin1String("totalGrossValue"))
            c.shownAtFirst = i + 1;
    return c;
}

QString money(double v) { return GreekFigure(v) + QStringLiteral(" €"); }

} // namespace

// ---- filter ----

TfrPurchasesFilter::TfrPurchasesFilter(Database& db, const TPurchasesFilter& current, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Φίλτρο"));
    // Captions and values are matched by position, and value() reads the boxes back by the same
    // positions. A change of order has to be made in both arrays and in value().
    const QString captions[6] = {QStringLiteral("Προμηθευτής:"), QStringLiteral("ΑΦΜ:"), QStringLiteral("Αρ. MARK:"),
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

// The braces fill the filter by position, so the boxes have to follow the order in which
// TPurchasesFilter takes its texts.
TPurchasesFilter TfrPurchasesFilter::value() const
{
    return {m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text(),
            m_fields[3]->text(), m_fields[4]->text(), m_fields[5]->text()};
}

// ---- detail window ----

TFrmMdataDetail::TFrmMdataDetail(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_tabs(new QTabWidget(this)), m_linesModel(new QStandardItemModel(this)),
      m_shown(new TColumnFilterProxy(this)), m_lines(new QTableView(this)), m_linesHeader(new TFilterHeader(m_lines))
{
    setObjectName(QStringLiteral("TFrmMdataDetail"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbDetail"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_filterAction = toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Φίλτρο"));
    m_filterAction->setObjectName(QStringLiteral("aFilterDialog"));
    m_filterAction->setToolTip(QStringLiteral("Φίλτρο στη στήλη των γραμμών όπου βρίσκεστε"));
    m_excelAction = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Έξαγωγή Excel"));
    m_excelAction->setObjectName(QStringLiteral("aExcelExport"));
    connect(m_filterAction, &QAction::triggered, this, [this] { RunReportingErrors([this] { aFilterDialog(); }); });
    connect(m_excelAction, &QAction::triggered, this, [this] { RunReportingErrors([this] { aExcelExport(); }); });

    m_shown->setSourceModel(m_linesModel);
    // Sorting compares the raw values, not the texts in the cells: as text "10" would come before
    // "9".
    m_shown->setSortRole(RawValueRole);
    m_lines->setObjectName(QStringLiteral("dbgLines"));
    m_lines->setHorizontalHeader(m_linesHeader);
    m_lines->setModel(m_shown);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->setAlternatingRowColors(true);
    // Turning sorting on sorts at once by the header's current section, so the reset to column -1
    // has to come after it.
    m_lines->setSortingEnabled(true);
    m_lines->sortByColumn(-1, Qt::AscendingOrder); // in line order until a title is clicked
    m_lines->verticalHeader()->hide();
    KeepWholeTextInTip(m_lines);
    m_footer = new TGridFooter(m_lines, this);
    m_footer->setObjectName(QStringLiteral("dbgLinesFooter"));
    connect(m_linesHeader, &TFilterHeader::filterButtonClicked, this,
            [this](int column) { RunReportingErrors([&] { filterColumn(column); }); });
    auto* linesPage = new QWidget(this);
    auto* linesLayout = new QVBoxLayout(linesPage);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(0);
    linesLayout->addWidget(m_lines, 1);
    linesLayout->addWidget(m_footer);
    // The lines have to stay the first tab: the currentChanged handler below enables the tool
    // bar's actions for index 0 only.
    m_tabs->addTab(linesPage, QStringLiteral("Γραμμές"));

    // The header tab: five groups of captioned read-only fields.
    const QList<std::pair<QString, QList<std::pair<QString, QString>>>> groups = {
        {QStringLiteral("Γενικά"),
         {{"Mark", "Αρ. MARK"}, {"Series", "Σειρά"}, {"InvNum", "Αύξων Αρ."}, {"InvDate", "Ημ/νια Έκδοσης"},
          {"MyData_invoiceTypeName", "Τύπος Τιμολογίου"}, {"CustName", "Προμηθευτής"}, {"issuer_vatNumber", "ΑΦΜ Εκδότη"},
          {"MyData_vatExemptionCategoryName", "Αιτία Απαλλαγής ΦΠΑ"}, {"Cancelled", "Ακυρωμένο"}}},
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
    // Created without a parent; the scroll area takes ownership in setWidget below.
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
            // Keeps each box with its database column, so that SetInvoiceMark can fill the boxes
            // without knowing the groups.
            m_header << std::make_pair(column, edit);
            // The name joins group and caption because captions recur: the street, for one, stands
            // under both loading and delivery. headerField searches by the part after the slash.
            edit->setObjectName(title + QLatin1Char('/') + caption);
        }
        headerLayout->addWidget(box);
    }
    headerLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(headerPage);
    scroll->setWidgetResizable(true);
    m_tabs->addTab(scroll, QStringLiteral("Στοιχεία"));

    // Grids are added in the order of DetailTabs(); SetInvoiceMark relies on m_details[i]
    // belonging to DetailTabs()[i].
    for (const TDetailTab& tab : DetailTabs()) {
        QTableWidget* grid = newGrid(this);
        m_details << grid;
        m_tabs->addTab(grid, tab.caption);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_tabs);
    // The tool bar acts on the lines.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_filterAction->setEnabled(index == 0);
        m_excelAction->setEnabled(index == 0);
    });
    resize(1000, 620);
}

// Finds a box by its caption, without the group. The slash in the comparison makes the whole
// caption count: "ΦΠΑ" finds the VAT total and not "Αιτία Απαλλαγής ΦΠΑ", which merely ends in the
// same word. Of a caption used in two groups the earlier group's box is returned; an unknown
// caption gives nullptr.
QLineEdit* TFrmMdataDetail::headerField(const QString& caption) const
{
    for (const auto& [column, edit] : m_header)
        if (edit->objectName().endsWith(QLatin1Char('/') + caption))
            return edit;
    return nullptr;
}

// Fills the whole window for one document: title, lines, sums, header boxes and detail grids. It
// can be called again for another mark, since each part is emptied or overwritten before it shows
// the new document.
void TFrmMdataDetail::SetInvoiceMark(qint64 mark)
{
    m_mark = mark;
    TMdataDetail detail(m_db, mark);
    setWindowTitle(detail.Caption());
    const std::vector<DbRow> lines = detail.Lines();
    // Filters chosen for the previous document go first; left in place, they would hide lines of
    // the new one.
    m_shown->clearFilters();
    // Clearing the model removes its columns and titles too, hence their setting again below,
    // before the rows are added.
    m_linesModel->clear();
    const QList<std::pair<QString, QString>>& columns = LineColumns();
    QStringList titles;
    for (const auto& c : columns)
        titles << c.second;
    m_linesModel->setColumnCount(int(columns.size()));
    m_linesModel->setHorizontalHeaderLabels(titles);
    for (const DbRow& line : lines) {
        QList<QStandardItem*> items;
        for (const auto& c : columns) {
            // The description column is read from ItemDescrShown, while its title and the later
            // search for the widest column still go by ItemDescr. A field the line lacks becomes
            // an invalid variant, which shown() turns into an empty cell.
            const QString field = c.first == QLatin1String("ItemDescr") ? QStringLiteral("ItemDescrShown") : c.first;
            const QVariant raw = line.record().indexOf(field) >= 0 ? line.value(field) : QVariant();
            auto* item = new QStandardItem(shown(raw));
            // The cell carries its value twice: formatted text for the eye, and the raw value for
            // sorting and for showLineSums, which could not add up the formatted texts.
            item->setData(raw, RawValueRole);
            if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Int || raw.typeId() == QMetaType::LongLong)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_linesModel->appendRow(items);
    }
    // The proxy's filters were cleared above, so the marks in the titles have to be cleared with
    // them.
    for (int c = 0; c < m_linesModel->columnCount(); ++c) {
        m_linesHeader->setFilterable(c, true);
        m_linesHeader->setFiltered(c, false);
    }
    // The description names the line: the last text to give way.
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[c].first == QLatin1String("ItemDescr"))
            GiveRoomLeftTo(m_lines, c);
    FitColumnsToContent(m_lines);
    // Has to follow the filling of the model, because the sums are taken from the rows the proxy
    // shows.
    showLineSums();
    const DbRow header = detail.Header();
    const ListSpec spec = ReceivedPurchasesSpec();
    for (const auto& [column, edit] : m_header) {
        // Null for a column the list does not have; such a value goes through shown(). A yes/no
        // column gets the same text as in the list. When no header row was found the boxes are
        // blanked, so nothing of an earlier document stays on screen.
        const ListColumn* listed = spec.column(column);
        const QVariant value = header.found() ? header.value(column) : QVariant();
        FillBox(edit, !header.found()                                         ? QString()
                      : listed && listed->kind == ListColumn::Kind::YesNo ? ListDisplayText(*listed, value)
                                                                           : shown(value));
    }
    for (int i = 0; i < int(DetailTabs().size()); ++i)
        fillGrid(m_details[i], detail.Rows(DetailTabs()[i]), DetailTabs()[i].columns);
}

// Sums net value and VAT over the lines left by the column filters: of lines with 10, 20 and 30, a
// filter that hides the second gives 40. Nothing here listens to the proxy, so whoever changes
// lines or filters calls this afterwards.
void TFrmMdataDetail::showLineSums()
{
    m_footer->clear();
    const QList<std::pair<QString, QString>>& columns = LineColumns();
    m_footer->setText(0, TFrmMRequest::SumsCaption);
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[c].first != QLatin1String("NetValue") && columns[c].first != QLatin1String("VatAmount"))
            continue;
        double sum = 0;
        for (int r = 0; r < m_shown->rowCount(); ++r)
            sum += m_shown->index(r, c).data(RawValueRole).toDouble();
        m_footer->setText(c, money(sum));
    }
}

void TFrmMdataDetail::filterColumn(int column)
{
    if (column < 0 || column >= m_linesModel->columnCount())
        return;
    TColumnFilterDialog dialog(m_linesModel->headerData(column, Qt::Horizontal).toString(), m_shown->distinctTexts(column),
                               m_shown->columnFilter(column), true, this);
    // Cancel leaves filter, title mark and sums as they were.
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const TColumnFilter chosen = dialog.value();
    m_shown->setColumnFilter(column, chosen);
    m_linesHeader->setFiltered(column, chosen.active());
    showLineSums();
}

void TFrmMdataDetail::aFilterDialog()
{
    const QModelIndex current = m_lines->currentIndex();
    // With no current cell, as before the first click, the first column is filtered.
    filterColumn(current.isValid() ? current.column() : 0);
}

void TFrmMdataDetail::aExcelExport()
{
    // Counts the shown rows, so a filter that hides each line also ends here. The action's
    // RunReportingErrors wrapper receives the error.
    if (m_shown->rowCount() == 0)
        throw Error(NothingToExport);
    QString path = ChooseExportFile(this, QStringLiteral("Επιλογή αρχείου"), QStringLiteral("Excel files (*.xlsx)"),
                                    ExportFileName(QStringLiteral("MARK %1").arg(m_mark), QStringLiteral("xlsx")));
    // An empty path means the user cancelled, which is not an error.
    if (path.isEmpty())
        return;
    // The extension is added only to a name without one: "lines" becomes "lines.xlsx", while a
    // typed extension is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    ExportTable table = ExportShownRows(*m_shown);
    table.numberFormat = QStringLiteral("#,###,##0.00");
    WriteXlsx(table, path);
}

// ---- list window ----

void TFrmMRequest::setFilterRunner(FilterRunner runner) { filterRunner() = std::move(runner); }

// The base class builds the grid and the list first; the footer in the initializer list already
// needs grid(). Totals and filter panel are drawn last, once footer, panel and titles are in
// place.
TFrmMRequest::TFrmMRequest(Database& db, TCustomerSettings customerSettings, QWidget* parent)
    : TMasterListWindow(db, ReceivedPurchasesSpec(), requestConfig(), parent), m_db(db),
      m_customerSettings(std::move(customerSettings)), m_footer(new TGridFooter(grid(), this)),
      m_filterPanel(new QWidget(this)), m_filterText(new QLabel(m_filterPanel)), m_clearFilter(new QToolButton(m_filterPanel))
{
    m_footer->setObjectName(QStringLiteral("dbgPurchasesFooter"));
    addBelowGrid(m_footer);
    // The filter panel: what the filter keeps, and its clearing.
    m_filterPanel->setObjectName(QStringLiteral("pnlFilter"));
    auto* panel = new QHBoxLayout(m_filterPanel);
    panel->setContentsMargins(4, 2, 4, 2);
    m_clearFilter->setObjectName(QStringLiteral("bbClearFilter"));
    m_clearFilter->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    m_clearFilter->setToolTip(ClearFilterCaption);
    m_filterText->setWordWrap(true);
    panel->addWidget(m_clearFilter);
    panel->addWidget(m_filterText, 1);
    addBelowGrid(m_filterPanel);
    connect(m_clearFilter, &QToolButton::clicked, this, [this] { RunReportingErrors([this] { setFilter({}); }); });
    // Every column but the dates offers its values in its title.
    for (int c = 0; c < model().columnCount(); ++c) {
        const ListColumn::Kind kind = model().columnAt(c).kind;
        filterHeader()->setFilterable(c, kind != ListColumn::Kind::Date && kind != ListColumn::Kind::DateTime);
        // Room for the title beside its mark.
        if (filterHeader()->sectionSize(c) < filterHeader()->sectionSizeHint(c))
            filterHeader()->resizeSection(c, filterHeader()->sectionSizeHint(c));
    }
    connect(filterHeader(), &TFilterHeader::filterButtonClicked, this,
            [this](int column) { RunReportingErrors([&] { filterColumn(column); }); });
    m_download = new QAction(QStringLiteral("Εισ/γή Mydata"), this);
    m_download->setObjectName(QStringLiteral("aGetRequestDocs"));
    addAction(m_download); // in the window's actions, without a button
    connect(m_download, &QAction::triggered, this, &TFrmMRequest::aGetRequestDocs);
    move(10, 10);
    showTotals();
    showFilter();
}

TFrmMRequest::~TFrmMRequest() = default;

void TFrmMRequest::showTotals()
{
    m_footer->clear();
    m_footer->setText(0, SumsCaption);
    for (int c = 0; c < model().columnCount(); ++c)
        if (list().spec().totals.contains(model().fieldOf(c))) {
            const QString field = model().fieldOf(c);
            // A sum in whole cents is preferred, being free of floating-point rounding; a column
            // that has none shows the total kept as a double.
            const std::optional<qint64> cents = list().totalCents(field);
            m_footer->setText(c, cents ? GreekFigureOfCents(*cents) + QStringLiteral(" €") : money(list().total(field)));
        }
}

// Puts the current filter into words and marks the narrowed titles. Within a column, the contained
// text and the chosen values are joined by "και", and columns by "; ": text "ab" on one column and
// values 1 and 2 on another give "T1: περιέχει «ab»; T2: 1, 2". With nothing narrowed the panel is
// hidden.
void TFrmMRequest::showFilter()
{
    QStringList parts;
    for (int c = 0; c < model().columnCount(); ++c) {
        const QString field = model().fieldOf(c);
        // Set before the skip below, so a column no longer narrowed loses its mark.
        filterHeader()->setFiltered(c, m_filter.narrows(field));
        if (!m_filter.narrows(field))
            continue;
        const ListColumn& column = model().columnAt(c);
        QStringList said;
        if (!m_filter.text(field).isEmpty())
            said << QStringLiteral("περιέχει «%1»").arg(m_filter.text(field));
        if (m_filter.columnValues.contains(field)) {
            QStringList values;
            for (const QVariant& v : m_filter.columnValues.value(field))
                values << (v.isNull() ? TColumnFilterDialog::EmptyValue : ListDisplayText(column, v));
            said << values.join(QStringLiteral(", "));
        }
        parts << column.title + QStringLiteral(": ") + said.join(QStringLiteral(" και "));
    }
    m_filterText->setText(parts.join(QStringLiteral("; ")));
    m_filterPanel->setVisible(!parts.isEmpty());
}

// The one way to change the filter. m_filter is stored before showFilter reads it, and the totals
// are drawn after applyFilter because they come from the list it narrows.
void TFrmMRequest::setFilter(const TPurchasesFilter& filter)
{
    m_filter = filter;
    applyFilter(filter.filter(m_db));
    showTotals();
    showFilter();
}

void TFrmMRequest::filterColumn(int column)
{
    const QString field = model().fieldOf(column);
    const ListColumn& shownColumn = model().columnAt(column);
    const bool byName = field == QLatin1String("CustName");
    // The values the other choices leave, under the texts the grid shows them with.
    TPurchasesFilter others = m_filter;
    // The column's own choice is left out of the query for its values: with A chosen among A, B
    // and C, the dialog still offers the three, so the choice can be widened.
    others.columnValues.remove(field);
    if (byName)
        others.CustName.clear();
    const OfferedColumnValues offered(m_db, list().spec(), shownColumn, others.filter(m_db));
    // Values stay unset when the column has no choice of values, which is different from a choice
    // that is present.
    TColumnFilter current;
    if (m_filter.columnValues.contains(field))
        current.values = offered.textsOf(m_filter.columnValues.value(field));
    if (byName)
        current.contains = m_filter.CustName;
    TColumnFilterDialog dialog(shownColumn.title, offered.texts(), current, byName, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const TColumnFilter given = dialog.value();
    // Starts from the whole filter, not from the reduced copy above, so the choices on other
    // columns survive.
    TPurchasesFilter next = m_filter;
    // The dialog deals in texts; they are turned back into stored values for the query. No set of
    // values means the column is no longer narrowed by values, so its entry is removed.
    if (given.values) {
        next.columnValues.insert(field, offered.valuesOf(*given.values));
    } else {
        next.columnValues.remove(field);
    }
    if (byName)
        next.CustName = given.contains;
    setFilter(next);
}

void TFrmMRequest::searchRecords()
{
    TfrPurchasesFilter dialog(m_db, m_filter, this);
    // A runner that has been set takes the place of the modal dialog and gives the answer itself.
    const bool accepted = filterRunner() ? filterRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        setFilter(dialog.value());
}

// Opens the detail window of the current row's document. Mode and key are ignored: the mark is
// read from the list itself.
QDialog* TFrmMRequest::createEditor(OpenMode, const ListKey&)
{
    const int row = list().currentRow();
    // The row is checked at both ends, so an empty list or a position outside it gives a null mark
    // and the same error as no choice.
    const QVariant mark = row >= 0 && row < list().rowCount() ? list().value(row, QStringLiteral("Mark")) : QVariant();
    if (mark.isNull())
        throw Error(NoRowChosen);
    bool ok = false;
    // Going through text accepts a mark stored either as number or as string; something like "12a"
    // leaves ok false and raises the conversion error.
    const qint64 value = mark.toString().toLongLong(&ok);
    if (!ok)
        throw ConversionError(mark.toString());
    // Parented to this window, so the dialog still has an owner if SetInvoiceMark throws.
    auto* detail = new TFrmMdataDetail(m_db, this);
    detail->SetInvoiceMark(value);
    return detail;
}

void TFrmMRequest::onDataChanged(int messageId)
{
    // The base class handles the message first; the totals are then read from the list as it
    // stands.
    TMasterListWindow::onDataChanged(messageId);
    showTotals();
}

// Imports documents in order: fetch, read into the dataset, store, create suppliers, write
// purchases. Without credentials it warns and leaves before starting.
void TFrmMRequest::aGetRequestDocs()
{
    TDMMydReq dm(m_db, m_customerSettings);
    if (!dm.IsUserCredsEdit()) {
        UserPrompt::current().warn(TDMMydReq::NoRegistryCredentials);
        return;
    }
    dm.RunOutside = [](const QString& text, const std::function<void()>& call) {
        // Wait<bool> needs a result, hence the constant true. call is captured by reference, so it
        // has to stay alive until the work has ended.
        Async::Wait<bool>(text, [&call] {
            call();
            return true;
        });
    };
    try {
        dm.GetRequestDocs();
        // A step that leaves PMessInt at 1 stops the ones after it, and tellOutcome then shows
        // PMessError. The value is tested again before each step because the previous one may have
        // changed it.
        if (dm.PMessInt != 1) {
            dm.FillClientDataset();
            if (dm.PMessInt != 1)
                dm.InsToMdataReq();
            // Also without new rows: the issuers of documents that waited get
            // their supplier now, so those documents become purchases.
            if (dm.PMessInt != 1)
                dm.CheckInsSupliers();
        }
        // 101, reported as suppliers that were not created, also holds back the writing of
        // purchases.
        if (dm.PMessInt != 1 && dm.PMessInt != 101)
            dm.InstoPurch();
        tellOutcome(dm);
    } catch (const std::exception& e) {
        // Greek for the user; the exception's own words to the daily log.
        TDMMydReq::LogFailure(e);
        UserPrompt::current().error(DownloadFailed);
    }
    // Reached after a failure too, so rows stored by the steps that did finish appear in the list.
    // The filter in force is applied again, not reset.
    applyFilter(list().filter());
    showTotals();
    showFilter();
}

// Gives one main message, then up to three warnings. The reversal count is added to the main text
// even when no documents came.
void TFrmMRequest::tellOutcome(const TDMMydReq& dm)
{
    if (dm.PMessInt == 1)
        UserPrompt::current().error(dm.PMessError);
    else if (dm.PMessInt == 101)
        UserPrompt::current().error(SuppliersNotCreated.arg(dm.PMessError));
    else {
        QString told = dm.PMydataRec <= 0 ? NoDocuments : Downloaded.arg(dm.PurchasesWritten);
        if (dm.PurchasesReversed > 0)
            told += QStringLiteral("\r\n") + ReversedText.arg(dm.PurchasesReversed);
        UserPrompt::current().inform(told);
    }
    // These lists are told apart from the main outcome, so they appear after an error as well.
    if (!dm.ReversalsFailed.isEmpty())
        UserPrompt::current().warn(ReversalsFailedText.arg(dm.ReversalsFailed.join(QStringLiteral(", "))));
    if (!dm.RefusedIssuers.isEmpty())
        UserPrompt::current().warn(SuppliersNotCreated.arg(dm.RefusedIssuers.join(QStringLiteral("\r\n"))));
    if (!dm.LeftOut.isEmpty())
        UserPrompt::current().warn(LeftOutText.arg(dm.LeftOut.join(QStringLiteral(", "))));
}

} // namespace qv::purchases
