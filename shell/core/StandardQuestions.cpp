/*
 * Puts the fixed questions to whichever UserPrompt is current when the call is made, and reduces
 * the answer to a bool where yes or no is enough.
 */
#include "shell/core/StandardQuestions.h"

namespace qv {

namespace {
constexpr int SelfClosingMs = 4000;

bool yesNo(const QString& text) { return UserPrompt::current().confirm(text); }

// Offers a single button; any answer other than Yes counts as a refusal.
bool yesOnly(const QString& text)
{
    return UserPrompt::current().ask(text, PromptKind::Confirmation, {PromptButton::Yes}) == PromptButton::Yes;
}
} // namespace

bool ConfirmSave() { return yesNo(StandardQuestions::ConfirmSave); }

// Hands back the button itself, so the caller can tell No from Cancel, which the bool of
// ConfirmSave cannot express.
PromptButton AskSave()
{
    return UserPrompt::current().ask(StandardQuestions::ConfirmSave, PromptKind::Confirmation,
                                     {PromptButton::Yes, PromptButton::No, PromptButton::Cancel});
}

bool ConfirmDelete() { return yesNo(StandardQuestions::ConfirmDelete); }
bool ConfirmPrint() { return yesNo(StandardQuestions::ConfirmPrint); }
bool ConfirmReprint() { return yesNo(StandardQuestions::ConfirmReprint); }
bool AskCreateDatabase() { return yesOnly(StandardQuestions::AskCreateDatabase); }
bool AskCreateTables() { return yesOnly(StandardQuestions::AskCreateTables); }
void ShowInvalidAfmMessage() { UserPrompt::current().warn(StandardQuestions::InvalidAfm); }

PromptButton ShowSelfClosingDialog(const QString& text, PromptKind kind, const QList<PromptButton>& buttons)
{
    return UserPrompt::current().ask(text, kind, buttons, SelfClosingMs);
}

} // namespace qv
