#pragma once

#include "clientregister/VehiclesList.h"
#include "shell/ui/TChildBaseForm.h"

#include <QDialog>
#include <QTimer>

class QAction;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace qv {

class TVehicleDataForm;

// Issues a new document to settle an entry (the document editor) and answers
// its MARK; nothing when none was issued with one.
using TNewSettlingDocument = std::function<std::optional<QString>(QWidget* parent)>;

// "Συσχέτιση παραστατικού": the document that settles an entry, by the MARK
// of a document sent to myDATA or by a fiscal cash register receipt, sent to
// the register. Confirmed empty (an exit that allows it) it sends nothing.
class TInvoiceDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TInvoiceDataForm(TAllVehiclesDM& data, QWidget* parent = nullptr);

    void setVehicle(quint64 vehicleId, const QString& plate);
    quint64 VehicleID() const { return m_vehicleId; }
    // The dialog may be confirmed empty (reset when it hides).
    void setAllowEmptyStrings(bool allow) { m_allowEmptyStrings = allow; }
    // The entry's document kind: 0 none needed, 1 and 2 a MARK, 3 a fiscal receipt.
    void setInvoiceKindId(int kind) { m_invoiceKindId = kind; }
    // The information text of an exit.
    void setExitText();
    // Offers "Νέο παραστατικό..." beside the MARK.
    void setNewDocument(TNewSettlingDocument newDocument);
    void NewDocumentClick();
    QPushButton* newDocumentButton() const { return m_newDocument; }

    TSettlingDocument document() const;
    void OkClick();

    QFrame* documentBar() const { return m_bar; }
    QPushButton* toggleButton() const { return m_toggle; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* serialEdit() const { return m_serial; }
    QLineEdit* receiptNumberEdit() const { return m_receiptNumber; }
    QDateTimeEdit* issuedEdit() const { return m_issued; }
    QLineEdit* markEdit() const { return m_mark; }
    QLabel* informationLabel() const { return m_information; }
    QPushButton* okButton() const { return m_ok; }

    static constexpr int FiscalTab = 0;
    static constexpr int MyDataTab = 1;
    static QString ExitText();
    static QString FreeServiceText();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyRule();

    TAllVehiclesDM& m_data;
    quint64 m_vehicleId = 0;
    QString m_plate;
    bool m_allowEmptyStrings = false;
    int m_invoiceKindId = 0;

    QFrame* m_bar;
    QPushButton* m_toggle;
    QTabWidget* m_tabs;
    QLineEdit* m_serial;
    QLineEdit* m_receiptNumber;
    QDateTimeEdit* m_issued;
    QLineEdit* m_mark;
    QPushButton* m_newDocument;
    TNewSettlingDocument m_issueDocument;
    QFrame* m_informationPanel;
    QLabel* m_information;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The work window of one service type of the digital client register: the
// branch's entries by state group and plate, a new entry, an entry's charge,
// the vehicle's exit (for car rental its entry) with the settling document,
// the document alone, and the cancellation. One per service type; closing it
// lets the next one start with a fresh client.
class TAllVehiclesForm : public TChildBaseForm {
    Q_OBJECT
public:
    TAllVehiclesForm(Database& db, TRegisterClients& clients, QWidget* parent = nullptr);
    ~TAllVehiclesForm() override;

    // The client of the service type (made on first use with the company's
    // access); the caption is the service's description.
    void SetCustomerData(int serviceType, const TRegisterAccount& account);
    // The company's branches ({"ID", "Name", "BranchCode"} each) for the client.
    void SetBranches(RegisterJson branches);
    int FormServiceType() const { return m_formServiceType; }
    // A new document of the editor may settle an entry (see TInvoiceDataForm).
    void setNewDocument(TNewSettlingDocument newDocument);

    // Reads the entries again with the search text and the state group.
    void Refresh();
    // The timer that refreshes shortly after the first show, and its handler.
    QTimer* showTimer() { return &m_showTimer; }
    void ShowTimerTimer();

    void NewEntryClick();
    void UpdateClick();
    void ExitClick();
    void DocumentClick();
    void CancelClick();

    TAllVehiclesDM* Data() const { return m_data.get(); }
    TVehicleDataForm* vehicleDataForm() const { return m_vehicleDataForm; }
    TInvoiceDataForm* invoiceDataForm() const { return m_invoiceDataForm; }
    QLineEdit* searchEdit() const { return m_search; }
    QPushButton* searchButton() const { return m_searchButton; }
    QRadioButton* groupButton(TSearchType group) const { return m_groups[int(group)]; }
    QLabel* countLabel() const { return m_count; }
    QTableWidget* grid() const { return m_grid; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* exitButton() const { return m_exit; }
    QPushButton* documentButton() const { return m_document; }
    QPushButton* cancelButton() const { return m_cancel; }
    QMenu* popupMenu() const { return m_menu; }
    // The pop-up items follow their buttons, as when the menu opens.
    void preparePopup();
    QAction* exitAction() const { return m_exitAction; }
    QAction* cancelByIdAction() const { return m_cancelByIdAction; }
    QAction* documentAction() const { return m_documentAction; }
    QAction* correlateAction() const { return m_correlateAction; }

    static inline const QString LayoutName = QStringLiteral("TAllVehiclesForm_lvVehicles");
    static inline const QString ExitCaption = QStringLiteral("Έξοδος οχήματος");
    static inline const QString RentalExitCaption = QStringLiteral("Είσοδος οχήματος");

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void showRows();
    void setButtons();
    int chosenRow() const;
    TSearchType group() const;
    void selectId(quint64 id);
    // Prepares the settling-document dialog for a row and shows it.
    bool runInvoiceDataForm(const TRegisterListRow& row, bool allowEmpty);

    Database& m_db;
    TRegisterClients& m_clients;
    TeCustomer* m_client = nullptr;
    std::unique_ptr<TAllVehiclesDM> m_data;
    int m_formServiceType = 0;
    bool m_shown = false;
    QTimer m_showTimer;

    QLineEdit* m_search;
    QPushButton* m_searchButton;
    QRadioButton* m_groups[3];
    QLabel* m_count;
    QTableWidget* m_grid;
    QPushButton* m_new;
    QPushButton* m_update;
    QPushButton* m_exit;
    QPushButton* m_document;
    QPushButton* m_cancel;
    QMenu* m_menu;
    QAction* m_exitAction;
    QAction* m_cancelAction;
    QAction* m_cancelByIdAction;
    QAction* m_documentAction;
    QAction* m_correlateAction;
    TVehicleDataForm* m_vehicleDataForm;
    TInvoiceDataForm* m_invoiceDataForm = nullptr;
};

} // namespace qv
