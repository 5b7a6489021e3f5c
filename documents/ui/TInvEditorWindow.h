#pragma once

#include "documents/TDbDocumentLookups.h"
#include "documents/TDmNewInv.h"
#include "documents/editor/TNewInvFlow.h"
#include "documents/print/TPrintInvDM.h"
#include "documents/ui/EditorDialogs.h"
#include "documents/ui/EditorWidgets.h"
#include "masterdata/Lookups.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace qv {

class Database;
class ProviderHandOff;
class TDateEdit;
class TDmMain;
class TInvLinesModel;
class TRegisterClients;

// What an editor needs of the program: the company database, the shared data
// module, the providers' hand-off (none in a build without providers), the
// subsystems the flow may call on, the material window for the material
// search (none in a build without it) and the digital client register's
// clients of the run (none: the register tab stays closed).
struct TNewInvContext {
    Database& db;
    TDmMain& dm;
    ProviderHandOff* provider = nullptr;
    TNewInvFlowServices services;
    MaterialWindowOpener openMaterial;
    TRegisterClients* registerClients = nullptr;
    // The lookups the program's editors share (none: the editor reads its own).
    std::shared_ptr<TDbDocumentLookups> lookups;
};

// How an editor is opened: the command, the document (-1 for a new one), the
// target series of a transformation and the source of an accommodation-fee
// document (-1 when none).
struct TNewInvRequest {
    tInvCmd cmd = tInvCmd::cmnewInvo;
    int invId = -1;
    int trfSeries = -1;
    int fromInv = -1;
};

// What every document editor window is made of, whatever its edition: the
// document's lookups, its print module and the editor's road (the flow), the
// tool bar's commands, the series box that gives way to the document's code,
// the lines grid with its search, delete and description commands, the
// charge dialog, Enter moving between fields and the closing question. A
// window adds its own controls, each showing the document (load()) and
// handing every change to the document's rules (run()).
class TInvEditorWindow : public QDialog, public TNewInvFlowView {
    Q_OBJECT
public:
    ~TInvEditorWindow() override;

    TNewInvFlow& flow() { return *m_flow; }

    // A document saved without being issued (the print question answered
    // "Όχι"): it has no number yet and was not transmitted.
    static inline const QString SavedNotIssued =
        QStringLiteral("Αποθηκευμένο, μη εκδοθέν: χωρίς αριθμό, δεν έχει διαβιβαστεί");
    static inline const QString SavedNotIssuedHint = QStringLiteral(
        "Το παραστατικό αποθηκεύτηκε χωρίς αριθμό: δεν έχει εκδοθεί ούτε διαβιβαστεί.\n"
        "Εκδίδεται με την «Εκτύπωση» ή την «Αποθήκευση σε PDF».");

    void aPostNewInv();
    void aCancel();
    void aPrintInvoice();
    void aPrintPreview();
    void aPrintToPdf();
    void aSendEmail();
    void aQueueEmail();
    // The material search for the current line, with the text of its description.
    void aGetMtrl();
    void aDelInvLine();
    void aShowEditMtrlDesc();
    void aInvExpences();

    QComboBox* seriesBox() const { return m_series; }
    QLineEdit* codeEdit() const { return m_code; }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* exemptionBox() const { return m_exemption; }
    TDateEdit* dateEdit() const { return m_date; }
    QLabel* printedLabel() const { return m_printed; }
    // Shown while the stored document has no number: saved, not issued.
    QLabel* notIssuedLabel() const { return m_notIssued; }
    QTableView* linesGrid() const { return m_lines; }
    QComboBox* paymentBox() const { return m_payment; }
    QLineEdit* totalBox() const { return m_total; }
    QPushButton* taxButton() const { return m_taxButton; }
    TInvLinesModel* linesModel() const { return m_linesModel; }
    QAction* postAction() const { return m_actions.post; }
    QAction* cancelAction() const { return m_actions.cancel; }
    QAction* deleteAction() const { return m_actions.remove; }
    QAction* printAction() const { return m_actions.print; }
    QAction* pdfAction() const { return m_actions.pdf; }
    QAction* previewAction() const { return m_actions.preview; }
    QAction* emailAction() const { return m_actions.email; }
    QAction* emailQueueAction() const { return m_actions.emailQueue; }

protected:
    explicit TInvEditorWindow(TNewInvContext context, QWidget* parent);

    // The window's document module (a member of the window, made after this base).
    virtual TDmNewInv& document() = 0;
    // Every control from the document.
    virtual void load() = 0;
    // The totals boxes (also on every totals message of the document).
    virtual void loadTotals() = 0;

