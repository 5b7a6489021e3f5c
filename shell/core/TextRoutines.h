#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// Some character is a letter (Latin or any Unicode letter category).
bool ContainsLetter(const QString& text);

// The integer with leading zeros up to width; a longer number is not cut.
QString ZeroPad(qint64 value, int width);

// Cuts text at every exact occurrence of delimiter and appends the non-empty
// pieces, unchanged and in order, to list; answers list.
QStringList& SplitToList(const QString& text, const QString& delimiter, QStringList& list);
QStringList SplitToList(const QString& text, const QString& delimiter);

// Appends text cut into consecutive pieces of length characters (the last shorter).
void SplitByLength(const QString& text, QStringList& list, int length);

// The text without its last character when that is c.
QString RemoveTrailingChar(const QString& text, QChar c);

// "{ABC-DEF}" -> "abc-def".
QString GuidToBareLower(const QString& text);

bool IntInArray(int value, const QList<int>& values);

// The text of UTF-8 bytes that a byte count may have cut (a library's fixed
// buffer): a character cut in two at the end is left out, not read as "�".
QString Utf8TextCutWhole(QByteArrayView bytes);

} // namespace qv
