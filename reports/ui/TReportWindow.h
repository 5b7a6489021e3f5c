#pragma once

#include "masterdata/ColumnValueFilters.h"
#include "masterdata/ListExport.h"
#include "reports/Report.h"
#include "shell/ui/TChildBaseForm.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace qv {
class MasterListModel;
class TDateEdit;
class TGridFooter;
}

namespace qv::reports {

// What a report window offers around its report(s).
struct ReportWindowConfig {
    enum class Dates { Sales, Statement, MonthsOfYear }; // the choices of "Ημερομηνία:", or a year's months
    enum class Customer { None, ClickClears, ClearButton };
    enum class Material { None, Range, Single, Search };

    QString className;                  // "TfrSalesCustm"
    Dates dates = Dates::Sales;
    Customer customer = Customer::None;
    QString customerCaption = QStringLiteral("Επωνυμία ή ΑΦΜ:");
    bool seriesList = false;
    bool seriesSelectAll = false;       // "Επιλογή όλων" and "Κατάργηση επιλογής" beside the series
    Material material = Material::None;
    bool groupedCheck = false;          // "Συγκεντρωτικά:" switches between the two reports
    bool titleSort = true;              // a title click sorts the shown rows
    bool numberedRows = false;          // the rows numbered at the left
    bool columnFilters = false;         // the titles offer each column's values to filter the result by
    QString layoutName;                 // a grid layout kept between runs; empty: none
    QString runAction = QStringLiteral("aGetSales");
    QString runCaption = QStringLiteral("Εκτέλεση");
    QString excelAction = QStringLiteral("aExcelExp");
    QString excelCaption = QStringLiteral("Εξαγωγή σε Excel");
    bool printable = true;              // print and PDF offered
    bool textExport = true;             // the CSV export offered
    CsvForm csvForm = CsvForm::TabQuoted(); // how the CSV export is written
    bool runAtOpen = false;             // the first run as the window opens
};

// The report window: the choices above, the tool bar (run, print and PDF,
// the workbook and text exports), the result grid with its sums below, one
// grid per report when the window has a detailed and a grouped mode.
class TReportWindow : public TChildBaseForm {
    Q_OBJECT
public:
    // One definition, or the detailed and the grouped one.
    TReportWindow(Database& db, ReportWindowConfig config, QList<ReportDefinition> reports, QWidget* parent = nullptr);
    ~TReportWindow() override;

    static inline const QString CustomerMissing = QStringLiteral("Παρακαλώ συμπληρώστε την επωνυμία ή το ΑΦΜ του πελάτη.");
    static inline const QString CustomerNotFound = QStringLiteral("Ο πελάτης δεν βρέθηκε.");
    static inline const QString NothingToExport = QStringLiteral("Δεν βρέθηκαν εγγραφές για εξαγωγή!");

    // Tests: answers the save dialogs (title, proposed name, filter), empty for a cancel;
    // what it answers is ended as the dialog's answer is.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                                              const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    // The statement's kind (0 customers, 1 suppliers) and caption.
    void InitCustMoves(int kind);

    // The commands.
    void run();
    void printReport();
    void printToPdf();
    void exportToExcel();
    void exportToCsv();
    void searchCustomer();
    void clearCustomer();
    void setGrouped(bool grouped);
    void searchMaterialByCode();
    void searchMaterial();
    void clearMaterial();

    static inline const QString MaterialNotFound = QStringLiteral("Το είδος δεν υπάρχει.");
    static inline const QString MaterialMissing = QStringLiteral("Παρακαλώ συμπληρώστε την περιγραφή του είδους.");
    static inline const QString FooterCaption = QStringLiteral("Συν.");
    // The series list: every entry ticked, or none.
    void checkAllSeries(bool checked);
    // The filter in a column's title, as its mark asks for it (the shown grid's column).
    void filterColumn(int column);

    // What the user chose, as the next run reads it.
    ReportSelection selection() const;
    TReport& report();
    QTableView* grid() const;
    QString footerText(const QString& field) const;

    QComboBox* dateChoice() const { return cbDateSelect; }
    QComboBox* yearChoice() const { return cbYear; }
    QComboBox* monthFrom() const { return cbMonthFrom; }
    QComboBox* monthTo() const { return cbMonthTo; }
    TDateEdit* dateFrom() const { return dpDateFrom; }
    TDateEdit* dateTo() const { return dpDateTo; }
    QLineEdit* customerBox() const { return eSearchCustName; }
    QListWidget* seriesList() const { return clbSeriesId; }
    QComboBox* materialType() const { return cbMtrlType; }
    QComboBox* materialFrom() const { return cbSelMtrlFrom; }
    QComboBox* materialTo() const { return cbSelMtrlTo; }
    QCheckBox* groupedBox() const { return chbGroupedSales; }
    QLineEdit* materialCodeBox() const { return eSearchMtrlCode; }
    QLineEdit* materialBox() const { return eSearchMtrlDesc; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mode;

    QWidget* buildChoices();
    QLayout* buildMonthsOfYear(QWidget* panel);
    void buildMaterialSearch(QWidget* panel, QGridLayout* grid, int& row);
    void takeMaterial(const QString& codeOrBarcode);
    void buildToolbar(QVBoxLayout* layout);
    void addMode(ReportDefinition definition);
    Mode& mode();
    const Mode& mode() const;
    void showFooter(Mode& m);
    void chooseDates();
    void fillMaterials();
    // The save dialog's file, ending in the ending (".pdf") whatever was typed.
    QString chooseFile(const QString& title, const QString& proposed, const QString& filter, const QString& ending);
    // Every value lets through again (a new run, another mode).
    void clearColumnFilters(Mode& m);
    // The shown result to a file the user chooses; an empty result is refused.
    void exportRows(const QString& title, const QString& extension, const QString& filter,
                    const std::function<void(const ExportTable&, const QString&)>& write);

    Database& m_db;
    ReportWindowConfig m_config;
    std::vector<std::unique_ptr<Mode>> m_modes;
    int m_current = 0;
    int m_custId = 0;
    int m_kind = 0;
    QString m_custVatNum;
    QString m_lastPdf;

    QComboBox* cbDateSelect = nullptr;
    QComboBox* cbYear = nullptr;
    QComboBox* cbMonthFrom = nullptr;
    QComboBox* cbMonthTo = nullptr;
    QLabel* lbDateFrom = nullptr;
    QLabel* lbDateTo = nullptr;
    TDateEdit* dpDateFrom = nullptr;
    TDateEdit* dpDateTo = nullptr;
    QLineEdit* eSearchCustName = nullptr;
    QListWidget* clbSeriesId = nullptr;
    QComboBox* cbMtrlType = nullptr;
    QComboBox* cbSelMtrlFrom = nullptr;
    QComboBox* cbSelMtrlTo = nullptr;
    QCheckBox* chbGroupedSales = nullptr;
    QLineEdit* eSearchMtrlCode = nullptr;
    QLineEdit* eSearchMtrlDesc = nullptr;
    int m_mtrlId = 0;
    QStackedWidget* m_pages = nullptr;
};

} // namespace qv::reports
