#pragma once

#include <QUrl>
#include <functional>

namespace qv {

// Links made from stored text (an e-mail address, a web page) open in the
// desktop's own programs through QDesktopServices, never through a shell, and
// only with the schemes mailto, http and https; anything else is refused.
bool IsAllowedExternalLink(const QUrl& url);
// Opens an allowed link; false when refused or when nothing opened it.
bool OpenExternalLink(const QUrl& url);

// Tests see the links instead of the desktop opening them; nullptr restores it.
using ExternalLinkOpener = std::function<bool(const QUrl&)>;
void SetExternalLinkOpener(ExternalLinkOpener opener);

} // namespace qv
