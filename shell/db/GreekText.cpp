#include "shell/db/GreekText.h"

#include "shell/core/Errors.h"

#include <QHash>
#include <QList>
#include <optional>
#include <vector>

namespace qv {

QString FoldGreekCase(const QString& text)
{
    // Full Unicode case folding maps final sigma to sigma and keeps accents.
    return text.toCaseFolded();
}

QString GreekSearchKey(const QString& text)
{
    QString key = FoldGreekCase(text);
    qsizetype out = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const qsizetype at = GreekAccentedVowels.indexOf(key[i]);
        if (at < 0)
            key[out++] = key[i];
        else if (at < GreekBareVowels.size())
            key[out++] = GreekBareVowels[at];
    }
    key.truncate(out);
    return key;
}

namespace {

QString withoutAccents(const QString& folded)
{
    const QString decomposed = folded.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    return bare;
}

// One element of a LIKE pattern: a literal character, "_" or "%".
struct LikeToken {
    enum Kind { Literal, AnyOne, AnyRun } kind;
    char32_t c = 0;
};

QList<LikeToken> likeTokens(const QList<uint>& p, std::optional<char32_t> escape)
{
    QList<LikeToken> tokens;
    tokens.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (escape && c == *escape && i + 1 < p.size()) {
            tokens.append(LikeToken{LikeToken::Literal, char32_t(p[++i])});
        } else if (c == U'%') {
            if (tokens.isEmpty() || tokens.last().kind != LikeToken::AnyRun)
                tokens.append(LikeToken{LikeToken::AnyRun});
        } else if (c == U'_') {
            tokens.append(LikeToken{LikeToken::AnyOne});
        } else {
            tokens.append(LikeToken{LikeToken::Literal, c});
        }
    }
    return tokens;
}

// A run of the pattern between two "%": where it starts and ends among the
// tokens, and whether it holds a "_".
struct LikeSegment {
    qsizetype begin = 0, end = 0;
    bool anyOne = false;
    qsizetype size() const { return end - begin; }
};

bool tokenMatches(const LikeToken& p, uint c) { return p.kind == LikeToken::AnyOne || p.c == char32_t(c); }

// The segment at text position at, whole.
bool matchesAt(const QList<LikeToken>& p, const LikeSegment& s, const QList<uint>& t, qsizetype at, qint64& steps)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        ++steps;
        if (!tokenMatches(p[s.begin + i], t[at + i]))
            return false;
    }
    return true;
}

// The first position from `from` at which a segment of literal characters
// lies whole before `limit`, or -1: Knuth-Morris-Pratt, so the work is the
// text's length plus the segment's, whatever the two hold.
qsizetype findLiteral(const QList<LikeToken>& p, const LikeSegment& s, const QList<uint>& t, qsizetype from,
                      qsizetype limit, qint64& steps)
{
    const qsizetype k = s.size();
    const auto at = [&](qsizetype i) { return p[s.begin + i].c; };
    std::vector<qsizetype> border(size_t(k), 0);
    for (qsizetype i = 1, b = 0; i < k; ++i) {
        while (b > 0 && at(i) != at(b)) {
            b = border[size_t(b - 1)];
            ++steps;
        }
        if (at(i) == at(b))
            ++b;
        border[size_t(i)] = b;
        ++steps;
    }
    for (qsizetype i = from, q = 0; i < limit; ++i) {
        while (q > 0 && at(q) != char32_t(t[i])) {
            q = border[size_t(q - 1)];
            ++steps;
        }
        if (at(q) == char32_t(t[i]))
            ++q;
        ++steps;
        if (q == k)
            return i - k + 1;
    }
    return -1;
}

