#pragma once

#include "shell/core/UserPrompt.h"

namespace qv {

// Message boxes and questions as Qt dialogs, centred on the screen.
class QtUserPrompt : public UserPrompt {
public:
    PromptButton ask(const QString& text, PromptKind kind, const QList<PromptButton>& buttons,
                     int autoCloseMs = 0, PromptButton defaultButton = PromptButton::None) override;
    // The line in a field of its own (TLineToCopyBox).
    void showLineToCopy(const QString& text, PromptKind kind, const QString& line) override;
};

} // namespace qv
