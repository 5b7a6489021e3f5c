/*
 * Text helpers that keep no state between calls: tests, padding, cutting into pieces and decoding
 * bytes. Both SplitToList() forms share one loop, and the list-filling routines append, so what
 * the caller's list already holds stays.
 */
#include "shell/core/TextRoutines.h"

namespace qv {

bool ContainsLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

QString ZeroPad(qint64 value, int width)
{
    // The sign takes one place of the width: -5 at width 4 gives "-005".
    if (value < 0)
        return QLatin1Char('-') + QString::number(-value).rightJustified(width - 1, QLatin1Char('0'));
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QStringList& SplitToList(const QString& text, const QString& delimiter, QStringList& list)
{
    // An empty delimiter would be found at start again and again without moving it on, so the text
    // is taken as one piece.
    if (delimiter.isEmpty()) {
        if (!text.isEmpty())
            list.append(text);
        return list;
    }
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype at = text.indexOf(delimiter, start, Qt::CaseSensitive);
        const qsizetype end = at < 0 ? text.size() : at;
        // Neighbouring, leading and trailing delimiters leave empty pieces, which are skipped:
        // ";a;;b" cut at ";" gives "a" and "b".
        if (end > start)
            list.append(text.mid(start, end - start));
        if (at < 0)
            break;
        start = at + delimiter.size();
    }
    return list;
}

QStringList SplitToList(const QString& text, const QString& delimiter)
{
    QStringList list;
    SplitToList(text, delimiter, list);
    return list;
}

void SplitByLength(const QString& text, QStringList& list, int length)
{
    if (length <= 0 || text.isEmpty())
        return;
    // Rounds up to count the shorter last piece: 10 characters cut by 4 need 3 places.
    list.reserve(list.size() + (text.size() + length - 1) / length);
    for (qsizetype at = 0; at < text.size(); at += length)
        list.append(text.mid(at, length));
}

QString RemoveTrailingChar(const QString& text, QChar c)
{
    // Only one character goes, even when c is repeated: "a;;" without ";" is "a;".
    if (!text.isEmpty() && text.back() == c)
        return text.left(text.size() - 1);
    return text;
}

QString GuidToBareLower(const QString& text)
{
    QString bare = text;
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return bare.toLower();
}

bool IntInArray(int value, const QList<int>& values) { return values.contains(value); }

QString Utf8TextCutWhole(QByteArrayView bytes)
{
    // Back over the continuation bytes (10xxxxxx) to the last character's
    // first byte; fewer bytes after it than that byte announces: cut.
    qsizetype first = bytes.size();
    // At most three steps back, as a UTF-8 character has no more than three continuation bytes.
    while (first > 0 && bytes.size() - first < 3 && (uchar(bytes[first - 1]) & 0xC0) == 0x80)
        --first;
    if (first > 0) {
        const uchar lead = uchar(bytes[first - 1]);
        const qsizetype length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        // For the bytes 41 E2 82 the lead E2 announces 3 but only 2 are there, so the text is cut
        // back to 41.
        if (bytes.size() - (first - 1) < length)
            bytes.truncate(first - 1);
    }
    return QString::fromUtf8(bytes);
}

} // namespace qv
