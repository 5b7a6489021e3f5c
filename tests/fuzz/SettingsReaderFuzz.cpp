// libFuzzer target: the line reader of the settings files on any bytes. What
// it reads must read the same from the text it writes back, and a value it
// sets must read back as set, with every other value unchanged.
#include "shell/core/IniFiles.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace qv;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The sections and keys the text names, as a reader of it would ask for them.
QList<QPair<QString, QString>> namesIn(const QByteArray& bytes)
{
    QList<QPair<QString, QString>> names;
    QString section;
    for (const QString& raw : QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        QString line = raw.trimmed();
        // The first line may carry byte-order marks before its name.
        while (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            section = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed();
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0 && !section.isNull()) {
            names.append({section, line.left(eq).trimmed()});
        }
        if (names.size() >= 64)
            break;
    }
    names.append({QStringLiteral("DbConnect"), QStringLiteral("DATABASE")});
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniDocument doc = IniDocument::parse(bytes);
    const IniDocument reread = IniDocument::parse(doc.toBytes());
    const QList<QPair<QString, QString>> names = namesIn(bytes);
    for (const auto& [section, key] : names) {
        require(doc.value(section, key) == reread.value(section, key));
        require(doc.section(section) == reread.section(section));
        require(doc.hasSection(section) == reread.hasSection(section));
    }

    // Set each named key to a text made from the input; it reads back as set
    // (without its surrounding blanks) and nothing else changes.
    IniDocument edited = doc;
    const QString text = QString::fromUtf8(bytes.left(24)).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    for (const auto& [section, key] : names) {
        if (!edited.set(section, key, text))
            continue;
        require(edited.value(section, key) == text.trimmed());
        const IniDocument written = IniDocument::parse(edited.toBytes());
        require(written.value(section, key) == text.trimmed());
        for (const auto& [otherSection, otherKey] : names) {
            const bool same = otherSection.compare(section, Qt::CaseInsensitive) == 0
                              && otherKey.compare(key, Qt::CaseInsensitive) == 0;
            if (!same)
                require(written.value(otherSection, otherKey) == edited.value(otherSection, otherKey));
        }
    }
    return 0;
}
