#pragma once

#include "masterdata/CustomerEdit.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "purchases/ReceivedScreens.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;

namespace qv {
class TColumnFilterProxy;
class TFilterHeader;
class TGridFooter;
}

namespace qv::purchases {

class TDMMydReq;

// "Φίλτρο" of the received documents: supplier, VAT number, MARK, series,
// number and type, each looked for anywhere in its column.
class TfrPurchasesFilter : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrPurchasesFilter(Database& db, const TPurchasesFilter& current, QWidget* parent = nullptr);
    TPurchasesFilter value() const;
    SqlFilter searchFilter() const override { return value().filter(m_db); }
    QLineEdit* field(int i) const { return m_fields[i]; }

private:
    Database& m_db;
    QLineEdit* m_fields[6];
};

// "Τιμολόγιο My Data  [Mark: n]": everything the download kept of a
// document. Its lines filter by column ("Φίλτρο" for the current column, or
// the mark in a title), sort by title, go to a workbook ("Έξαγωγή Excel") as
// shown, and keep their net and VAT sums under their columns.
class TFrmMdataDetail : public QDialog {
    Q_OBJECT
public:
    TFrmMdataDetail(Database& db, QWidget* parent = nullptr);
    void SetInvoiceMark(qint64 mark);
    QTabWidget* tabs() const { return m_tabs; }
    QTableView* linesGrid() const { return m_lines; }
    TColumnFilterProxy* shownLines() const { return m_shown; }
    TGridFooter* linesFooter() const { return m_footer; }
    QAction* filterAction() const { return m_filterAction; }
    QAction* excelAction() const { return m_excelAction; }
    QTableWidget* detailGrid(int i) const { return m_details[i]; }
    // The read-only field of the header tab with this caption.
    QLineEdit* headerField(const QString& caption) const;

    // "Φίλτρο": the filter of a column of the lines (of the current cell's column).
    void filterColumn(int column);
    void aFilterDialog();
    // "Έξαγωγή Excel": the shown lines to a workbook the user chooses.
    void aExcelExport();

    static inline const QString NothingToExport = QStringLiteral("Δεν βρέθηκαν εγγραφές για εξαγωγή!");

private:
    void showLineSums();

    Database& m_db;
    qint64 m_mark = 0;
    QTabWidget* m_tabs;
    QStandardItemModel* m_linesModel;
    TColumnFilterProxy* m_shown;
    QTableView* m_lines;
    TFilterHeader* m_linesHeader;
    TGridFooter* m_footer;
    QAction* m_filterAction;
    QAction* m_excelAction;
    QList<QTableWidget*> m_details;
    QList<std::pair<QString, QLineEdit*>> m_header; // column, field
};

// "Παραστατικά αγορών  My Data": the purchases, their filter ("Φίλτρο", the
// values offered in the titles, the text of the supplier's name), the sums
// under their columns, the detail window of a row, and the interactive download.
class TFrmMRequest : public TMasterListWindow {
    Q_OBJECT
public:
    // New suppliers of the download are made with the customer settings.
    explicit TFrmMRequest(Database& db, TCustomerSettings customerSettings = {}, QWidget* parent = nullptr);
    ~TFrmMRequest() override;
    TGridFooter* footer() const { return m_footer; }
    QAction* downloadAction() const { return m_download; }
    const TPurchasesFilter& currentFilter() const { return m_filter; }
    // The line under the grid that says what the filter keeps, and its clearing.
    QLabel* filterPanel() const { return m_filterText; }
    QToolButton* clearFilterButton() const { return m_clearFilter; }

    void searchRecords() override; // "Φίλτρο"
    void setFilter(const TPurchasesFilter& filter);
    // The filter of a column given in its title: its values, and the name's text.
    void filterColumn(int column);
    void aGetRequestDocs();        // "Εισ/γή Mydata"

    static inline const QString SumsCaption = QStringLiteral("Σύνολα");
    static inline const QString ClearFilterCaption = QStringLiteral("Καθαρισμός φίλτρου");

    using FilterRunner = std::function<bool(TfrPurchasesFilter&)>;
    static void setFilterRunner(FilterRunner runner);

    static inline const QString NoRowChosen = QStringLiteral("Δεν υπάρχει επιλεγμένο τιμολόγιο.");
    static inline const QString SuppliersNotCreated = QStringLiteral("Δεν ήταν δυνατή η δημιουργία των προμηθευτών.\r\n%1");
    // A failure the steps did not report themselves (a database that refuses):
    // what was kept stays, the details are in the daily log.
    static inline const QString DownloadFailed =
        QStringLiteral("Η εισαγωγή των παραστατικών από το myDATA σταμάτησε λόγω σφάλματος· όσα καταχωρήθηκαν ως εκεί "
                       "έμειναν. Οι λεπτομέρειες είναι στο αρχείο καταγραφής.");
    static inline const QString NoDocuments = QStringLiteral("Το myDATA δεν επέστρεψε νέα παραστατικά.");
    static inline const QString Downloaded = QStringLiteral("Καταχωρήθηκαν νέες αγορές: %1");
    static inline const QString LeftOutText =
        QStringLiteral("Τα παρακάτω παραστατικά δεν καταχωρήθηκαν, γιατί ο προμηθευτής τους δεν βρέθηκε:\r\n%1");
    // Said under the count of new purchases when the download reversed some.
    static inline const QString ReversedText =
        QStringLiteral("Αντιλογίστηκαν αγορές που είχαν καταχωρηθεί, επειδή το myDATA τις αναφέρει ακυρωμένες: %1");
    static inline const QString ReversalsFailedText =
        QStringLiteral("Οι παρακάτω αγορές είναι ακυρωμένες στο myDATA, αλλά ο αντιλογισμός τους απέτυχε λόγω σφάλματος· "
                       "θα ξαναδοκιμαστεί στην επόμενη λήψη. Οι λεπτομέρειες είναι στο αρχείο καταγραφής.\r\n%1");

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;
    void onDataChanged(int messageId) override;

private:
    void showTotals();
    void showFilter();
    // What the download did, or why it stopped where it did.
    void tellOutcome(const TDMMydReq& dm);

    Database& m_db;
    TCustomerSettings m_customerSettings;
    TPurchasesFilter m_filter;
    TGridFooter* m_footer;
    QWidget* m_filterPanel;
    QLabel* m_filterText;
    QToolButton* m_clearFilter;
    QAction* m_download;
};

} // namespace qv::purchases
