#include "shell/core/StandardQuestions.h"

namespace qv {

namespace {
constexpr int SelfClosingMs = 4000;

bool yesNo(const QString& text) { return UserPrompt::current().confirm(text); }

bool yesOnly(const QString& text)
{
    return UserPrompt::current().ask(text, PromptKind::Confirmation, {PromptButton::Yes}) == PromptButton::Yes;
}
} // namespace

bool ConfirmSave() { return yesNo(Texts::ConfirmSave); }

PromptButton AskSave()
{
    return UserPrompt::current().ask(Texts::ConfirmSave, PromptKind::Confirmation,
                                     {PromptButton::Yes, PromptButton::No, PromptButton::Cancel});
}

bool ConfirmDelete() { return yesNo(Texts::ConfirmDelete); }
bool ConfirmPrint() { return yesNo(Texts::ConfirmPrint); }
bool ConfirmReprint() { return yesNo(Texts::ConfirmReprint); }
bool AskCreateDatabase() { return yesOnly(Texts::AskCreateDatabase); }
bool AskCreateTables() { return yesOnly(Texts::AskCreateTables); }
void ShowInvalidAfmMessage() { UserPrompt::current().warn(Texts::InvalidAfm); }

PromptButton ShowSelfClosingDialog(const QString& text, PromptKind kind, const QList<PromptButton>& buttons)
{
    return UserPrompt::current().ask(text, kind, buttons, SelfClosingMs);
}

} // namespace qv