// The same for a segment that holds "_": the positions it may have reached
// are kept as bits (shift-and), one machine word per 64 characters of it.
qsizetype findWithAnyOne(const QList<LikeToken>& p, const LikeSegment& s, const QList<uint>& t, qsizetype from,
                         qsizetype limit, qint64& steps)
{
    const qsizetype k = s.size();
    const qsizetype words = (k + 63) / 64;
    std::vector<quint64> any(size_t(words), 0);
    for (qsizetype i = 0; i < k; ++i)
        if (p[s.begin + i].kind == LikeToken::AnyOne)
            any[size_t(i / 64)] |= quint64(1) << (i % 64);
    QHash<char32_t, std::vector<quint64>> masks;
    for (qsizetype i = 0; i < k; ++i) {
        const LikeToken& token = p[s.begin + i];
        if (token.kind == LikeToken::AnyOne)
            continue;
        auto it = masks.find(token.c);
        if (it == masks.end())
            it = masks.insert(token.c, any);
        (*it)[size_t(i / 64)] |= quint64(1) << (i % 64);
    }
    const qsizetype lastWord = (k - 1) / 64;
    const quint64 lastBit = quint64(1) << ((k - 1) % 64);
    std::vector<quint64> state(size_t(words), 0);
    for (qsizetype i = from; i < limit; ++i) {
        const auto found = masks.constFind(char32_t(t[i]));
        const std::vector<quint64>& mask = found == masks.cend() ? any : *found;
        quint64 carry = 1; // a match may start at every position
        for (qsizetype w = 0; w < words; ++w) {
            const quint64 next = state[size_t(w)] >> 63;
            state[size_t(w)] = ((state[size_t(w)] << 1) | carry) & mask[size_t(w)];
            carry = next;
            ++steps;
        }
        if (state[size_t(lastWord)] & lastBit)
            return i - k + 1;
    }
    return -1;
}

// A pattern split at its "%" runs matches when its first segment begins the
// text, its last one ends it and each one between is found, in order, after
// the one before. Taking the first place each middle segment is found leaves
// the most text for the rest, so nothing is ever tried twice: the work is
// the text's length plus the pattern's (times the words of a segment with
// "_", whose length MaxLikeAnyOneRun bounds).
bool likeMatch(const QList<LikeToken>& p, const QList<uint>& t, qint64& steps)
{
    QList<LikeSegment> segments{LikeSegment{}};
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i].kind == LikeToken::AnyRun) {
            segments.last().end = i;
            segments.append(LikeSegment{i + 1, i + 1});
            continue;
        }
        segments.last().end = i + 1;
        if (p[i].kind == LikeToken::AnyOne)
            segments.last().anyOne = true;
    }
    for (const LikeSegment& s : segments)
        if (s.anyOne && s.size() > MaxLikeAnyOneRun)
            throw Error(QStringLiteral("LIKE or GLOB pattern too complex"));

    const qsizetype n = t.size();
    const LikeSegment& first = segments.first();
    if (segments.size() == 1)
        return first.size() == n && matchesAt(p, first, t, 0, steps);
    const LikeSegment& last = segments.last();
    if (first.size() + last.size() > n || !matchesAt(p, first, t, 0, steps)
        || !matchesAt(p, last, t, n - last.size(), steps))
        return false;
    qsizetype at = first.size();
    const qsizetype limit = n - last.size();
    for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
        const LikeSegment& s = segments[i];
        if (s.size() == 0)
            continue;
        const qsizetype found = s.anyOne ? findWithAnyOne(p, s, t, at, limit, steps) : findLiteral(p, s, t, at, limit, steps);
        if (found < 0)
            return false;
        at = found + s.size();
    }
    return true;
}

} // namespace

int CompareGreekCI(const QString& a, const QString& b)
{
    return CompareGreekCI(GreekCollationKeyOf(a), GreekCollationKeyOf(b));
}

GreekCollationKey GreekCollationKeyOf(const QString& text)
{
    QString folded = FoldGreekCase(text);
    QString bare = withoutAccents(folded);
    return {std::move(folded), std::move(bare)};
}

int CompareGreekCI(const GreekCollationKey& a, const GreekCollationKey& b)
{
    if (a.folded == b.folded)
        return 0;
    const int primary = a.bare.compare(b.bare);
    if (primary != 0)
        return primary < 0 ? -1 : 1;
    return a.folded.compare(b.folded) < 0 ? -1 : 1;
}

bool LikeGreekCI(const QString& pattern, const QString& text, QChar escape, qint64* steps)
{
    // Whole characters, so that "_" stands for one of them whatever its encoding.
    std::optional<char32_t> esc;
    if (!escape.isNull())
        esc = FoldGreekCase(QString(escape)).toUcs4().value(0);
    qint64 counted = 0;
    const bool matches = likeMatch(likeTokens(FoldGreekCase(pattern).toUcs4(), esc), FoldGreekCase(text).toUcs4(), counted);
    if (steps)
        *steps = counted;
    return matches;
}

} // namespace qv
