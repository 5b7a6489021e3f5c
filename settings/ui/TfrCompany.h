#pragma once

#include "masterdata/ui/TMasterEditWindow.h"
#include "settings/Company.h"
#include "shell/ui/TAdminPassDlg.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv {

class TMasterDetailGrid;

// "Στοιχεία Εταιρείας": the company's settings in tabs, its branches, its
// register services and user, and the e-invoicing provider behind the
// administrator code. Shown as a work window: save (Ctrl+S) stores and
// closes, Άκυρο drops the changes and closes. The company's settings are read
// once per run, so a save (after the user agreed to it) or a change of the
// register services ends the program, which starts again by itself.
class TfrCompany : public TMasterEditWindow {
    Q_OBJECT
public:
    struct Hooks {
        // Ends the program from the window and starts it again (the module
        // closes the main window it sits in).
        std::function<void(QWidget* from)> restartProgram;
        // Asks for the administrator code before the provider tab shows.
        AdminCodeAsker askAdminCode = AdminCodeDialog();
        // The register services dialog of the client register for a company
        // (AddRegisterServices); none: "Επιλογή Υπηρεσίας" is not offered.
        std::function<void(QWidget* parent, int company)> addRegisterServices;
    };

    TfrCompany(Database& db, Hooks hooks, QWidget* parent = nullptr);
    TCompanyDM& Data() { return m_data; }

    QTabWidget* tabs() const { return m_tabs; }
    // The provider tab's fields, shown only after the administrator code.
    QWidget* providerPanel() const { return m_providerPanel; }
    TMasterDetailGrid* branchesGrid() const { return m_branches; }
    QTableWidget* servicesGrid() const { return m_services; }
    QPushButton* registerUserButton() const { return m_registerUser; }
    bool servicesChanged() const { return m_servicesChanged; }

    // The commands of the branches and the register.
    void NewBranchClick();
    void EditBranchClick();
    void AddServiceClick();
    void DeleteServiceClick();
    void GetRegisterUserClick();

    static inline const int ProviderTab = 5;
    // The wait panel's text while the register creates the company's user.
    static inline const QString RegisterUserWait = QStringLiteral("Λήψη κωδικού...");

protected:
    void fieldEdited(const QString& field) override;
    bool mayStore() override;
    void done(int result) override;

private:
    void buildGeneral(QWidget* page);
    void buildAddress(QWidget* page);
    void buildEnglish(QWidget* page);
    void buildBranches(QWidget* page);
    void buildServices(QWidget* page);
    void buildProvider(QWidget* page);
    void tabChanged(int index);
    void checkAfm();
    void showProvider();
    void showCountryNameEng();
    void refreshServices();
    void openBranch(int branchId);
    void endProgram();

    TCompanyDM m_data;
    Hooks m_hooks;
    QTabWidget* m_tabs = nullptr;
    int m_previousTab = 0;
    QWidget* m_providerPanel = nullptr;
    QCheckBox* m_providerActive = nullptr;
    QLineEdit* m_providerServer = nullptr;
    QLineEdit* m_providerLogin = nullptr;
    QLineEdit* m_providerWebsite = nullptr;
    QLineEdit* m_providerStart = nullptr;
    QLineEdit* m_providerSubmitType = nullptr;
    QLineEdit* m_countryNameEng = nullptr;
    TMasterDetailGrid* m_branches = nullptr;
    QTableWidget* m_services = nullptr;
    QPushButton* m_registerUser = nullptr;
    QString m_afmChecked;
    bool m_saved = false;
    bool m_servicesChanged = false;
    bool m_ended = false;
};

} // namespace qv
