#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace qv {

// Qt's own texts in Greek: the standard buttons ("Ναι", "Όχι", "Άκυρο",
// "Αποθήκευση"), the message, file and print dialogs, the context menus of the
// fields and the work windows' frames. Qt's Greek catalogues are loaded when
// the system has them; the program's own table covers what they lack and wins
// where both have a text. The default locale becomes Greek (month and day names,
// numbers). Installed for as long as the object lives.
class TGreekQtTexts {
public:
    TGreekQtTexts();
    ~TGreekQtTexts();
    TGreekQtTexts(const TGreekQtTexts&) = delete;
    TGreekQtTexts& operator=(const TGreekQtTexts&) = delete;

    // Whether a catalogue of Qt's own Greek translations was found.
    bool systemCatalogueLoaded() const { return m_systemLoaded; }

    // The program's Greek text of one of Qt's texts; empty when it has none.
    static QString Translate(const char* context, const char* sourceText);

private:
    QTranslator m_system;
    std::unique_ptr<QTranslator> m_ours;
    bool m_systemLoaded = false;
    QLocale m_previousLocale;
};

} // namespace qv
