#include "shell/core/IniFiles.h"

#include "shell/core/AppHome.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace qv {

namespace {

QString resolvePath(const QString& fileName)
{
    return QDir::isAbsolutePath(fileName) ? fileName : AppHome::filePath(fileName);
}

QString matchName(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

// QSettings turns "a,b" into a list; the INI files hold plain text.
QString plainText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

std::optional<int> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_path(resolvePath(fileName)) {}

bool IniFile::exists() const { return QFileInfo::exists(m_path); }

bool IniFile::hasSection(const QString& sectionName) const
{
    QSettings s(m_path, QSettings::IniFormat);
    return !matchName(s.childGroups(), sectionName).isEmpty();
}

std::optional<QString> IniFile::value(const QString& sectionName, const QString& key) const
{
    const auto pairs = section(sectionName);
    if (!pairs)
        return std::nullopt;
    const QString storedKey = matchName(pairs->keys(), key);
    if (storedKey.isEmpty())
        return std::nullopt;
    return pairs->value(storedKey);
}

std::optional<QMap<QString, QString>> IniFile::section(const QString& sectionName) const
{
    if (!exists())
        return std::nullopt;
    QSettings s(m_path, QSettings::IniFormat);
    const QString group = matchName(s.childGroups(), sectionName);
    if (group.isEmpty())
        return std::nullopt;
    s.beginGroup(group);
    QMap<QString, QString> pairs;
    for (const QString& key : s.childKeys())
        pairs.insert(key, plainText(s.value(key)));
    return pairs;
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
    return parseWholeNumber(*text);
}

int IniFile::readInteger(const QString& sectionName, const QString& key, int fallback) const
{
    return integer(sectionName, key).value_or(fallback);
}

bool IniFile::write(const QString& sectionName, const QString& key, const QString& text)
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSettings s(m_path, QSettings::IniFormat);
    QString group = matchName(s.childGroups(), sectionName);
    if (group.isEmpty())
        group = sectionName;
    s.beginGroup(group);
    QString storedKey = matchName(s.childKeys(), key);
    if (storedKey.isEmpty())
        storedKey = key;
    s.setValue(storedKey, text);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

bool IniFile::remove(const QString& sectionName, const QString& key)
{
    QSettings s(m_path, QSettings::IniFormat);
    const QString group = matchName(s.childGroups(), sectionName);
    if (group.isEmpty())
        return true;
    s.beginGroup(group);
    const QString storedKey = matchName(s.childKeys(), key);
    if (!storedKey.isEmpty())
        s.remove(storedKey);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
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
