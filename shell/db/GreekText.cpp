#include "shell/db/GreekText.h"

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

bool likeFrom(const QString& p, qsizetype pi, const QString& t, qsizetype ti, QChar escape)
{
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (!escape.isNull() && pc == escape && pi + 1 < p.size()) {
            if (ti >= t.size() || t[ti] != p[pi + 1])
                return false;
            pi += 2;
            ++ti;
        } else if (pc == QLatin1Char('%')) {
            while (pi < p.size() && p[pi] == QLatin1Char('%'))
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = ti; k <= t.size(); ++k)
                if (likeFrom(p, pi, t, k, escape))
                    return true;
            return false;
        } else if (pc == QLatin1Char('_')) {
            if (ti >= t.size())
                return false;
            ++pi;
            ++ti;
        } else {
            if (ti >= t.size() || t[ti] != pc)
                return false;
            ++pi;
            ++ti;
        }
    }
    return ti == t.size();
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
    return likeFrom(FoldGreekCase(pattern), 0, FoldGreekCase(text), 0, escape);
}

} // namespace qv
