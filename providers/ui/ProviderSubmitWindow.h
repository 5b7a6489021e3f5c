#pragma once

#include "shell/app/MyDataRec.h"
#include "shell/app/ProviderHandOff.h"

#include <QDialog>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QTableView;
class QToolBar;

namespace qv {

class Database;
class ProviderSubmitModel;
class TCheckComboBox;
class TDmMain;
class TPeriodPicker;
class TProviderModule;

// What differs between the batch windows of the e-invoicing providers.
struct TProviderSubmitForm {
    QString objectName; // "frParoxosSubmit"
    QString caption;
    QString info;       // the filter panel's first line
    QString namePart;   // "Paroxos": tbParoxos, plParoxosFilter, plParoxosGrid, dbgSendToParoxos
};

// The batch window of an e-invoicing provider: the user picks the issued
// documents of a period (and of some document types), sees their state,
// values and transmission messages, and sends their summaries, or their
// cancellations, through the company's provider in one go. It owns the
// provider's module, which lists the documents and talks to the provider. A
// provider's window gives its module, names and texts, and may refuse a run
// (checkBeforeRun).
//
// A search first stages the period's issued documents that were left without
// staging (StageUnstagedDocuments), so that they are listed.
//
// It cannot be opened while the company does not transmit through a provider.
class TfrProviderSubmitBase : public QDialog {
    Q_OBJECT
public:
    ~TfrProviderSubmitBase() override;

    TProviderModule& Data() const { return *m_data; }
    ProviderSubmitModel& gridModel() const { return *m_model; }
    bool isFiltered() const { return FIsFiltered; }
    bool filterPanelShown() const;
    bool resultPanelShown() const;

    // The handlers, callable as the buttons call them.
    void SearchDocuments();
    void tlbSearchClick();
    void tlbSendClick();
    void tlbCancelClick();
    void NoRecordToSubmit();
    void NoCancelToSubmit();

    // The ticked document types (their MyData_invoiceTypeID).
    QList<int> checkedInvoiceTypes() const;
    void setInvoiceTypeChecked(int invoiceTypeId, bool checked);

    static constexpr int ClientWidth = 1024;
    static constexpr int ClientHeight = 498;
    static inline const QString NotActivated = QStringLiteral(
        "Δεν έχετε ενεργοποιήσει την αποστολή\r\n\r\nπαραστατικών μέσω παρόχου ηλεκτ. τιμολόγησης!");
    static inline const QString NotActive = QStringLiteral("Ο επιλεγμένος πάροχος δεν είναι ενεργός!");
    static inline const QString& NoRecordsText = ProviderHandOff::NoRecordsToSubmit;
    static inline const QString& NoCancelsText = ProviderHandOff::NoCancelsToSubmit;
    static inline const QString SendStep = QStringLiteral("Υπολογισμός Παραστ. Παρόχου ");
    static inline const QString CancelStep = QStringLiteral("Υπολογισμός Ακυρωτ. Παρόχου ");
    static inline const QString FinalStep = QStringLiteral("Τελικός Υπολογισμός!");

protected:
    // Raises NotActivated when the company does not transmit through a provider.
    TfrProviderSubmitBase(QWidget* parent, Database& db, TDmMain& dm, std::unique_ptr<TProviderModule> data,
                          const TProviderSubmitForm& form);

    // Raises to refuse a send or a cancellation before anything is shown.
    virtual void checkBeforeRun() {}
    const TMyDataRec& myDataRec() const { return lMyDataRec; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const TProviderSubmitForm& form);
    void FormCreate();
    void runOnListing(bool cancel);

    Database& m_db;
    TDmMain& m_dm;
    std::unique_ptr<TProviderModule> m_data;
    ProviderSubmitModel* m_model = nullptr;
    bool FIsFiltered = false;
    TMyDataRec lMyDataRec;

    QToolBar* tbParoxos = nullptr;
    QAction* tlbSearch = nullptr;
    QAction* tlbEdit = nullptr;
    QAction* tlbSend = nullptr;
    QAction* tlbCancel = nullptr;
    QFrame* plParoxosFilter = nullptr;
    QLabel* lbInfo = nullptr;
    TPeriodPicker* m_period = nullptr;
    TCheckComboBox* ccbInvoiceType = nullptr;
    QFrame* plParoxosGrid = nullptr;
    QTableView* dbgSendToParoxos = nullptr;
};

// The batch window of provider 1 ("Αποστολή δεδομένων σε ΥΠΑΗΕΣ ORVELIK"),
// over a TQebJSONDM. AAutoSubmit has no effect.
class TfrParoxosSubmit : public TfrProviderSubmitBase {
    Q_OBJECT
public:
    TfrParoxosSubmit(QWidget* parent, bool AAutoSubmit, Database& db, TDmMain& dm);

    static TProviderSubmitForm Form();
};

// The batch window of provider 2 ("Αποστολή δεδομένων σε ΥΠΑΗΕΣ EPSILONDIGITAL"),
// over a TQebJSONDMEpsilon on the program's session: a send or a cancellation
// first needs a valid session (which may log in again) and is refused with
// the session's login text, before anything is shown, when there is none.
// AAutoSubmit has no effect.
class TfrParoxosEpsilonSubmit : public TfrProviderSubmitBase {
    Q_OBJECT
public:
    TfrParoxosEpsilonSubmit(QWidget* parent, bool AAutoSubmit, Database& db, TDmMain& dm);

    static TProviderSubmitForm Form();

protected:
    void checkBeforeRun() override;
};

} // namespace qv
