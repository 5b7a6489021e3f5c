/*
 * Shows one or more reports in a window: the choices on top, a page with grid and footer for each
 * report, and a toolbar to run, print and export. selection() collects the choices, run() hands
 * them to the current report while its grid model is being reset, and the footer and first row
 * follow. m_current decides which Mode the actions work on. m_custId and m_mtrlId hold the chosen
 * customer and material, 0 for none, while the boxes hold only their text. Searches, printing and
 * exports throw their refusals, and RunReportingErrors catches them.
 */
#include "reports/ui/TReportWindow.h"

#include "documents/ui/EditorDialogs.h"
#include "masterdata/ui/ColumnFilter.h"
#include "masterdata/ui/GridFooter.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "printing/ReportOutput.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/ForecastReport.h"
#include "reports/ReportChoices.h"
#include "reports/print/ReportPrint.h"
#include "shell/core/Async.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FileDialogs.h"
#include "shell/ui/GridModel.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/FilledBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::reports {

namespace {

// One chooser for the whole program, shared by the windows and empty until setFileChooser gives
// one. While it is empty, chooseFile asks with AskSaveFileName.
TReportWindow::FileChooser& fileChooser()
{
    static TReportWindow::FileChooser chooser;
    return chooser;
}

QLabel* label(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}


} // namespace

// One report of the window with its grid and sums.
struct TReportWindow::Mode {
    // Held by unique_ptr in m_modes, so its address stays the same when a further mode is added;
    // the model and the title-click handler refer to it. The widgets belong to their Qt parents,
    // the report to the Mode.
    Mode(Database& db, ReportDefinition definition) : report(db, std::move(definition)) {}
    TReport report;
    MasterListModel* model = nullptr;
    QTableView* grid = nullptr;
    TGridFooter* footer = nullptr;
    TFilterHeader* header = nullptr; // the titles with their filter marks; null without them
    ColumnValueChoices choices;      // what the titles' filters let through
};

void TReportWindow::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

TReportWindow::TReportWindow(Database& db, ReportWindowConfig config, QList<ReportDefinition> reports, QWidget* parent)
    : TChildBaseForm(parent), m_db(db), m_config(std::move(config))
{
    // Drops the first three letters of the class name: "TfrMtrlMoves" gives "frMtrlMoves",
    // "TFrmForCastSP" gives "frmForCastSP".
    setObjectName(QStringLiteral("fr") + m_config.className.mid(3));
    // Needs at least one report. The caption is read here because the definitions are moved away
    // into the modes further down.
    setWindowTitle(reports.first().caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    buildToolbar(layout);
    layout->addWidget(buildChoices());
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    // The position in the list becomes the index of the mode and of its page: 0 for the first
    // report, 1 for its grouped form.
    for (ReportDefinition& d : reports)
        addMode(std::move(d));
    // The first grid's kept widths, each widened to values that outgrow it but
    // those set by hand; the grids' columns are else fitted to their titles,
    // and to the rows of each run (SetUpListGrid).
    if (!m_config.layoutName.isEmpty())
        KeepHeaderLayout(grid(), m_config.layoutName);
    // Comes last, as a run reads the choices and fills a grid, both of which must exist by now.
    if (m_config.runAtOpen)
        run();
}

// The members, and with them the reports, are destroyed before the base class deletes the child
// widgets. The grids outlive the lists they show, so they must let go of their models here.
TReportWindow::~TReportWindow()
{
    for (const std::unique_ptr<Mode>& m : m_modes)
        ReleaseGridModel(m->grid);
}

void TReportWindow::buildToolbar(QVBoxLayout* layout)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbReport"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The actions belong to the window, and the name is copied into the object name, so a
    // temporary string may be passed for it.
    auto add = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon, void (TReportWindow::*slot)()) {
        auto* a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The Latin-1 bytes live until the end of this statement, long enough for add to copy them.
    QAction* runAction = add(m_config.runAction.toLatin1().constData(), m_config.runCaption,
                             QStyle::SP_MediaPlay, &TReportWindow::run);
    runAction->setShortcut(Qt::Key_F5);
    bar->addAction(runAction);
    QAction* print = add("aPrintReport", QStringLiteral("Εκτύπωση"), QStyle::SP_FileDialogDetailedView,
                         &TReportWindow::printReport);
    QAction* pdf = add("aPrintToPdf", QStringLiteral("Εκτύπωση σε Pdf"), QStyle::SP_DriveFDIcon, &TReportWindow::printToPdf);
    auto* printButton = new QToolButton(bar);
    printButton->setObjectName(QStringLiteral("tbPrint"));
    printButton->setDefaultAction(print);
    printButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click on the button prints; its arrow opens the menu with the PDF action.
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(printButton);
    menu->addAction(pdf);
    printButton->setMenu(menu);
    // Otherwise the action would be known only to the button's menu; this also puts it among the
    // window's own actions.
    addAction(pdf);
    if (m_config.printable)
        bar->addWidget(printButton);
    else
        printButton->hide();
    // Disabling the actions closes the other ways to trigger them, beyond the button that is not
    // shown.
    print->setEnabled(m_config.printable);
    pdf->setEnabled(m_config.printable);
    QAction* excel = add(m_config.excelAction.toLatin1().constData(), m_config.excelCaption, QStyle::SP_DialogSaveButton,
                         &TReportWindow::exportToExcel);
    excel->setToolTip(QStringLiteral("Εξαγωγή λίστας πωλήσεων σε Excel"));
    bar->addAction(excel);
    if (m_config.textExport)
        bar->addAction(add("aExpToCsv", QStringLiteral("Εξαγωγή σε CSV"), QStyle::SP_FileIcon, &TReportWindow::exportToCsv));
    layout->addWidget(bar);
}

