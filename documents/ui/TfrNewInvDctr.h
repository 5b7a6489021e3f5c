#pragma once

#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInvDctr.h"
#include "documents/editor/TNewInvFlow.h"
#include "documents/print/TPrintInvDM.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TfrNewInv.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace qv {

class TInvLinesModel;

// The doctors' edition of the document editor: a receipt for services to a
// patient is entered, saved, issued, transmitted and printed here. It works
// on the doctors' document (TDmNewInvDctr) through the editor's flow under
// the doctors' rules; what it shows is smaller than the general editor: the
// patient by name with the contact details, the description, quantity, price,
// discount and value of each line, the total, the withholding and the
// expenses. Opened for new, edit, copy and cancel.
class TfrNewInvDctr : public QDialog, public TNewInvFlowView {
    Q_OBJECT
public:
    TfrNewInvDctr(TNewInvContext context, TNewInvRequest request, QWidget* parent = nullptr);
    ~TfrNewInvDctr() override;

    TDmNewInvDctr& Data() { return m_data; }
    // False when the receipt could not be opened (the refusal was shown): the
    // window is not to be shown.
    bool opened() const { return !m_closed; }

    void aPostNewInv();
    void aCancel();
    void aPrintInvoice();
    void aPrintPreview();
    void aPrintToPdf();
    void aSendEmail();
    // The patient search by the name typed.
    void aGetCustName();
    // The service search for the current line, by the text of its description.
    void aGetMtrl();
    void aDelInvLine();
    void aShowEditMtrlDesc();
    void aInvTax();
    void aInvExpences();

    // Controls the tests drive.
    QComboBox* seriesBox() const { return m_series; }
    QLineEdit* codeEdit() const { return m_code; }
    QDateEdit* dateEdit() const { return m_date; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* addressBox() const { return m_address; }
    QLineEdit* phoneBox() const { return m_phone; }
    QComboBox* paymentBox() const { return m_payment; }
    QTableView* linesGrid() const { return m_lines; }
    TInvLinesModel* linesModel() const { return m_linesModel; }
    QLineEdit* totalBox() const { return m_total; }
    QLineEdit* taxBox() const { return m_tax; }
    QLabel* printedLabel() const { return m_printed; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* markBox() const { return m_myData->markBox(); }
    QAction* postAction() const { return m_actions.post; }
    QPushButton* taxButton() const { return m_taxButton; }

    static inline const QString NewCaption = TfrNewInv::NewCaption;
    static inline const QString NoName = TfrNewInv::NoCustName;
    static inline const QString SearchHint = QStringLiteral("Πιέστε ( * ) για να κάνετε αναζήτηση");

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // TNewInvFlowView
    void showDocumentCode(const QString& code) override;
    void showVatAnalysis() override {}
    void setCaption(const QString& caption) override;
    void showPrinted(bool printed) override;
    void documentRefreshed() override;

    QWidget* buildHeader();
    QWidget* buildGeneralTab();
    QWidget* buildOtherTab();
    QWidget* buildLines();
    QWidget* buildTotals();
    void open(const TNewInvRequest& request);
    void run(const std::function<void()>& work);
    void load();
    void loadTotals();
    void updateState();
    void showPatient(const TCustomerFields& patient);
    void focusLine(TLineFocus focus);
    void postCurrentLine();
    void commitLineEditor();
    void vatAnalysisVisible(bool on);

    TNewInvContext m_context;
    TDbDocumentLookups m_lookups;
    TDmNewInvDctr m_data;
    TPrintInvDM m_printModule;
    std::unique_ptr<TNewInvFlow> m_flow;
    bool m_loading = false;
    bool m_closing = false;
    bool m_closed = false;
    QList<std::function<void()>> m_loaders;
    QList<QWidget*> m_headerControls; // closed on an issued receipt or a cancellation

    editorui::TEditorActions m_actions;
    QComboBox* m_series = nullptr;
    QLabel* m_seriesLabel = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_exemption = nullptr;
    QLabel* m_printed = nullptr;
    QLabel* m_cancelled = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_mobile = nullptr;
    QComboBox* m_payment = nullptr;
    QComboBox* m_lowVat = nullptr;
    QTableWidget* m_vatAnal = nullptr;
    editorui::TMyDataTab* m_myData = nullptr;
    QTableView* m_lines = nullptr;
    TInvLinesModel* m_linesModel = nullptr;
    QAction* m_delLine = nullptr;
    QAction* m_editDesc = nullptr;
    QLineEdit* m_tax = nullptr;
    QLineEdit* m_expences = nullptr;
    QLineEdit* m_total = nullptr;
    QPushButton* m_taxButton = nullptr;
    QPushButton* m_expButton = nullptr;
};

} // namespace qv
