#pragma once

#include "masterdata/ui/TMasterListWindow.h"
#include "purchases/ReceivedScreens.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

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

// "Τιμολόγιο My Data  [Mark: n]": everything the download kept of a document.
class TFrmMdataDetail : public QDialog {
    Q_OBJECT
public:
    TFrmMdataDetail(Database& db, QWidget* parent = nullptr);
    void SetInvoiceMark(qint64 mark);
    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* linesGrid() const { return m_lines; }
    QTableWidget* detailGrid(int i) const { return m_details[i]; }
    QLabel* linesTotal() const { return m_linesTotal; }
    // The read-only field of the header tab with this caption.
    QLineEdit* headerField(const QString& caption) const;

private:
    Database& m_db;
    QTabWidget* m_tabs;
    QTableWidget* m_lines;
    QLabel* m_linesTotal;
    QList<QTableWidget*> m_details;
    QList<std::pair<QString, QLineEdit*>> m_header; // column, field
};

// "Παραστατικά αγορών  My Data": the purchases, their filter and sums, the
// detail window of a row, and the interactive download.
class TFrmMRequest : public TMasterListWindow {
    Q_OBJECT
public:
    TFrmMRequest(Database& db, QWidget* parent = nullptr);
    ~TFrmMRequest() override;
    QLabel* totalsLabel() const { return m_totals; }
    QAction* downloadAction() const { return m_download; }
    const TPurchasesFilter& currentFilter() const { return m_filter; }

    void searchRecords() override; // "Φίλτρο"
    void setFilter(const TPurchasesFilter& filter);
    void aGetRequestDocs();        // "Εισ/γή Mydata"

    using FilterRunner = std::function<bool(TfrPurchasesFilter&)>;
    static void setFilterRunner(FilterRunner runner);

    static inline const QString NoRowChosen = QStringLiteral("Δεν υπάρχει επιλεγμένο τιμολόγιο.");
    static inline const QString SuppliersNotCreated = QStringLiteral("Δεν ήταν δυνατή η δημιουργία των προμηθευτών.\r\n%1");
    static inline const QString NoDocuments = QStringLiteral("Το myDATA δεν επέστρεψε νέα παραστατικά.");
    static inline const QString Downloaded = QStringLiteral("Καταχωρήθηκαν νέες αγορές: %1");
    static inline const QString LeftOutText =
        QStringLiteral("Τα παρακάτω παραστατικά δεν καταχωρήθηκαν, γιατί ο προμηθευτής τους δεν βρέθηκε:\r\n%1");

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    void showTotals();

    Database& m_db;
    TPurchasesFilter m_filter;
    QLabel* m_totals;
    QAction* m_download;
};

} // namespace qv::purchases
