/*
 * Looks up and changes single values in INI files. IniFile keeps just the path, so each lookup or
 * change loads and parses the whole file again. Lookups go through read(), where a file that
 * cannot be loaded looks empty, while write and remove use load(), which keeps that case apart and
 * leaves such a file untouched. Changes are made in the parsed document, which is then saved
 * whole. Free functions such as ReadIniString wrap a temporary IniFile for a single call.
 */
#include "shell/core/IniFiles.h"

#include "shell/core/AppHome.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

namespace {

QString resolvePath(const QString& fileName)
{
    // An absolute path is taken as it is; a bare name such as "cfg.dat" is placed in the home
    // folder.
    return QDir::isAbsolutePath(fileName) ? fileName : AppHome::filePath(fileName);
}

std::optional<int> parseWholeNumber(const QString& text)
{
    bool ok = false;
    // Base 10 is fixed, so " 42 " gives 42 and "010" gives 10, while "4.5", "0x10", empty text and
    // numbers beyond the range of int give nothing.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

// A settings problem is worth a line in the log, never a failure of the read.
void warn(const QString& text)
{
    try {
        WriteDailyLog(text, LogCategory::General);
    } catch (const std::exception&) {
    }
}

} // namespace

// ---- IniFile -----------------------------------------------------------------

IniFile::IniFile(const QString& fileName) : m_path(resolvePath(fileName)) {}

bool IniFile::exists() const { return QFileInfo::exists(m_path); }

std::optional<IniDocument> IniFile::load() const
{
    QFile file(m_path);
    // A missing file counts as an empty document, not as a failure; this is what lets write()
    // create it.
    if (!file.exists())
        return IniDocument();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is asked for, so an oversized file shows itself without being
    // read whole: 262144 bytes pass, 262145 do not.
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes) {
        warn(QStringLiteral("Το αρχείο ρυθμίσεων %1 είναι μεγαλύτερο από %2 bytes και δεν διαβάστηκε.")
                 .arg(m_path)
                 .arg(MaxBytes));
        return std::nullopt;
    }
    return IniDocument::parse(bytes);
}

// Callers cannot tell an unreadable file from an empty one here; work that depends on the
// difference calls requireReadable() first.
IniDocument IniFile::read() const { return load().value_or(IniDocument()); }

bool IniFile::readable() const { return load().has_value(); }

void IniFile::requireReadable() const
{
    if (!readable())
        throw UnreadableSettingsError(Unreadable.arg(m_path).arg(MaxBytes));
}

bool IniFile::save(const IniDocument& doc) const { return WritePrivateFile(m_path, doc.toBytes()); }

bool IniFile::hasSection(const QString& sectionName) const { return read().hasSection(sectionName); }

std::optional<QString> IniFile::value(const QString& sectionName, const QString& key) const
{
    return read().value(sectionName, key);
}

std::optional<QMap<QString, QString>> IniFile::section(const QString& sectionName) const
{
    return read().section(sectionName);
}

QString IniFile::readString(const QString& sectionName, const QString& key, const QString& fallback) const
{
    return value(sectionName, key).value_or(fallback);
}

std::optional<int> IniFile::integer(const QString& sectionName, const QString& key) const
{
    const auto text = value(sectionName, key);
    if (!text)
        return std::nullopt;
    // A missing key has already returned without a word; only text that is present but malformed
    // is logged, cut to 80 characters.
    const auto number = parseWholeNumber(*text);
    if (!number)
        warn(QStringLiteral("Η τιμή \"%1\" του %2 [%3] %4 δεν είναι ακέραιος αριθμός.")
                 .arg(text->left(80), QFileInfo(m_path).fileName(), sectionName, key));
    return number;
}

int IniFile::readInteger(const QString& sectionName, const QString& key, int fallback) const
{
    return integer(sectionName, key).value_or(fallback);
}

bool IniFile::write(const QString& sectionName, const QString& key, const QString& text)
{
    // Starting from read() instead would replace an unreadable file with one that holds just this
    // key.
    std::optional<IniDocument> doc = load();
    // When set() refuses the key or value, save() is not reached and the file stays as it was.
    return doc && doc->set(sectionName, key, text) && save(*doc);
}

bool IniFile::remove(const QString& sectionName, const QString& key)
{
    std::optional<IniDocument> doc = load();
    if (!doc)
        return false;
    // An absent key is already the wanted result, so it counts as success and the file is not
    // rewritten.
    if (!doc->value(sectionName, key))
        return true;
    doc->remove(sectionName, key);
    return save(*doc);
}

QString PairValue(const QMap<QString, QString>& pairs, const QString& key)
{
    // QMap's own lookup is case-sensitive, hence the scan; of keys differing only in case, the
    // first in the map's sort order wins.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

std::optional<QMap<QString, QString>> ReadDbConnectSettings()
{
    return IniFile(SettingsFile::Connection).section(QStringLiteral("DbConnect"));
}

int ReadCsrInteger(const QString& section, const QString& key, int fallback)
{
    return IniFile(SettingsFile::Connection).readInteger(section, key, fallback);
}

int ReadIniInteger(const QString& section, const QString& key, const QString& fileName, int fallback)
{
    return IniFile(fileName).readInteger(section, key, fallback);
}

QString ReadIniString(const QString& section, const QString& key, const QString& fileName,
                      const QString& fallback)
{
    return IniFile(fileName).readString(section, key, fallback);
}

bool WriteIniInteger(const QString& section, const QString& key, const QString& fileName, int value)
{
    return IniFile(fileName).write(section, key, QString::number(value));
}

bool WriteIniString(const QString& section, const QString& key, const QString& fileName,
                    const QString& value)
{
    return IniFile(fileName).write(section, key, value);
}

bool SaveSelectedTheme(const QString& name)
{
    return WriteIniString(QStringLiteral("Config"), QStringLiteral("SelectedTheme"),
                          SettingsFile::Config, name);
}

QString LoadSelectedTheme()
{
    return ReadIniString(QStringLiteral("Config"), QStringLiteral("SelectedTheme"),
                         SettingsFile::Config, QStringLiteral("Windows"));
}

} // namespace qv
