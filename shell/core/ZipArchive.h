#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv {

// A name of an archive entry that stays inside the folder it is extracted
// into: relative, without a drive, a backslash or a ".." part.
bool IsSafeArchiveEntryName(const QString& name);

// Extracts every entry of a ZIP archive held in memory into a folder (made
// when missing), over libzip. Every entry is checked before anything is
// written: an entry whose name would leave the folder, or that is a symbolic
// link, refuses the whole archive, as does an archive that is not ZIP (both
// raise qv::Error). Files are written for their owner only, executable when
// the archive marks them so, and the folders it makes are the owner's alone
// (0700). Answers the names extracted.
QStringList ExtractZipArchive(const QByteArray& archive, const QString& folder);

} // namespace qv
