#pragma once

#include <QObject>

namespace qv {

// Ids of the data-changed messages. They carry no data: a receiver re-reads
// what it shows. 1134 and 1135 are not used.
namespace Msg {
constexpr int WM_USER = 1024;
constexpr int WM_SEARCH_MATERIALS = WM_USER + 100;     // 1124
constexpr int WM_REFRESH_CUSTOMERS = WM_USER + 101;    // 1125
constexpr int WM_REFRESH_INVOICES = WM_USER + 102;     // 1126
constexpr int WM_REFRESH_SERIES = WM_USER + 103;       // 1127
constexpr int WM_REFRESH_TAKINGS = WM_USER + 104;      // 1128
constexpr int WM_REFRESH_PAYMENTS = WM_USER + 105;     // 1129
constexpr int WM_REFRESH_SHIPKINDS = WM_USER + 106;    // 1130
constexpr int WM_REFRESH_UNITS = WM_USER + 107;        // 1131
constexpr int WM_REFRESH_EXPENSES = WM_USER + 108;     // 1132
constexpr int WM_INVOICE_TOTALS = WM_USER + 109;       // 1133
constexpr int WM_REFRESH_VATCATEGS = WM_USER + 112;    // 1136
constexpr int WM_REFRESH_PROVIDERS = WM_USER + 113;    // 1137
constexpr int WM_REFRESH_POSPROVIDERS = WM_USER + 114; // 1138
constexpr int WM_REFRESH_POSTERMINALS = WM_USER + 115; // 1139
constexpr int WM_REFRESH_POSPAYMENTS = WM_USER + 116;  // 1140
constexpr int WM_REFRESH_BRANCHES = WM_USER + 117;     // 1141
constexpr int WM_REFRESH_CUSTBRANCHES = WM_USER + 118; // 1142
constexpr int WM_REFRESH_CARRIERS = WM_USER + 119;     // 1143
constexpr int WM_REFRESH_APPLPARAMS = WM_USER + 120;   // 1144: the workstation's parameters
constexpr int WM_REFRESH_COMPANY = WM_USER + 121;      // 1145: the company's settings
} // namespace Msg

// The program-wide notice board through which a window (or a data module)
// that changed data tells every open window. Windows subscribe through their
// base classes; logic classes only broadcast.
class DataChangedBus : public QObject {
    Q_OBJECT
public:
    static DataChangedBus& current();

Q_SIGNALS:
    void dataChanged(int messageId);

private:
    DataChangedBus() = default;
    friend void BroadcastFormMessage(int);
};

// Tells every open window (work windows, dialogs and the main window) that the
// data behind messageId changed.
void BroadcastFormMessage(int messageId);

} // namespace qv
