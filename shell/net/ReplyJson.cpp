/*
 * Measures bracket nesting in one pass over the raw text, so that ParseReplyJson() can refuse deep
 * input before the parser builds anything.
 */
#include "shell/net/ReplyJson.h"

namespace qv {

bool JsonNestsDeeperThan(QByteArrayView text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[" passes and "[[[" returns true at the third bracket.
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace qv