// Builds only the controls the settings ask for. Those left out stay null, and selection() and
// run() test for that before reading them. Each block takes the next grid row, so the rows close
// up when a choice is missing.
QWidget* TReportWindow::buildChoices()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlChoices"));
    auto* grid = new QGridLayout(panel);
    int row = 0;

    // A window by months has no other choices: it returns here, before dates, customer, material
    // and series are considered.
    if (m_config.dates == ReportWindowConfig::Dates::MonthsOfYear) {
        grid->addLayout(buildMonthsOfYear(panel), row++, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        return panel;
    }
    // The dates: the first choice (today) without its handler, the to-date empty.
    auto* dates = new QHBoxLayout;
    cbDateSelect = new QComboBox(panel);
    cbDateSelect->setObjectName(QStringLiteral("cbDateSelect"));
    cbDateSelect->addItems(m_config.dates == ReportWindowConfig::Dates::Sales ? SalesPeriodTexts() : LedgerPeriodTexts());
    lbDateFrom = label(QStringLiteral("από:"), panel, "lbDateFrom");
    lbDateTo = label(QStringLiteral("έως:"), panel, "lbDateTo");
    dpDateFrom = new TDateEdit(panel);
    dpDateFrom->setObjectName(QStringLiteral("dpDateFrom"));
    dpDateTo = new TDateEdit(panel);
    dpDateTo->setObjectName(QStringLiteral("dpDateTo"));
    dpDateFrom->setDay(Clock::current().now().date());
    // Locked until chooseDates meets a period whose dates may be edited.
    if (m_config.dates == ReportWindowConfig::Dates::Statement) {
        dpDateFrom->setReadOnly(true);
        dpDateTo->setReadOnly(true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cbDateSelect, lbDateFrom, dpDateFrom, lbDateTo, dpDateTo})
        dates->addWidget(w);
    dates->addStretch(1);
    grid->addWidget(label(QStringLiteral("Ημερομηνία:"), panel, "lbDateSel"), row, 0);
    grid->addLayout(dates, row++, 1);
    // Connected only now: filling the empty box has already moved its index to 0, and the handler
    // would have run before the date boxes existed.
    connect(cbDateSelect, &QComboBox::currentIndexChanged, this, &TReportWindow::chooseDates);

    if (m_config.customer != ReportWindowConfig::Customer::None) {
        auto* box = new QHBoxLayout;
        eSearchCustName = new QLineEdit(panel);
        eSearchCustName->setObjectName(QStringLiteral("eSearchCustName"));
        eSearchCustName->setMinimumWidth(320);
        auto* search = new QToolButton(panel);
        search->setObjectName(m_config.dates == ReportWindowConfig::Dates::Statement ? QStringLiteral("aSearchCust")
                                                                                     : QStringLiteral("aSearchCustm"));
        search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        connect(search, &QToolButton::clicked, this, &TReportWindow::searchCustomer);
        connect(eSearchCustName, &QLineEdit::returnPressed, this, &TReportWindow::searchCustomer);
        box->addWidget(eSearchCustName, 1);
        box->addWidget(search);
        if (m_config.customer == ReportWindowConfig::Customer::ClearButton) {
            auto* clear = new QToolButton(panel);
            clear->setObjectName(QStringLiteral("bbClearCustName"));
            clear->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
            connect(clear, &QToolButton::clicked, this, &TReportWindow::clearCustomer);
            box->addWidget(clear);
        } else {
            // Without a clear button, a mouse press in the box forgets the customer (eventFilter).
            eSearchCustName->installEventFilter(this);
        }
        grid->addWidget(label(m_config.customerCaption, panel, "lbCustName"), row, 0);
        grid->addLayout(box, row++, 1);
    }

    if (m_config.material == ReportWindowConfig::Material::Search)
        buildMaterialSearch(panel, grid, row);
    else if (m_config.material != ReportWindowConfig::Material::None) {
        auto* box = new QHBoxLayout;
        cbMtrlType = new QComboBox(panel);
        cbMtrlType->setObjectName(QStringLiteral("cbMtrlType"));
        // The index is the value handed to MaterialChoices and to the selection: 0 all, 1 goods, 2
        // services, -1 while nothing is chosen. Reordering the texts changes what is queried.
        cbMtrlType->addItems({QStringLiteral("Όλα"), QStringLiteral("Εμπορεύματα"), QStringLiteral("Υπηρεσίες")});
        // Set before the handler is connected, so the material boxes stay empty until a type is
        // picked.
        cbMtrlType->setCurrentIndex(-1);
        connect(cbMtrlType, &QComboBox::currentIndexChanged, this, &TReportWindow::fillMaterials);
        cbSelMtrlFrom = new QComboBox(panel);
        cbSelMtrlFrom->setObjectName(QStringLiteral("cbSelMtrlFrom"));
        cbSelMtrlFrom->setMinimumWidth(220);
        box->addWidget(cbMtrlType);
        const bool range = m_config.material == ReportWindowConfig::Material::Range;
        box->addWidget(label(range ? QStringLiteral("Είδος, από:") : QStringLiteral("Είδος:"), panel, "lbMtrlFrom"));
        box->addWidget(cbSelMtrlFrom, 1);
        // With a single material this box is never made, and fillMaterials skips it as null.
        if (range) {
            cbSelMtrlTo = new QComboBox(panel);
            cbSelMtrlTo->setObjectName(QStringLiteral("cbSelMtrlTo"));
            cbSelMtrlTo->setMinimumWidth(220);
            box->addWidget(label(QStringLiteral("Έως:"), panel, "lbMtrlTo"));
            box->addWidget(cbSelMtrlTo, 1);
        }
        grid->addWidget(label(QStringLiteral("Τύπος:"), panel, "lbMtrlType"), row, 0);
        grid->addLayout(box, row++, 1);
    }

    if (m_config.seriesList) {
        clbSeriesId = new QListWidget(panel);
        clbSeriesId->setObjectName(QStringLiteral("clbSeriesId"));
        clbSeriesId->setMaximumHeight(90);
        for (const ReportChoice& c : SeriesChoices(m_db)) {
            auto* item = new QListWidgetItem(c.text, clbSeriesId);
            // selection() reads the id back from this role; the text is only for display.
            item->setData(Qt::UserRole, c.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        grid->addWidget(label(QStringLiteral("Σειρά:"), panel, "lbSeries"), row, 0, Qt::AlignTop);
        if (m_config.seriesSelectAll) {
            auto* line = new QHBoxLayout;
            auto* buttons = new QVBoxLayout;
            // The connected handler keeps its own copy of checked, since this helper's parameters
            // are gone by the time of a click.
            const auto button = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon, bool checked) {
                auto* b = new QToolButton(panel);
                b->setObjectName(QLatin1String(name));
                b->setIcon(style()->standardIcon(icon));
                b->setText(hint);
                b->setToolTip(hint);
                connect(b, &QToolButton::clicked, this, [this, checked] { checkAllSeries(checked); });
                buttons->addWidget(b);
            };
            button("imgSelectAll", QStringLiteral("Επιλογή όλων"), QStyle::SP_DialogApplyButton, true);
            button("imgUnselectAll", QStringLiteral("Κατάργηση επιλογής"), QStyle::SP_DialogResetButton, false);
            buttons->addStretch(1);
            line->addWidget(clbSeriesId, 1);
            line->addLayout(buttons);
            grid->addLayout(line, row++, 1);
        } else {
            grid->addWidget(clbSeriesId, row++, 1);
        }
    }

    if (m_config.groupedCheck) {
        chbGroupedSales = new QCheckBox(panel);
        chbGroupedSales->setObjectName(QStringLiteral("chbGroupedSales"));
        connect(chbGroupedSales, &QCheckBox::toggled, this, &TReportWindow::setGrouped);
        grid->addWidget(label(QStringLiteral("Συγκεντρωτικά:"), panel, "lbGrouped"), row, 0);
        grid->addWidget(chbGroupedSales, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    // Today: the one day, no to-date shown.
    lbDateFrom->hide();
    lbDateTo->hide();
    dpDateTo->hide();
    return panel;
}

QLayout* TReportWindow::buildMonthsOfYear(QWidget* panel)
{
    const QDate today = Clock::current().now().date();
    auto* line = new QHBoxLayout;
    // Takes the member pointer by reference, so that the box it creates is the one selection()
    // later reads.
    auto combo = [&](QComboBox*& box, const char* name, const QString& caption, const QString& hint) {
        box = new QComboBox(panel);
        box->setObjectName(QLatin1String(name));
        box->setToolTip(hint);
        line->addWidget(new QLabel(caption, panel));
        line->addWidget(box);
    };
    combo(cbYear, "cbYear", QStringLiteral("Έτος"), QStringLiteral("Επιλογή Έτους"));
    // A year outside the list can be typed, and so can text that is no number; selection() deals
    // with the latter.
    cbYear->setEditable(true);
    for (int year : ForecastYears(today.year()))
        cbYear->addItem(QString::number(year));
    cbYear->setCurrentIndex(0);
    combo(cbMonthFrom, "cbMonthFrom", QStringLiteral("Από Μήνα"), QStringLiteral("Από Μήνα"));
    combo(cbMonthTo, "cbMonthTo", QStringLiteral("'Εως Μήνα"), QStringLiteral("'Eως Μήνας "));
    for (QComboBox* months : {cbMonthFrom, cbMonthTo}) {
        for (int m = 1; m <= 12; ++m)
            months->addItem(QString::number(m));
        // Index 0 is month 1: in March the index is 2 and the box shows 3. Both boxes start there,
        // so the first period is the current month alone.
        months->setCurrentIndex(today.month() - 1);
    }
    line->addStretch(1);
    return line;
}

void TReportWindow::buildMaterialSearch(QWidget* panel, QGridLayout* grid, int& row)
{
    // Makes one line of box, search and clear button. The edit pointer is a reference to the
    // member, and Enter in the box does the same as its search button.
    auto box = [&](QLineEdit*& edit, const char* editName, const char* searchName, const char* clearName,
                   void (TReportWindow::*search)()) {
        auto* line = new QHBoxLayout;
        edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(editName));
        connect(edit, &QLineEdit::returnPressed, this, search);
        auto* find = new QToolButton(panel);
        find->setObjectName(QLatin1String(searchName));
        find->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        connect(find, &QToolButton::clicked, this, search);
        auto* clear = new QToolButton(panel);
        clear->setObjectName(QLatin1String(clearName));
        clear->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        // Both lines clear the same way, because code and description stand for one chosen
        // material.
        connect(clear, &QToolButton::clicked, this, &TReportWindow::clearMaterial);
        line->addWidget(edit, 1);
        line->addWidget(find);
        line->addWidget(clear);
        return line;
    };
    grid->addWidget(label(QStringLiteral("Κωδικός:"), panel, "lbMtrlCode"), row, 0);
    grid->addLayout(box(eSearchMtrlCode, "eSearchMtrlCode", "aSearchMtrlCode", "bbClearMtrlCode",
                        &TReportWindow::searchMaterialByCode),
                    row++, 1);
    grid->addWidget(label(QStringLiteral("Περιγραφή:"), panel, "lbMtrlDesc"), row, 0);
    grid->addLayout(box(eSearchMtrlDesc, "eSearchMtrlDesc", "aSearchMtrl", "bbClearMtrlDesc", &TReportWindow::searchMaterial),
                    row++, 1);
}

// Looks the material up and makes it the chosen one. An unknown code throws before anything is
// changed, so an earlier choice remains. Only the description box is filled; the code box keeps
// what was typed in it.
void TReportWindow::takeMaterial(const QString& codeOrBarcode)
{
    const std::optional<ReportMaterial> m = MaterialByCode(m_db, codeOrBarcode);
    if (!m)
        throw Error(MaterialNotFound);
    m_mtrlId = m->mtrlId;
    eSearchMtrlDesc->setText(m->text);
}

void TReportWindow::searchMaterialByCode()
{
    RunReportingErrors([&] { takeMaterial(eSearchMtrlCode->text().trimmed()); });
}

void TReportWindow::searchMaterial()
{
    // Three outcomes: a box that already shows a choice is emptied, a pick in the dialog is taken
    // over, and a dialog closed without one leaves no material chosen. "Bolt (A12)" has its
    // bracket at position 5 and counts as a choice; a bracket at position 0 does not.
    RunReportingErrors([&] {
        const QString text = eSearchMtrlDesc->text().trimmed();
        if (text.isEmpty())
            throw Error(MaterialMissing);
        // A chosen material shows as "description (code)": the button forgets it.
        if (eSearchMtrlDesc->text().indexOf(QLatin1Char('(')) > 0) {
            eSearchMtrlDesc->clear();
            m_mtrlId = 0;
            return;
        }
        TfrSearchInvMtrl dialog(m_db, {}, this);
        dialog.setSrchMtrlType(99);
        dialog.setSrchInactiveMtrl(true);
        dialog.setSrchMtrlName(text);
        // What the dialog returns goes through the same lookup as a typed code, so id and text
        // come from one place.
        if (dialog.run()) {
            takeMaterial(dialog.xSrchMtrlName());
            return;
        }
        // Closed without a choice: nothing stays chosen, and the description
        // waits to be typed again.
        eSearchMtrlDesc->clear();
        // The id is reset along with the text; if it stayed, the next run would still report on
        // the material no longer shown.
        m_mtrlId = 0;
        eSearchMtrlDesc->setFocus();
        // A report reads the sales of materials there are: none matched, so
        // it says so instead of offering to add one, which would have none.
        if (dialog.rowCount() == 0)
            throw Error(MaterialNotFound);
    });
}

void TReportWindow::checkAllSeries(bool checked)
{
    for (int i = 0; i < clbSeriesId->count(); ++i)
        clbSeriesId->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Forgets the material in both boxes and the id behind them.
void TReportWindow::clearMaterial()
{
    eSearchMtrlCode->clear();
    eSearchMtrlDesc->clear();
    m_mtrlId = 0;
    // Keeps the current mode but closes its result, so that in a window with two modes no rows of
    // the forgotten material stay on screen.
    setGrouped(m_current == 1);
}

// Creates the page, grid, footer and model of one report and connects them. Order matters: the
// filter header replaces the grid's own before the title clicks are connected to it, and the model
// exists before the columns are set up and marked as filterable.
void TReportWindow::addMode(ReportDefinition definition)
{
    auto m = std::make_unique<Mode>(m_db, std::move(definition));
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m->grid = new QTableView(page);
    // m_modes is still empty for the first report, as the new mode is added at the end.
    m->grid->setObjectName(m_modes.empty() ? QStringLiteral("gReport") : QStringLiteral("gReportGrouped"));
    if (m_config.columnFilters) {
        m->header = new TFilterHeader(m->grid);
        m->grid->setHorizontalHeader(m->header);
    }
    m->model = new MasterListModel(m->report.list(), m->grid);
    SetUpListGrid(m->grid, m->model, m_config.numberedRows);
    if (m->header) {
        for (int c = 0; c < m->model->columnCount(); ++c)
            m->header->setFilterable(c, true);
        // filterColumn works on the current mode. That is the mode of this header, since only the
        // current page can be clicked.
        connect(m->header, &TFilterHeader::filterButtonClicked, this,
                [this](int column) { RunReportingErrors([&] { filterColumn(column); }); });
    }
    m->footer = new TGridFooter(m->grid, page);
    m->footer->setObjectName(m->grid->objectName() + QStringLiteral("Footer"));
    layout->addWidget(m->grid, 1);
    layout->addWidget(m->footer);
    // Stays valid after the move into m_modes, as only the owning pointer moves and not the Mode.
    Mode* raw = m.get();
    if (m_config.titleSort)
        connect(m->grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [raw](int column) {
            if (!raw->report.isOpen())
                return;
            // Sorting opens the list anew, which can fail like a run; the model is reset around it
            // so that the grid reads its rows afresh.
            RunReportingErrors([&] {
                raw->model->setBoldColumn(column);
                raw->model->reset([&] {
                    raw->report.list().sortBy(raw->model->fieldOf(column));
                    raw->report.list().open();
                });
            });
        });
    // Pages and m_modes grow together, so m_current serves as the index of both.
    m_pages->addWidget(page);
    m_modes.push_back(std::move(m));
}

// Needs m_current to be the index of an existing mode; setGrouped changes it only when there are
// two or more.
TReportWindow::Mode& TReportWindow::mode() { return *m_modes[size_t(m_current)]; }
const TReportWindow::Mode& TReportWindow::mode() const { return *m_modes[size_t(m_current)]; }
TReport& TReportWindow::report() { return mode().report; }
QTableView* TReportWindow::grid() const { return mode().grid; }
// The footer's text under a field, with the case of the field's name ignored. Empty when no column
// shows that field.
QString TReportWindow::footerText(const QString& field) const
{
    for (int c = 0; c < mode().model->columnCount(); ++c)
        if (mode().model->fieldOf(c).compare(field, Qt::CaseInsensitive) == 0)
            return mode().footer->text(c);
    return {};
}

// Sets the caption and the kind of account for the statement; a kind other than 0 or 1 changes
// nothing. The kind reaches the query through selection(), so it must be set before the run it is
// meant for.
void TReportWindow::InitCustMoves(int kind)
{
    if (kind == 1)
        setWindowTitle(QStringLiteral("Καρτέλα Προμηθευτών"));
    else if (kind == 0)
        setWindowTitle(QStringLiteral("Καρτέλα Πελατών"));
    else
        return;
    m_kind = kind;
}

// Reads the choices at the moment of the call. A control the window does not have leaves its field
// at the default. Nothing is checked here: a missing customer, for instance, goes on as id 0 and
// is refused by the report's source.
ReportSelection TReportWindow::selection() const
{
    ReportSelection s;
    // Null in the window by months, which gives year and months instead. The to-date is read even
    // while it is hidden, so chooseDates has to keep it in step.
    if (dpDateFrom)
        s.dates = {dpDateFrom->day(), dpDateTo->day()};
    s.custId = m_custId;
    s.custText = eSearchCustName ? eSearchCustName->text() : QString();
    s.custVatNum = m_custVatNum;
    if (clbSeriesId)
        for (int i = 0; i < clbSeriesId->count(); ++i)
            if (clbSeriesId->item(i)->checkState() == Qt::Checked)
                s.seriesIds << clbSeriesId->item(i)->data(Qt::UserRole).toInt();
    if (eSearchMtrlDesc) {
        s.mtrlId = m_mtrlId;
        s.mtrlText = eSearchMtrlDesc->text();
    }
    if (cbMtrlType) {
        s.mtrlType = cbMtrlType->currentIndex();
        if (m_config.material == ReportWindowConfig::Material::Range) {
            // A range counts only with both ends chosen; with one alone neither is passed on. It
            // is given by the texts of its ends, while a single material goes by its id.
            if (cbSelMtrlFrom->currentIndex() >= 0 && cbSelMtrlTo->currentIndex() >= 0) {
                s.mtrlFrom = cbSelMtrlFrom->currentText();
                s.mtrlTo = cbSelMtrlTo->currentText();
            }
        } else if (cbSelMtrlFrom->currentIndex() >= 0) {
            s.mtrlId = cbSelMtrlFrom->currentData().toInt();
            s.mtrlText = cbSelMtrlFrom->currentText();
        }
    }
    s.kind = m_kind;
    if (cbYear) {
        // Typed text may be no number: "2024" gives 2024, "abc" gives -1, so that the failed
        // conversion's 0 is not taken for a year.
        bool number = false;
        s.year = cbYear->currentText().trimmed().toInt(&number);
        if (!number)
            s.year = -1;
        s.monthFrom = cbMonthFrom->currentText().toInt();
        s.monthTo = cbMonthTo->currentText().toInt();
    }
    s.grouped = m_current == 1;
    return s;
}

// Puts the days of the chosen period into the date boxes and shows or locks them as the period
// demands.
void TReportWindow::chooseDates()
{
    const int choice = cbDateSelect->currentIndex();
    const QDate today = Clock::current().now().date();
    const bool statement = m_config.dates == ReportWindowConfig::Dates::Statement;
    // The index is cast straight to LedgerPeriod, so the texts of LedgerPeriodTexts must keep the
    // order of that enumeration.
    const LedgerRange range = statement ? LedgerPeriodRange(LedgerPeriod(choice), today) : SalesPeriodRange(choice, today);
    dpDateFrom->setDay(range.from);
    dpDateTo->setDay(range.to);
    lbDateFrom->setVisible(range.datesShown);
    lbDateTo->setVisible(range.datesShown);
    dpDateTo->setVisible(range.datesShown);
    // Today and yesterday leave the sales pickers as they were.
    if (range.datesShown || statement) {
        dpDateFrom->setReadOnly(!range.datesEditable);
        dpDateTo->setReadOnly(!range.datesEditable);
    }
}

// Refills the material boxes after a change of type. What was chosen before is lost, as it may not
// be of the new type.
void TReportWindow::fillMaterials()
{
    for (QComboBox* box : {cbSelMtrlFrom, cbSelMtrlTo}) {
        if (!box)
            continue;
        box->clear();
        for (const ReportChoice& c : MaterialChoices(m_db, cbMtrlType->currentIndex()))
            box->addItem(c.text, c.id);
        // Adding the first entry selects it; this takes the selection back, so a material counts
        // only when the user picks it.
        box->setCurrentIndex(-1);
    }
}

// Lets the user pick the values one column may show, then opens the list again with the filters of
// all columns joined. A cancelled dialog leaves filters and rows as they are.
void TReportWindow::filterColumn(int column)
{
    Mode& m = mode();
    if (!m.header || !m.report.isOpen())
        return;
    MasterList& list = m.report.list();
    const QString field = m.model->fieldOf(column);
    const ListColumn& shown = m.model->columnAt(column);
    // The values the other columns' filters leave, under the texts the grid shows.
    const OfferedColumnValues offered(m_db, list.spec(), shown, ColumnValuesFilter(list.spec(), m.choices, field));
    // With no values set the column is unfiltered. That differs from an empty set, so the dialog
    // gets a set only when the column has an entry in choices.
    TColumnFilter current;
    if (m.choices.contains(field))
        current.values = offered.textsOf(m.choices.value(field));
    TColumnFilterDialog dialog(shown.title, offered.texts(), current, false, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const TColumnFilter given = dialog.value();
    // The dialog speaks in displayed texts, the condition in stored values, so the answer is
    // translated back before it is kept.
    if (given.values)
        m.choices.insert(field, offered.valuesOf(*given.values));
    else
        m.choices.remove(field);
    m.header->setFiltered(column, given.values.has_value());
    // A failure is kept until the model's reset has ended and the footer is redrawn, then thrown
    // on. Thrown straight through, it would leave the reset halfway and the grid with a model that
    // never finished changing.
    std::exception_ptr failure;
    m.model->reset([&] {
        try {
            list.setFilter(ColumnValuesFilter(list.spec(), m.choices));
            list.open();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    showFooter(m);
    if (failure)
        std::rethrow_exception(failure);
    // Opening the list again loses the earlier position, so the first row is selected.
    SelectListRow(m.grid, *m.model, list, 0);
}

// Filters live in three places: the kept choices, the list's condition and the marks in the
// titles. They are cleared together, so that no title shows a filter that is not applied. The list
// is not opened again here.
void TReportWindow::clearColumnFilters(Mode& m)
{
    m.choices.clear();
    m.report.list().setFilter({});
    if (m.header)
        for (int c = 0; c < m.model->columnCount(); ++c)
            m.header->setFiltered(c, false);
}

// Runs the current report with the choices as they stand. Marks and filters of the previous result
// go first, because they were chosen among its values and could hide rows of the new one.
void TReportWindow::run()
{
    Mode& m = mode();
    std::exception_ptr failure;
    m.model->setBoldColumn(-1);
    clearColumnFilters(m);
    m.model->reset([&] {
        try {
            m.report.run(selection());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Comes before the error is reported, so the sums of the previous result do not stand under a
    // failed run.
    showFooter(m);
    if (failure) {
        // The box of the party that was not chosen takes the cursor.
        const bool customerMissing = eSearchCustName && m_custId <= 0;
        const bool materialMissing = eSearchMtrlDesc && m_mtrlId <= 0;
        // Reported first and the focus set afterwards, so that the cursor ends up in the box to
        // fill in. With both missing the customer comes first; with neither, the focus is left
        // alone.
        RunReportingErrors([&] { std::rethrow_exception(failure); });
        if (customerMissing)
            eSearchCustName->setFocus();
        else if (materialMissing)
            eSearchMtrlDesc->setFocus();
        return;
    }
    SelectListRow(m.grid, *m.model, m.report.list(), 0);
    m.grid->setFocus();
}

// Writes each sum under the column it names, which need not be the one it adds up. In the
// statement, SumBalance adds the hidden TkngsBalance but shows under LnTotBalance: debits of 150
// and credits of 70 give 80 there.
void TReportWindow::showFooter(Mode& m)
{
    m.footer->clear();
    // The footer has been emptied by now, so a result without rows shows no zero sums.
    if (!m.report.hasRows())
        return;
    if (m_config.numberedRows)
        m.footer->setRowHeaderText(FooterCaption);
    for (int column = 0; column < m.model->columnCount(); ++column)
        for (const ReportSum& s : m.report.definition().sums)
            if (m.model->fieldOf(column).compare(s.shownUnder(), Qt::CaseInsensitive) == 0)
                m.footer->setText(column, ListDisplayText(m.model->columnAt(column), m.report.sum(s.name)) + s.unit);
}

// An empty result is refused while the pages are being prepared, before a printer is asked for.
void TReportWindow::printReport()
{
    RunReportingErrors([&] {
        ReportOutput::current().printChoosingPrinter(PrepareReportPrint(report()), report().definition().caption);
    });
}

void TReportWindow::printToPdf()
{
    RunReportingErrors([&] {
        // Prepared before the file is asked for, so nobody chooses a name for a report that cannot
        // be printed.
        const PreparedReport prepared = PrepareReportPrint(report());
        const QString pdf = QStringLiteral(".pdf");
        // After a first PDF its full path is proposed again, otherwise a name made from the
        // definition's pdfName.
        const QString proposed = m_lastPdf.isEmpty() ? ProposedFileName(report().definition().pdfName, pdf) : m_lastPdf;
        const QString path = chooseFile(QStringLiteral("Αποθήκευση αρχείου ως"), proposed, QStringLiteral("Αρχεία PDF (*.pdf)"), pdf);
        if (path.isEmpty())
            return;
        WriteReportPdf(prepared, path, ReportPdfInfo(report().definition()));
        // Remembered only once the file is written; a cancelled or failed attempt leaves the
        // earlier path.
        m_lastPdf = path;
    });
}

// The steps both exports share: refuse an empty result, ask for the path, then let write store the
// table. An empty path means the user cancelled, and nothing is written. The proposed name comes
// from pdfName here too, with the export's own extension.
void TReportWindow::exportRows(const QString& title, const QString& extension, const QString& filter,
                               const std::function<void(const ExportTable&, const QString&)>& write)
{
    RunReportingErrors([&] {
        if (!report().hasRows())
            throw Error(NothingToExport);
        const QString path = chooseFile(title, ProposedFileName(report().definition().pdfName, extension), filter, extension);
        if (!path.isEmpty())
            write(report().exportTable(), path);
    });
}

void TReportWindow::exportToExcel()
{
    exportRows(QStringLiteral("Επιλογή αρχείου"), QStringLiteral(".xlsx"), QStringLiteral("Excel files (*.xlsx)"),
               [](const ExportTable& table, const QString& path) { WriteXlsx(table, path); });
}

void TReportWindow::exportToCsv()
{
    // Capturing the window is fine, because write is called before exportRows returns.
    exportRows(QStringLiteral("Αποθήκευση αρχείου ως"), QStringLiteral(".csv"), QStringLiteral("CSV files (*.csv)"),
               [this](const ExportTable& table, const QString& path) { WriteCsv(table, path, m_config.csvForm); });
}

QString TReportWindow::chooseFile(const QString& title, const QString& proposed, const QString& filter,
                                  const QString& ending)
{
    // The default dialog takes the extension without its dot: ".pdf" becomes "pdf".
    const QString chosen = fileChooser() ? fileChooser()(this, title, proposed, filter)
                                         : AskSaveFileName(this, title, DocumentsFolder(), proposed, filter, ending.mid(1));
    return EndedSaveFileName(chosen, ending);
}

// Works like the search for a material: a box that shows a choice is emptied, otherwise the dialog
// opens with the typed text. Any outcome but Chosen forgets the customer and tells the user.
void TReportWindow::searchCustomer()
{
    RunReportingErrors([&] {
        const QString text = eSearchCustName->text().trimmed();
        if (text.isEmpty())
            throw Error(CustomerMissing);
        // A chosen customer shows as "name (address)": the button forgets it.
        if (eSearchCustName->text().indexOf(QLatin1Char('(')) > 0) {
            clearCustomer();
            return;
        }
        TfrSearchInvCust dialog(m_db, this);
        // The same text is tried as a name and as a VAT number, anywhere within either: 123
        // becomes *123*.
        const QString pattern = QStringLiteral("*") + text + QStringLiteral("*");
        dialog.setSrchCustName(pattern);
        dialog.setSrchCustVat(pattern);
        if (dialog.run() == TfrSearchInvCust::Chosen) {
            // Text, id and VAT number are taken together: the query goes by the id, while the
            // statement's heading prints the other two.
            FillBox(eSearchCustName, dialog.xSrchCreditCustName());
            m_custId = dialog.xSrchCustId();
            m_custVatNum = dialog.xSrchCustVat();
            return;
        }
        clearCustomer();
        UserPrompt::current().inform(CustomerNotFound);
    });
}

// Forgets text, id and VAT number at once, so none of them outlives the others.
void TReportWindow::clearCustomer()
{
    eSearchCustName->clear();
    m_custId = 0;
    m_custVatNum.clear();
    // Closes the shown result through setGrouped without changing the mode; windows without the
    // grouped check keep their rows until the next run.
    if (m_config.groupedCheck)
        setGrouped(m_current == 1);
}

// Switches between the detailed and the grouped report. Both results are closed and their filters
// cleared, even when the mode stays the same, so the page is empty until the next run.
// clearCustomer and clearMaterial rely on this.
void TReportWindow::setGrouped(bool grouped)
{
    if (m_modes.size() < 2)
        return;
    // Set before the loop, as mode() reads it to tell the current mode from the others.
    m_current = grouped ? 1 : 0;
    for (auto& other : m_modes)
        if (other.get() != &mode())
            other->model->reset([&] {
                other->report.close();
                clearColumnFilters(*other);
            });
    Mode& m = mode();
    m.model->reset([&] {
        m.report.close();
        clearColumnFilters(m);
    });
    // Only the footer about to be shown is cleared; the hidden one is cleared when its page's turn
    // comes.
    m.footer->clear();
    m_pages->setCurrentIndex(m_current);
}

// Installed only on the customer box of windows without a clear button. The press is passed on
// after the clearing, so it still puts the cursor in the box.
bool TReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eSearchCustName && event->type() == QEvent::MouseButtonPress)
        clearCustomer();
    return TChildBaseForm::eventFilter(watched, event);
}

void TReportWindow::closeEvent(QCloseEvent* event)
{
    // Saves the first grid only, the one whose layout the constructor restores under the same
    // name.
    if (!m_config.layoutName.isEmpty())
        SaveHeaderLayout(m_modes.front()->grid->horizontalHeader(), m_config.layoutName);
    for (auto& m : m_modes)
        m->report.close();
    TChildBaseForm::closeEvent(event);
}

} // namespace qv::reports
