#pragma once

#include "clientregister/VehicleEntry.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qv {

class TDateEdit;

// The open entries of one plate, one line each ("<plate> Από <dd.mm.yyyy>");
// a double click (or Enter) picks one.
class TDuplicatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TDuplicatesForm(QWidget* parent = nullptr);

    void setVehicles(const RegisterJson& entries);
    const std::optional<RegisterJson>& Selected() const { return m_selected; }
    QListWidget* list() const { return m_list; }

private:
    void pick();

    QListWidget* m_list;
    QList<TVehicle> m_vehicles;
    std::optional<RegisterJson> m_selected;
};

// "Στοιχεία οχήματος": registers a vehicle's entry at the register and fills
// in or corrects its charge (TVehicleDataDM). Closes with OK only when the
// register accepted what was sent. The vehicles window owns one and shows it
// for a new entry (PlateNumber empty) or an entry (VehicleData).
class TVehicleDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TVehicleDataForm(Database& db, QWidget* parent = nullptr);
    ~TVehicleDataForm() override;

    // The register client of the service type (borrowed).
    void seteCustomer(TeCustomer* client);
    // The dialog prepares itself shortly after it shows: an empty plate as a
    // new entry, a plate by looking up its open entries.
    void setPlateNumber(const QString& plate);
    // Loads the entry at once, for its charge.
    void setVehicleData(const RegisterJson& entry);
    quint64 VehicleID() const { return m_values.vehicleId; }
    bool isNewEntry() const { return m_values.isNew; }

    // A new entry's plate is held open at the register.
    virtual bool IsPlateInUse(const TVehicleEntryValues& values);

    // What the controls hold now.
    TVehicleEntryValues values() const;
    TVehicleDataDM& Data() { return m_data; }

    // The preparation timer and its handler (runs once it fires).
    QTimer* initializationTimer() { return &m_initializationTimer; }
    void InitializationTimerTimer();
    void OkClick();
    void FindClick();

    // Controls, for tests and the tab order.
    QLineEdit* plateEdit() const { return m_plate; }
    QPushButton* findButton() const { return m_find; }
    QCheckBox* foreignBox() const { return m_foreign; }
    QLabel* vehicleTypeLabel() const { return m_vehicleTypeLabel; }
    QLineEdit* vehicleTypeEdit() const { return m_vehicleType; }
    QComboBox* brandBox() const { return m_brand; }
    QCheckBox* mixedServiceBox() const { return m_mixed; }
    QCheckBox* connectionFailureBox() const { return m_connectionFailure; }
    QDateTimeEdit* entryTimeEdit() const { return m_entryTime; }
    QLabel* inUseLabel() const { return m_inUse; }
    QGroupBox* vehicleGroup() const { return m_vehicleGroup; }
    QPlainTextEdit* commentsEdit() const { return m_comments; }
    QTabWidget* tabs() const { return m_tabs; }
    QGroupBox* serviceGroup() const { return m_serviceGroup; }
    QTabWidget* serviceKindPages() const { return m_serviceKind; }
    QLineEdit* customerVatEdit() const { return m_customerVat; }
    QComboBox* customerCountryBox() const { return m_customerCountry; }
    QRadioButton* rightButton() const { return m_right; }
    QRadioButton* leaseButton() const { return m_lease; }
    TDateEdit* fromDateEdit() const { return m_from; }
    TDateEdit* toDateEdit() const { return m_to; }
    QGroupBox* periodicityGroup() const { return m_periodicity; }
    QComboBox* monthBox() const { return m_month; }
    QLineEdit* periodicityOtherEdit() const { return m_periodicityOther; }
    QGroupBox* rentalPickupGroup() const { return m_pickupGroup; }
    QComboBox* movementPurposeBox() const { return m_movementPurpose; }
    QCheckBox* diffPickupBox() const { return m_diffPickup; }
    QLineEdit* pickupEdit() const { return m_pickup; }
    QGroupBox* chargeGroup() const { return m_chargeGroup; }
    QComboBox* categoryBox() const { return m_category; }
    QGroupBox* documentGroup() const { return m_documentGroup; }
    QComboBox* documentKindBox() const { return m_documentKind; }
    QDoubleSpinBox* amountEdit() const { return m_amount; }
    QGroupBox* counterpartyGroup() const { return m_counterpartyGroup; }
    QLineEdit* counterpartyVatEdit() const { return m_counterpartyVat; }
    QComboBox* counterpartyCountryBox() const { return m_counterpartyCountry; }
    QLineEdit* otherServiceEdit() const { return m_otherService; }
    QGroupBox* rentalReturnGroup() const { return m_returnGroup; }
    QCheckBox* diffReturnBox() const { return m_diffReturn; }
    QLineEdit* returnEdit() const { return m_return; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    static inline const QString InUseNote = QStringLiteral("Είναι ήδη καταχωρημένο.");

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void connectReactions();
    void prepare(const std::optional<RegisterJson>& entry);
    void lookUpPlate(const QString& plate);
    void fillCategories(bool isNew);
    void fillDocumentKinds(TServiceKind page);
    void write(const TVehicleEntryValues& v);
    void applyRule();
    // Reactions of the controls (not while the dialog fills them).
    void serviceKindChanged();
    void categoryChanged(int index);
    void movementPurposeChanged(int index);
    bool plateKey(QKeyEvent* key);
    TServiceKind page() const;

    TVehicleDataDM m_data;
    TVehicleEntryValues m_values;
    QList<TChargeType> m_categories;
    QString m_plateNumber;
    bool m_lookForVehiclesByPlateNumber = false;
    bool m_filling = false;
    QTimer m_initializationTimer;

    QGroupBox* m_vehicleGroup;
    QLineEdit* m_plate;
    QPushButton* m_find;
    QCheckBox* m_foreign;
    QLabel* m_vehicleTypeLabel;
    QLineEdit* m_vehicleType;
    QComboBox* m_brand;
    QCheckBox* m_mixed;
    QCheckBox* m_connectionFailure;
    QDateTimeEdit* m_entryTime;
    QLabel* m_inUse;
    QPlainTextEdit* m_comments;
    QTabWidget* m_tabs;
    QGroupBox* m_serviceGroup;
    QTabWidget* m_serviceKind;
    QLineEdit* m_customerVat;
    QComboBox* m_customerCountry;
    QRadioButton* m_right;
    QRadioButton* m_lease;
    TDateEdit* m_from;
    TDateEdit* m_to;
    QGroupBox* m_periodicity;
    QComboBox* m_month;
    QLabel* m_periodicityOtherLabel;
    QLineEdit* m_periodicityOther;
    QGroupBox* m_pickupGroup;
    QComboBox* m_movementPurpose;
    QCheckBox* m_diffPickup;
    QLineEdit* m_pickup;
    QGroupBox* m_chargeGroup;
    QComboBox* m_category;
    QGroupBox* m_documentGroup;
    QComboBox* m_documentKind;
    QDoubleSpinBox* m_amount;
    QGroupBox* m_counterpartyGroup;
    QLineEdit* m_counterpartyVat;
    QComboBox* m_counterpartyCountry;
    QLabel* m_otherServiceLabel;
    QLineEdit* m_otherService;
    QGroupBox* m_returnGroup;
    QCheckBox* m_diffReturn;
    QLineEdit* m_return;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    TDuplicatesForm* m_duplicates;
};

} // namespace qv
