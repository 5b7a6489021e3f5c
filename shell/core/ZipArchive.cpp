/*
 * Unpacks a ZIP archive from memory in two passes. checkedEntries() first lists the entries and
 * refuses the whole archive for a bad name or a link, before the target folder is made; then
 * ExtractZipArchive() writes them in archive order, testing each resolved path against the folder
 * once more. Failures are raised as Error, and one in the second pass leaves the files already
 * written in place.
 */
#include "shell/core/ZipArchive.h"

#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

namespace qv {

namespace {

// Discards rather than closes, since the archive is only read and has no changes to write back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

Error notAnArchive() { return Error(QStringLiteral("Το αρχείο δεν είναι έγκυρο αρχείο ZIP.")); }

Error unsafeEntry(const QString& name)
{
    return Error(QStringLiteral("Το αρχείο ZIP περιέχει μη επιτρεπτή διαδρομή: %1").arg(name));
}

// What the first pass learns of an entry for the second: readEntry() opens it by index, and a name
// ending in "/" marks a directory.
struct Entry {
    zip_uint64_t index;
    QString name;
    bool directory;
    bool executable;
};

// Unix mode bits of an entry, when the archive was made on a Unix system.
std::optional<mode_t> unixMode(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return std::nullopt;
    // The mode is the upper half of the attributes: 0x81ED0000 gives 0x81ED, a regular file with
    // permissions 0755.
    return mode_t(attributes >> 16);
}

QList<Entry> checkedEntries(zip_t* z)
{
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            throw notAnArchive();
        const QString name = QString::fromUtf8(raw);
        if (!IsSafeArchiveEntryName(name))
            throw unsafeEntry(name);
        // An entry not marked as made on Unix has no mode, so it is neither taken for a link nor
        // written as executable.
        const auto mode = unixMode(z, zip_uint64_t(i));
        if (mode && S_ISLNK(*mode))
            throw unsafeEntry(name);
        entries.append({zip_uint64_t(i), name, name.endsWith(QLatin1Char('/')), mode && (*mode & S_IXUSR)});
    }
    return entries;
}

QByteArray readEntry(zip_t* z, const Entry& e)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, e.index, 0));
    if (!f)
        throw notAnArchive();
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buffer, sizeof buffer);
        if (n < 0)
            throw notAnArchive();
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    return data;
}

} // namespace

bool IsSafeArchiveEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Refuses a drive letter with or without a slash after it, such as "C:x".
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false;
    // Whole parts are compared, so "a/../b" is refused while "notes..txt" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QStringList ExtractZipArchive(const QByteArray& archive, const QString& folder)
{
    // libzip takes nothing at all for an archive without entries.
    if (archive.isEmpty())
        throw notAnArchive();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes; it reads them in place, so archive must outlive z.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw notAnArchive();
    }
    std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!z) {
        // Only a successful open takes the source over, so after a failed one it is freed here.
        zip_source_free(source);
        throw notAnArchive();
    }

    const QList<Entry> entries = checkedEntries(z.get());
    const QDir target(folder);
    if (!MakePrivateFolder(folder))
        throw Error(QStringLiteral("Αδυναμία δημιουργίας του φακέλου %1").arg(folder));
    // The closing slash keeps a sibling such as /data/out2 from passing as inside /data/out.
    const QString root = QDir::cleanPath(target.absolutePath()) + QLatin1Char('/');

    QStringList extracted;
    for (const Entry& e : entries) {
        const QString path = QDir::cleanPath(target.absoluteFilePath(e.name));
        // An entry that resolves to the folder itself, such as "./", is refused too.
        if (!(path + QLatin1Char('/')).startsWith(root) || path + QLatin1Char('/') == root)
            throw unsafeEntry(e.name);
        if (e.directory) {
            MakePrivateFolder(path);
            continue;
        }
        // An archive may list a file without its folder or ahead of it, so the folder is made here
        // as well.
        MakePrivateFolder(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        // QSaveFile puts the file in place only at commit(), so a failed write leaves an earlier
        // file of that name as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(readEntry(z.get(), e)) < 0 || !out.commit())
            throw Error(QStringLiteral("Αδυναμία εγγραφής του αρχείου %1").arg(path));
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (e.executable)
            permissions |= QFileDevice::ExeOwner;
        // Of the archive's mode only the owner's execute bit is kept; group and others get
        // nothing.
        QFile::setPermissions(path, permissions);
        // Directories have already gone on to the next entry, so the answer names files only.
        extracted << e.name;
    }
    return extracted;
}

} // namespace qv