    // Starts the document's road with the edition's rules, once the window's
    // document module is made.
    void startFlow(TDmNewInv& data, TEditorRules rules);
    // The tool bar over the layout, its commands bound to the window's, and
    // under it whether a stored document is saved without being issued.
    void buildToolBar(QLayout* layout);
    // The rows of labelled controls over the tabs, which both editors start
    // alike and finish with their own controls.
    struct THeaderStrip {
        QWidget* widget = nullptr;
        QHBoxLayout* row = nullptr; // the row being filled
        // The control after its label (the label's buddy); the label.
        QLabel* add(const QString& caption, QWidget* control) const;
        // Ends the row being filled (what it holds stands to its left) and
        // goes on in a new one under it.
        void newRow();
    };
    // The strip with the series box and, in its place once the document is
    // saved, the code box; a series chosen goes to the document, then
    // afterSeries runs.
    THeaderStrip startHeaderStrip(std::function<void()> afterSeries = {});
    // The series the box offers: those the condition on SERIES finds, by code.
    void fillSeries(const QString& condition);
    // The date box: a day chosen becomes the document's date, its time kept;
    // onDay adds the edition's own consequences to the same change.
    void addDateBox(const THeaderStrip& strip, const QString& caption,
                    std::function<void(const QDate&)> onDay = {});
    // The document's myDATA type: chosen by the user, or only shown.
    void addTypeBox(const THeaderStrip& strip, const QString& caption, bool chosen);
    // The VAT exemption category of the whole document.
    void addExemptionBox(const THeaderStrip& strip, const QString& caption);
    // "Εκτυπωμένο:" and "Ακυρωμένο:" of the document.
    void addDocumentMarks(const THeaderStrip& strip);
    // The lines grid, its delegate and its context commands.
    QTableView* buildLinesGrid(QWidget* parent);
    // A header text in a box of its own, or in a new row of the form.
    void headerText(QLineEdit* edit, QString TInvHeader::*member);
    QLineEdit* textField(QFormLayout* form, const QString& label, QString TInvHeader::*member, int maxLength = 0);
    // The counterparty's way of payment and VAT status, each a row of the form
    // under its caption; a change of the VAT status runs afterVatStatus in its run.
    void addPaymentAndVatStatus(QFormLayout* form, QWidget* parent, const QString& paymentCaption,
                                const QString& vatStatusCaption, std::function<void()> afterVatStatus = {});
    // Opens a stored document as the command asks (to edit, copy or cancel it);
    // false for the other commands, which each editor opens its own way.
    bool openStored(tInvCmd cmd, int invId);
    // A drop-down of a header code from its lookup (a closed header closes it).
    QComboBox* headerLookup(QWidget* parent, const QList<LookupItem>& items, std::optional<int> TInvHeader::*member);
    // The tab of the related documents (under the caption given) and the remarks.
    QWidget* buildRemarksTab(const QString& relatedCaption);
    // The stored VAT analysis of the document.
    QTableWidget* buildVatAnalysis();
    void loadVatAnalysis();
    // The header controls and the lines from the document; the first part of load().
    void loadControls();

    // Runs a command or a field's change: a refusal shows in the error box;
    // the window shows the document again in every case.
    void run(const std::function<void()>& work);
    void postCurrentLine();
    // Ends the typing in a cell of the lines grid, keeping what was typed.
    void commitLineEditor();
    // Enables the commands and the controls of the header and the lines as
    // the document allows.
    void applyPermissions();

    // TNewInvFlowView
    void showDocumentCode(const QString& code) override;
    void showPrinted(bool printed) override;
    void documentRefreshed() override { load(); }
    // Deleted elsewhere: the window closes, with nothing left to save.
    void documentGone() override;
    void showIssueState();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

    TNewInvContext m_context;
    std::shared_ptr<TDbDocumentLookups> m_heldLookups;
    TDbDocumentLookups& m_lookups;
    TPrintInvDM m_printModule;
    std::unique_ptr<TNewInvFlow> m_flow;
    bool m_loading = false;
    bool m_closing = false;
    bool m_closed = false;
    QList<std::function<void()>> m_loaders;
    QList<QWidget*> m_headerControls; // closed on a read-only document

    editorui::TEditorActions m_actions;
    QComboBox* m_series = nullptr;
    QLabel* m_seriesLabel = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    TDateEdit* m_date = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_exemption = nullptr;
    QLabel* m_printed = nullptr;
    QLabel* m_cancelled = nullptr;
    QLabel* m_notIssued = nullptr;
    QTableView* m_lines = nullptr;
    TInvLinesModel* m_linesModel = nullptr;
    QAction* m_delLine = nullptr;
    QAction* m_editDesc = nullptr;
    QTableWidget* m_vatAnal = nullptr;
    QComboBox* m_payment = nullptr;
    QComboBox* m_lowVat = nullptr;
    // The totals panel's charges and total.
    QLineEdit* m_expences = nullptr;
    QLineEdit* m_total = nullptr;
    QPushButton* m_taxButton = nullptr;
    QPushButton* m_expButton = nullptr;
};

} // namespace qv
