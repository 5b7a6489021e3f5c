/*
 * Decides whether a link may leave the program and then opens it, through a replaceable function
 * kept here or through the desktop, so that a replacement too is handed only links that passed the
 * check.
 */
#include "shell/ui/ExternalLinks.h"

#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"

#include <QDesktopServices>

namespace qv {

namespace {
ExternalLinkOpener& installedOpener()
{
    static ExternalLinkOpener opener;
    return opener;
}
} // namespace

bool IsAllowedExternalLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host: its recipient is in the path, so that is what must be filled.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenExternalLink(const QUrl& url)
{
    if (!IsAllowedExternalLink(url)) {
        WriteDailyLog(QStringLiteral("Refused to open a link with the scheme \"%1\"").arg(url.scheme()), LogCategory::General);
        return false;
    }
    if (installedOpener())
        return installedOpener()(url);
    return QDesktopServices::openUrl(url);
}

void SetExternalLinkOpener(ExternalLinkOpener opener) { installedOpener() = std::move(opener); }

} // namespace qv
