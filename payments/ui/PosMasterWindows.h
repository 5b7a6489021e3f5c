#pragma once

#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "payments/PosMasters.h"

class QLineEdit;
class QPushButton;

namespace qv {

// "Νέος / Μεταβολή παρόχου πληρωμών μέσω POS": one card-payment provider; the
// password is masked and never shown back.
class TfrNewPOSProvider : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewPOSProvider(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewPOSProviderDM& Data() { return m_data; }

protected:
    void fieldEdited(const QString& field) override;

private:
    TNewPOSProviderDM m_data;
};

// "Πάροχοι πληρωμών μέσω POS": the providers the schema brought; edited only.
class TfrPOSProviders : public TMasterListOf<TfrNewPOSProvider> {
    Q_OBJECT
public:
    explicit TfrPOSProviders(Database& db, QWidget* parent = nullptr);
};

// "Νέο / Μεταβολή τερματικού POS": one terminal, its check at the provider
// and its pairing; the API key is masked and never shown back. It stays open
// after a save and tells the terminal lists when it closes.
class TfrNewPOSTerminal : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewPOSTerminal(Database& db, TMyDataSettings company, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewPOSTerminalDM& Data() { return m_data; }

    QLineEdit* authorizationCodeEdit() const { return m_code; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* pairingButton() const { return m_pair; }

    // "Έλεγχος τερματικού" and "Δημιουργία API Key", as the buttons run them.
    void checkTerminal();
    void createApiKey();

protected:
    void fieldEdited(const QString& field) override;
    void recordSaved() override;
    void done(int result) override;

private:
    void showControls(const TPosTerminalControls& controls);

    TNewPOSTerminalDM m_data;
    QLineEdit* m_code = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_pair = nullptr;
};

// "Τερματικά POS": the terminals with their provider.
class TfrPOSTerminals : public TMasterListWindow {
    Q_OBJECT
public:
    TfrPOSTerminals(Database& db, TMyDataSettings company, QWidget* parent = nullptr);

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
    TMyDataSettings m_company;
};

} // namespace qv
