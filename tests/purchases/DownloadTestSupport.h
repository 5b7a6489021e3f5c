#pragma once

#include "purchases/DownloadConfig.h"
#include "purchases/DownloadLogger.h"

namespace qv::purchases {

// The mark of the first document the fake download service holds.
inline constexpr qint64 FirstMark = 400001000000001LL;

// The user and key the fake download service expects.
inline const QString TestUserId = QStringLiteral("user");
inline const QString TestSubscriptionKey = QStringLiteral("key");

// The module's logger writes nowhere but to its handler.
inline void QuietDownloadLogger()
{
    Logger().LogToConsole = false;
    Logger().LogPath.clear();
}

// A configuration that downloads from the fake service into a test database.
inline void UseTestDownloadService(TConfig& config, const ConnectionSettings& database)
{
    config.CompanyDatabase = database;
    config.AadeUserId = TestUserId;
    config.SubscriptionKey = TestSubscriptionKey;
}

} // namespace qv::purchases
