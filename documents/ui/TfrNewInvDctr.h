#pragma once

#include "documents/TDmNewInvDctr.h"
#include "documents/ui/TfrNewInv.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv {

// The doctors' edition of the document editor: a receipt for services to a
// patient is entered, saved, issued, transmitted and printed here. It works
// on the doctors' document (TDmNewInvDctr) through the editor's flow under
// the doctors' rules; what it shows is smaller than the general editor: the
// patient by name with the contact details, the description, quantity, price,
// discount and value of each line, the total, the withholding and the
// expenses. Opened for new, edit, copy and cancel.
class TfrNewInvDctr : public TInvEditorWindow {
    Q_OBJECT
public:
    TfrNewInvDctr(TNewInvContext context, TNewInvRequest request, QWidget* parent = nullptr);

    TDmNewInvDctr& Data() { return m_data; }
    // False when the receipt could not be opened (the refusal was shown): the
    // window is not to be shown.
    bool opened() const { return !m_closed; }

    // The patient search by the name typed.
    void aGetCustName();
    void aInvTax();

    // Controls the tests drive.
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* addressBox() const { return m_address; }
    QLineEdit* phoneBox() const { return m_phone; }
    QLineEdit* taxBox() const { return m_tax; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* markBox() const { return m_myData->markBox(); }

    static inline const QString NewCaption = TfrNewInv::NewCaption;
    static inline const QString NoName = TfrNewInv::NoCustName;

protected:
    TDmNewInv& document() override { return m_data; }
    void load() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TNewInvFlowView
    void showVatAnalysis() override {}
    void setCaption(const QString& caption) override;
    // Opened again for editing, with the patient as stored.
    void documentReopened() override { open({tInvCmd::cmeditInvo, m_data.doc().header().InvID}); }

    QWidget* buildHeader();
    QWidget* buildGeneralTab();
    QWidget* buildTotals();
    void open(const TNewInvRequest& request);
    void loadTotals() override;
    void updateState();
    void showPatient(const TCustomerFields& patient);
    void focusLine(TLineFocus focus);
    void vatAnalysisVisible(bool on);

    TDmNewInvDctr m_data;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_mobile = nullptr;
    editorui::TMyDataTab* m_myData = nullptr;
    QLineEdit* m_tax = nullptr;
};

} // namespace qv
