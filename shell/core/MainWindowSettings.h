#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qv {

// What the main window shows of the company, the workstation and the
// installation. Start-up fills it (company row, the workstation's APPLPARAMS
// row, RgRw.dat, cSr.dat, the client-register services) and hands it to the
// window, which never reads the database for it.
struct TfrMainSettings {
    // COMPANY
    QString CompanyName;                // NAME; empty sends the user to the company window
    QString VatNum;                     // AFM
    bool ClientRegisterPasswordSet = false; // ePelatesPass set and not empty
    QList<int> ClientRegisterServices;  // COMPANYePelatesServices.SrvcID (-1 for a value that is no number)
    int ParoxosId = -1;                 // active e-invoicing provider: 1 or 2
    bool ParoxosIsActive = false;

    // APPLPARAMS of this workstation
    std::optional<int> DriverB;         // fiscal-device mode 0..7
    int ProgramType = 0;                // 1: doctors' edition

    // RgRw.dat [MainModule] and cSr.dat [DbConnect]
    QString CurrentVersion;
    int TClnt = 0;                      // the workstation role: WorkstationRole::Server or Client
    int Cloud = -1;
};

// Fills CurrentVersion and the workstation role (TClnt) from RgRw.dat and
// Cloud from cSr.dat, with their defaults when a file or key is missing (the
// running program's version where the workstation's file has none).
void ReadMainWindowFileSettings(TfrMainSettings& settings);

// Status text of a fiscal-device mode; nothing for a value outside 0..7.
std::optional<QString> FiscalModeText(int driverB);
// The signature-device menu is offered only in mode 2.
bool FiscalMenuShown(int driverB);

// "CLOUD" for a hosted database, "CLIENT" for a client workstation of a
// local server, "LOCAL" otherwise; tClnt is the role (WorkstationRoleOf).
QString InstallationKindText(int cloud, int tClnt);

// The window's rectangle fitted into the work area: shrunk where it does
// not fit, then centred.
struct FitRect {
    int left, top, width, height;
    bool operator==(const FitRect&) const = default;
};
FitRect FitToWorkArea(const FitRect& workArea, int width, int height);

} // namespace qv
