#pragma once

#include <QString>

namespace qv::LogCategory {

// Daily log categories: each names the file log/<category>_<yyyymmdd>.log.
inline const QString General = QStringLiteral("Quorvantela");
inline const QString MyDataSubmissions = QStringLiteral("MyDATASubmissions");
inline const QString MyDataSync = QStringLiteral("MyDataSync");
inline const QString MyDataExpense = QStringLiteral("MyDataExpense");
inline const QString MyDataBridge = QStringLiteral("MyDataBridge");
inline const QString Takings = QStringLiteral("Takings_Logs");
// Card terminals: snapshots or log rows that could not be written.
inline const QString Pos = QStringLiteral("POS");
inline const QString EpsilonConnectError = QStringLiteral("epsilon_connect_error");
inline const QString EpsilonLoginError = QStringLiteral("epsilon_login_error");
inline const QString EpsilonRefreshError = QStringLiteral("epsilon_refresh_error");
inline const QString SqlError = QStringLiteral("sql_error");
inline const QString UpdateFullyTransfer = QStringLiteral("updatefullytrasfer");
inline const QString RevertFullyTransfer = QStringLiteral("revertfullytrasfer");

} // namespace qv::LogCategory
