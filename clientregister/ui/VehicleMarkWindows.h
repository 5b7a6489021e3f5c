#pragma once

#include "clientregister/VehicleMark.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv {

// Runs a step of a correlation window: a refusal it raises is shown, and a
// missing plate puts the focus into the plate's field.
void RunVehicleMarkStep(QLineEdit* plate, const std::function<void()>& step);

// "Συσχέτιση κίνησης με παραστατικό": finds the vehicle's entry in the register
// and sends it the document's MARK (TVehicleMarkDM). The register's calls run
// off the window's thread behind the wait panel.
class TVehicleMarkForm : public QDialog {
    Q_OBJECT
public:
    TVehicleMarkForm(Database& db, TeCustomer& client, TRegisterDocument document, QWidget* parent = nullptr);
    ~TVehicleMarkForm() override;

    TVehicleMarkDM& Data() { return m_data; }
    int FormServiceType() const { return m_data.client().InternalServiceType(); }

    QLineEdit* plateEdit() const { return m_plate; }
    QCheckBox* includeCorrelated() const { return m_includeCorrelated; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* markButton() const { return m_mark; }

    void SearchClick();
    void RegisterMarkClick();

    static inline const QString LayoutName = QStringLiteral("TVehicleMarkForm_lvVehicles");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void showRows();
    // Runs a step; a refusal it raises is shown (a missing plate focuses the field).
    void run(const std::function<void()>& step);

    TVehicleMarkDM m_data;
    QLineEdit* m_plate;
    QPushButton* m_search;
    QCheckBox* m_includeCorrelated;
    QLabel* m_count;
    QTableWidget* m_grid;
    QPushButton* m_mark;
};

// "Συσχετισμένα Οχήματα": the entries correlated with a document and its MARK,
// as the program recorded them. Says so when there are none (the dialog is
// still shown).
class TfrCorrelatedVehicles : public QDialog {
    Q_OBJECT
public:
    TfrCorrelatedVehicles(Database& db, int invId, qint64 mark, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }

    static inline const QString NoRows = QStringLiteral("Δεν βρέθηκαν εγγραφές!");
    static inline const QString LayoutName = QStringLiteral("TfrCorrelatedVehicles_grVehicles");

protected:
    void done(int result) override;

private:
    QTableWidget* m_grid;
};

} // namespace qv
