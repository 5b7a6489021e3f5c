#pragma once

#include "clientregister/VehicleMark.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

// The document editor's "e-Pelates" tab: correlates the issued document the
// editor shows with a vehicle's entry in the register, by the steps of the
// correlation dialog (TVehicleMarkDM): a service of the company chosen, the
// entries of a plate searched off the window's thread, "Καταχώριση ΜΑΡΚ" for
// the chosen one, and "Συσχετισμένο με" listing the document's correlated
// vehicles. Refusals are shown; none changes the document.
class TePelatesTab : public QWidget {
    Q_OBJECT
public:
    TePelatesTab(Database& db, TRegisterClients& clients, QWidget* parent = nullptr);
    ~TePelatesTab() override;

    // Whether the editor offers the tab for a document of a company with
    // register access: the document has a UID and a MARK and is of a type
    // the register correlates.
    static bool Offers(const TRegisterDocument& document, const QString& uid);

    // The document the tab works for. A document other than the last one
    // clears the list; the company's services are listed when the list is
    // empty, a single one is chosen at once, and the plate box gets the
    // document's plate.
    void setDocument(const TRegisterDocument& document);
    const TRegisterDocument& document() const { return m_document; }

    // The buttons.
    void SelectServiceClick();
    void SearchClick();
    void AssignClick();
    void CorrelatedClick();

    QComboBox* serviceBox() const { return m_services; }
    QPushButton* selectServiceButton() const { return m_select; }
    QLineEdit* plateEdit() const { return m_plate; }
    QCheckBox* includeCorrelated() const { return m_includeCorrelated; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* assignButton() const { return m_assign; }
    QPushButton* correlatedButton() const { return m_correlated; }
    QTableWidget* grid() const { return m_grid; }
    // The client of the chosen service; none before a choice.
    TeCustomer* client() const { return m_client; }

    static inline const QString ChooseService = QStringLiteral("Παρακαλώ επιλέξτε υπηρεσία!");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseService();
    void showRows();
    void run(const std::function<void()>& step);

    Database& m_db;
    TRegisterClients& m_clients;
    TRegisterDocument m_document;
    TeCustomer* m_client = nullptr; // owned by the clients of the run
    std::unique_ptr<TVehicleMarkDM> m_data;

    QComboBox* m_services;
    QPushButton* m_select;
    QLineEdit* m_plate;
    QCheckBox* m_includeCorrelated;
    QPushButton* m_search;
    QPushButton* m_assign;
    QPushButton* m_correlated;
    QTableWidget* m_grid;
};

} // namespace qv
