#pragma once

#include "mydata/InvoiceBuilder.h"
#include "shell/app/MyDataRec.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolBar;

namespace qv {

class Database;
class MyDataSubmitModel;
class TCheckComboBox;
class TMyDataSubmitDM;
class TPeriodPicker;
class TDmMain;

// The window in which the user picks staged documents by period and further
// criteria, sees their myDATA state, values and messages, and sends their
// summaries and cancellations in one go. It owns one TMyDataSubmitDM.
class TfrMyDataSubmit : public QDialog {
    Q_OBJECT
public:
    // dm gives the company's provider settings when the user searches. A
    // search first stages the period's issued documents that were left
    // without staging (StageUnstagedDocuments), so that they are listed.
    TfrMyDataSubmit(QWidget* parent, bool AAutoSubmit, Database& db, TDmMain& dm,
                    InvoiceBuilder builder = StagingInvoiceBuilder());
    ~TfrMyDataSubmit() override;

    TMyDataSubmitDM& Data() const { return *m_data; }
    MyDataSubmitModel& gridModel() const { return *m_model; }
    bool isFiltered() const { return FIsFiltered; }
    bool filterPanelShown() const;
    bool resultPanelShown() const;

    // The handlers, callable as the buttons call them.
    void SearchDocuments();
    void tlbSearchClick();
    void tlbSendClick();
    void tlbCancelClick();
    void Panel4Click();
    void dbgSendToMyDATATitleClick(int column);
    void NoRecordToSubmit();

    // The ticked document types (their MyData_invoiceTypeID).
    QList<int> checkedInvoiceTypes() const;
    void setInvoiceTypeChecked(int invoiceTypeId, bool checked);

    static constexpr int ClientWidth = 1024;
    static constexpr int ClientHeight = 498;
    static inline const QString NoRecordsText = QStringLiteral("Δεν υπάρχουν εγγραφές για αποστολή στο MyDATA.");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void FormCreate();
    void runOnListing(bool cancel);
    void ResetTitleFonts();

    std::unique_ptr<TMyDataSubmitDM> m_data;
    MyDataSubmitModel* m_model = nullptr;
    bool FIsFiltered = false;
    Database& m_db;
    TDmMain& m_dm;
    TMyDataRec lMyDataRec;

    QToolBar* tbmyDATA = nullptr;
    QAction* tlbSearch = nullptr;
    QAction* tlbEdit = nullptr;
    QAction* tlbSend = nullptr;
    QAction* tlbCancel = nullptr;
    QFrame* plmyDATAFilter = nullptr;
    QLabel* lbInfo = nullptr;
    TPeriodPicker* m_period = nullptr;
    QPushButton* Panel4 = nullptr;
    QFrame* Panel3 = nullptr;
    QLineEdit* eMarkIDFrom = nullptr;
    QLineEdit* eMarkIDTo = nullptr;
    TCheckComboBox* ccbInvoiceType = nullptr;
    QComboBox* cbsInfo = nullptr;
    QFrame* plmyDATAGrid = nullptr;
    QTableView* dbgSendToMyDATA = nullptr;
};

} // namespace qv
