/*
 * Checks that Qt's own widgets show Greek while a TGreekQtTexts object is alive and English again
 * once it is gone. The first test answers a modal question asked through QtUserPrompt from a zero
 * timer, noting its button texts on the way, and then looks at a plain button box. The second
 * reads a file dialog and the default QLocale inside a block, and builds a message box after the
 * block has ended.
 */
#include "shell/ui/GreekQtTexts.h"
#include "shell/ui/QtUserPrompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Drops the '&' that marks a mnemonic, so "&Yes" compares as "Yes". A null button gives "(none)",
// which shows up as a failed comparison and not as a crash.
QString shown(const QAbstractButton* b) { return b ? QString(b->text()).remove(QLatin1Char('&')) : QStringLiteral("(none)"); }

} // namespace

TEST(GreekQtTexts, TheProgramsQuestionsShowGreekButtons)
{
    TGreekQtTexts greek;
    QtUserPrompt prompt;
    QStringList buttons;
    // The box is modal: read it as the user sees it, then answer "Όχι".
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            buttons << shown(box->button(b));
        // The texts are read before this click, because the click closes the box and lets ask()
        // return.
        box->button(QMessageBox::No)->click();
    });
    const PromptButton answer = prompt.ask(QStringLiteral("Καταχώριση αλλαγών ;"), PromptKind::Confirmation,
                                           {PromptButton::Yes, PromptButton::No, PromptButton::Cancel});
    EXPECT_EQ(answer, PromptButton::No);
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ναι"), QStringLiteral("Όχι"), QStringLiteral("Άκυρο")}));

    QDialogButtonBox save(QDialogButtonBox::Save | QDialogButtonBox::Ok | QDialogButtonBox::Close);
    EXPECT_EQ(shown(save.button(QDialogButtonBox::Save)), QStringLiteral("Αποθήκευση"));
    EXPECT_EQ(shown(save.button(QDialogButtonBox::Close)), QStringLiteral("Κλείσιμο"));
}

TEST(GreekQtTexts, FileDialogsAndCalendarsSpeakGreekAndEnglishComesBackAfter)
{
    {
        TGreekQtTexts greek;
        QFileDialog dialog(nullptr, QStringLiteral("Αποθήκευση αρχείου ως"));
        // Qt's own dialog is built from QLabel children that findChildren() can reach; a native
        // one would offer none to read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel* l : dialog.findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Αναζήτηση σε:"))) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("Ό&νομα αρχείου:"))) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QLocale().language(), QLocale::Greek);
        EXPECT_EQ(QLocale().standaloneMonthName(3), QStringLiteral("Μάρτιος"));
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    }
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown(box.button(QMessageBox::Yes)), QStringLiteral("Yes"));
}
