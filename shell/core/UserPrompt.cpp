/*
 * Holds the installed prompt in an atomic pointer, where null stands for the fallback, so
 * current() has one to give before any install(). The pointer does not own the prompt, which must
 * stay alive while it is installed.
 */
#include "shell/core/UserPrompt.h"

#include <QTextStream>
#include <atomic>
#include <cstdio>

namespace qv {

namespace {

class FallbackPrompt : public UserPrompt {
public:
    PromptButton ask(const QString& text, PromptKind, const QList<PromptButton>& buttons, int, PromptButton) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // Offered Yes and No, this answers No, so confirm() is false when nobody can be asked.
        for (PromptButton cautious : {PromptButton::Cancel, PromptButton::No})
            if (buttons.contains(cautious))
                return cautious;
        return buttons.isEmpty() ? PromptButton::None : buttons.first();
    }
    void showLineToCopy(const QString& text, PromptKind, const QString& line) override
    {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(line));
    }
};

FallbackPrompt g_fallback;
std::atomic<UserPrompt*> g_installedPrompt{nullptr};

} // namespace

UserPrompt& UserPrompt::current()
{
    UserPrompt* p = g_installedPrompt.load();
    return p ? *p : g_fallback;
}

// The fallback's own address, which ScopedUserPrompt may hand back from current(), is stored as
// null.
void UserPrompt::install(UserPrompt* prompt) { g_installedPrompt.store(prompt == &g_fallback ? nullptr : prompt); }

} // namespace qv
