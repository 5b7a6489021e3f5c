/*
 * Ties each report window's class name to its settings and its report definitions, and registers
 * the windows with the main window's registry. Kinds is the one table behind this:
 * ReportWindowClasses lists its names and CreateReportWindow looks a name up in it, so an entry
 * added there is registered and can be opened without further changes. The TfrExpToEsEX dialog is
 * registered apart, as it is no TReportWindow.
 */
#include "reports/ui/ReportWindowsModule.h"

#include "reports/ForecastReport.h"
#include "reports/ItemMovesReport.h"
#include "reports/ItemSalesReports.h"
#include "reports/PartyAnalysisReports.h"
#include "reports/SalesReports.h"
#include "reports/StatementReport.h"
#include "reports/ui/TReportWindow.h"
#include "reports/ui/TfrExpToEsEX.h"
#include "shell/app/TDmMain.h"
#include "shell/ui/WindowRegistry.h"

namespace qv::reports {

namespace {

using Config = ReportWindowConfig;

// The definitions stand behind a function, so listing the names or searching the table builds none
// of them; only the window being opened calls it.
struct ReportWindowKind {
    Config config;
    std::function<QList<ReportDefinition>()> reports;
};

QList<ReportWindowKind> Kinds()
{
    // Each block below starts from a fresh Config, so a setting left out keeps its default and
    // nothing carries over from the window before.
    QList<ReportWindowKind> kinds;
    {
        Config c;
        c.className = QStringLiteral("TfrSalesCustm");
        c.customer = Config::Customer::ClickClears;
        c.seriesList = true;
        // The name under which the first grid's column layout is saved on closing and restored on
        // opening.
        c.layoutName = QStringLiteral("cdsCustmSales_gSalesCustm");
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{SalesPerCustomer()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrSalesCustVatAnal");
        c.customer = Config::Customer::ClickClears;
        c.seriesList = true;
        c.layoutName = QStringLiteral("cdsCustmSales_gSalesCustVatAnal");
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{SalesPerCustomerVatAnalysis()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrSalesMtrl");
        c.material = Config::Material::Range;
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{SalesPerItem()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrSalesMtrlan");
        c.material = Config::Material::Range;
        c.seriesList = true;
        c.seriesSelectAll = true;
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{ItemSalesAnalysis()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrMtrlMoves");
        c.material = Config::Material::Single;
        c.runAction = QStringLiteral("aGetMoves");
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{ItemMovements()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrSalesMtrlPerCustm");
        c.customer = Config::Customer::ClearButton;
        c.seriesList = true;
        c.groupedCheck = true;
        c.numberedRows = true;
        c.columnFilters = true;
        c.csvForm = CsvForm::GreekAnsi();
        // The order counts: the first definition is shown with the grouped check off, the second
        // with it on (TReportWindow::setGrouped).
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{ItemsPerCustomer(false), ItemsPerCustomer(true)}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrSalesCustmPerMtrl");
        c.material = Config::Material::Search;
        c.seriesList = true;
        c.groupedCheck = true;
        c.numberedRows = true;
        c.columnFilters = true;
        c.csvForm = CsvForm::GreekAnsi();
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{CustomersPerItem(false), CustomersPerItem(true)}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TfrCustmMoves");
        c.dates = Config::Dates::Statement;
        c.customer = Config::Customer::ClearButton;
        c.customerCaption = QStringLiteral("Συναλλασόμενος (Επωνυμία ή ΑΦΜ):");
        // The running balance is summed in ledger order and would make no sense under another
        // sort.
        c.titleSort = false;
        c.runAction = QStringLiteral("aGetMoves");
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{AccountStatement()}; }};
    }
    {
        Config c;
        c.className = QStringLiteral("TFrmForCastSP");
        c.dates = Config::Dates::MonthsOfYear;
        c.runAction = QStringLiteral("aShowDataforCast");
        c.runCaption = QStringLiteral("Πρόβλεψη");
        c.excelAction = QStringLiteral("aExportExcel");
        c.excelCaption = QStringLiteral("Έξαγωγή Excel");
        // Keeps the print button off the toolbar and disables both print actions.
        c.printable = false;
        c.textExport = false;
        // The constructor runs the report at once, for the current month of the current year,
        // which the boxes show at first.
        c.runAtOpen = true;
        kinds << ReportWindowKind{c, [] { return QList<ReportDefinition>{SalesPurchasesForecast()}; }};
    }
    return kinds;
}

} // namespace

QStringList ReportWindowClasses()
{
    QStringList names;
    for (const ReportWindowKind& k : Kinds())
        names << k.config.className;
    return names;
}

// The name must match exactly, upper and lower case included.
TReportWindow* CreateReportWindow(Database& db, const QString& className, const QVariant& argument)
{
    for (const ReportWindowKind& k : Kinds()) {
        if (k.config.className != className)
            continue;
        auto* window = new TReportWindow(db, k.config, k.reports());
        // Without an argument the window keeps its own caption and kind. With one, 0 or 1 sets
        // them; a value that is no number converts to 0.
        if (argument.isValid())
            window->InitCustMoves(argument.toInt());
        return window;
    }
    return nullptr;
}

void ReportWindowsModule::registerWindows(WindowRegistry& registry, SharedModules& shared)
{
    // The factory keeps its own copy of the name, because the loop's variable is gone when a
    // window is opened. The shared modules are held by reference and must outlive the registry's
    // use of it.
    for (const QString& name : ReportWindowClasses())
        registry.registerWorkWindow(name, [&shared, name](const WorkWindowRequest& request) -> TChildBaseForm* {
            return CreateReportWindow(shared.database(), name, request.argument);
        });
    registry.registerDialog(QStringLiteral("TfrExpToEsEX"), [&shared](QWidget* parent) {
        // The account codes are read at each opening, not at registration, so the dialog starts
        // from the workstation's values of that moment.
        TfrExpToEsEX dialog(shared.database(),
                            TAccountCodes::ofWorkstation(shared.database(), shared.dmMain().vClntSrv, shared.dmMain().vClntVlSer),
                            parent);
        dialog.exec();
    });
}

} // namespace qv::reports
