#pragma once

#include "shell/core/UserPrompt.h"

namespace qv {

// The program's standard questions, asked through UserPrompt::current().
bool ConfirmSave();            // "Καταχώριση αλλαγών ;" Yes/No
PromptButton AskSave();        // same text, Yes/No/Cancel
bool ConfirmDelete();          // "Διαγραφή εγγραφής ;"
bool ConfirmPrint();           // "Να εκτυπωθεί το παραστατικό ;"
bool ConfirmReprint();         // already printed, print again?
bool AskCreateDatabase();      // Yes only
bool AskCreateTables();        // Yes only
void ShowInvalidAfmMessage();  // "Το ΑΦΜ δεν είναι σωστό."

// A message box that closes itself after 4 seconds (answer Cancel then).
PromptButton ShowSelfClosingDialog(const QString& text, PromptKind kind, const QList<PromptButton>& buttons);

// The texts of the standard questions.
struct StandardQuestions {
    static inline const QString ConfirmSave = QStringLiteral("Καταχώριση αλλαγών ;");
    static inline const QString ConfirmDelete = QStringLiteral("Διαγραφή εγγραφής ;");
    static inline const QString ConfirmPrint = QStringLiteral("Να εκτυπωθεί το παραστατικό ;");
    static inline const QString ConfirmReprint =
        QStringLiteral("Το παραστατικό έχει ήδη εκτυπωθεί.\r\nΘέλετε να επανεκτυπώσετε το παραστατικό ;");
    static inline const QString AskCreateDatabase = QStringLiteral("Η βαση δεδομένων δεν υπάρχει. Να δημιουργηθεί ;");
    static inline const QString AskCreateTables =
        QStringLiteral("Οι πίνακες της βάσης δεν υπάρχουν.\r\nΝα δημιουργηθούν ;");
    static inline const QString InvalidAfm = QStringLiteral("Το ΑΦΜ δεν είναι σωστό.");
};

} // namespace qv
