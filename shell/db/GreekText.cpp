#include "shell/db/GreekText.h"

#include <QList>
#include <optional>

namespace qv {

QString FoldGreekCase(const QString& text)
{
    // Full Unicode case folding maps final sigma to sigma and keeps accents.
    return text.toCaseFolded();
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

// Greedy matching that remembers only the last "%" and backs up to it: a
// later "%" makes any earlier choice final, so the work is bounded by the
// pattern's length times the text's, never exponential.
bool likeMatch(const QList<LikeToken>& p, const QList<uint>& t)
{
    qsizetype pi = 0, ti = 0;
    qsizetype runAt = -1, runText = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi].kind == LikeToken::AnyRun) {
            runAt = pi++;
            runText = ti;
        } else if (pi < p.size()
                   && (p[pi].kind == LikeToken::AnyOne || p[pi].c == char32_t(t[ti]))) {
            ++pi;
            ++ti;
        } else if (runAt >= 0) {
            pi = runAt + 1;
            ti = ++runText;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == LikeToken::AnyRun)
        ++pi;
    return pi == p.size();
}

} // namespace

int CompareGreekCI(const QString& a, const QString& b)
{
    const QString fa = FoldGreekCase(a);
    const QString fb = FoldGreekCase(b);
    if (fa == fb)
        return 0;
    const int primary = withoutAccents(fa).compare(withoutAccents(fb));
    if (primary != 0)
        return primary < 0 ? -1 : 1;
    return fa.compare(fb) < 0 ? -1 : 1;
}

bool LikeGreekCI(const QString& pattern, const QString& text, QChar escape)
{
    // Whole characters, so that "_" stands for one of them whatever its encoding.
    std::optional<char32_t> esc;
    if (!escape.isNull())
        esc = FoldGreekCase(QString(escape)).toUcs4().value(0);
    return likeMatch(likeTokens(FoldGreekCase(pattern).toUcs4(), esc), FoldGreekCase(text).toUcs4());
}

} // namespace qv
