#include "shell/ui/GreekQtTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>

namespace qv {

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* greek;
};

// Qt's texts as its classes ask for them (context, source) and their Greek.
const Text Texts[] = {
    // Standard buttons, by the generic theme and the desktop's.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Αποθήκευση"},
    {"QPlatformTheme", "Save All", "Αποθήκευση όλων"},
    {"QPlatformTheme", "Open", "Άνοιγμα"},
    {"QPlatformTheme", "&Yes", "&Ναι"},
    {"QPlatformTheme", "Yes to &All", "Ναι σε &όλα"},
    {"QPlatformTheme", "&No", "Ό&χι"},
    {"QPlatformTheme", "N&o to All", "Όχι σε ό&λα"},
    {"QPlatformTheme", "Abort", "Διακοπή"},
    {"QPlatformTheme", "Retry", "Επανάληψη"},
    {"QPlatformTheme", "Ignore", "Παράβλεψη"},
    {"QPlatformTheme", "Close", "Κλείσιμο"},
    {"QPlatformTheme", "Cancel", "Άκυρο"},
    {"QPlatformTheme", "Discard", "Απόρριψη"},
    {"QPlatformTheme", "Help", "Βοήθεια"},
    {"QPlatformTheme", "Apply", "Εφαρμογή"},
    {"QPlatformTheme", "Reset", "Επαναφορά"},
    {"QPlatformTheme", "Restore Defaults", "Επαναφορά προεπιλογών"},
    {"QGnomeTheme", "&OK", "&OK"},
    {"QGnomeTheme", "&Save", "&Αποθήκευση"},
    {"QGnomeTheme", "&Cancel", "&Άκυρο"},
    {"QGnomeTheme", "&Close", "&Κλείσιμο"},
    {"QGnomeTheme", "Close without Saving", "Κλείσιμο χωρίς αποθήκευση"},
    {"QMessageBox", "Show Details...", "Εμφάνιση λεπτομερειών..."},
    {"QMessageBox", "Hide Details...", "Απόκρυψη λεπτομερειών..."},
    {"QMessageBox", "OK", "OK"},
    {"QInputDialog", "Enter a value:", "Δώστε μια τιμή:"},
    {"QProgressDialog", "Cancel", "Άκυρο"},
    // The file dialog.
    {"QFileDialog", "Look in:", "Αναζήτηση σε:"},
    {"QFileDialog", "File &name:", "Ό&νομα αρχείου:"},
    {"QFileDialog", "Files of type:", "Αρχεία τύπου:"},
    {"QFileDialog", "&Open", "Ά&νοιγμα"},
    {"QFileDialog", "&Save", "&Αποθήκευση"},
    {"QFileDialog", "&Choose", "&Επιλογή"},
    {"QFileDialog", "Open", "Άνοιγμα"},
    {"QFileDialog", "Save As", "Αποθήκευση ως"},
    {"QFileDialog", "Find Directory", "Επιλογή φακέλου"},
    {"QFileDialog", "Back", "Πίσω"},
    {"QFileDialog", "Forward", "Εμπρός"},
    {"QFileDialog", "Parent Directory", "Γονικός φάκελος"},
    {"QFileDialog", "Create New Folder", "Νέος φάκελος"},
    {"QFileDialog", "List View", "Λίστα"},
    {"QFileDialog", "Detail View", "Λεπτομέρειες"},
    {"QFileDialog", "Go back", "Πίσω"},
    {"QFileDialog", "Go forward", "Εμπρός"},
    {"QFileDialog", "Go to the parent directory", "Στον γονικό φάκελο"},
    {"QFileDialog", "Create a New Folder", "Δημιουργία νέου φακέλου"},
    {"QFileDialog", "Change to list view mode", "Προβολή σε λίστα"},
    {"QFileDialog", "Change to detail view mode", "Προβολή με λεπτομέρειες"},
    {"QFileDialog", "Sidebar", "Θέσεις"},
    {"QFileDialog", "List of places and bookmarks", "Θέσεις και σελιδοδείκτες"},
    {"QFileDialog", "&Rename", "&Μετονομασία"},
    {"QFileDialog", "&Delete", "&Διαγραφή"},
    {"QFileDialog", "Show &hidden files", "Εμφάνιση &κρυφών αρχείων"},
    {"QFileDialog", "&New Folder", "&Νέος φάκελος"},
    {"QFileDialog", "New Folder", "Νέος φάκελος"},
    {"QFileDialog", "Directory:", "Φάκελος:"},
    {"QFileDialog", "Directories", "Φάκελοι"},
    {"QFileDialog", "Files", "Αρχεία"},
    {"QFileDialog", "All Files (*)", "Όλα τα αρχεία (*)"},
    {"QFileDialog", "Recent Places", "Πρόσφατες θέσεις"},
    {"QFileDialog", "Show ", "Εμφάνιση "},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Να διαγραφεί το '%1';"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "Το '%1' προστατεύεται από εγγραφή.\nΝα διαγραφεί παρ' όλα αυτά;"},
    {"QFileDialog", "Could not delete directory.", "Ο φάκελος δεν διαγράφηκε."},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nΤο αρχείο δεν βρέθηκε.\nΕλέγξτε το όνομα του αρχείου."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nΟ φάκελος δεν βρέθηκε.\nΕλέγξτε το όνομα του φακέλου."},
    {"QFileSystemModel", "Name", "Όνομα"},
    {"QFileSystemModel", "Size", "Μέγεθος"},
    {"QFileSystemModel", "Type", "Τύπος"},
    {"QFileSystemModel", "Kind", "Είδος"},
    {"QFileSystemModel", "Date Modified", "Τροποποίηση"},
    {"QFileSystemModel", "Computer", "Υπολογιστής"},
    {"QFileSystemModel", "My Computer", "Ο υπολογιστής μου"},
    {"QAbstractFileIconProvider", "Drive", "Μονάδα δίσκου"},
    {"QAbstractFileIconProvider", "Folder", "Φάκελος"},
    {"QAbstractFileIconProvider", "File Folder", "Φάκελος"},
    {"QAbstractFileIconProvider", "File", "Αρχείο"},
    {"QAbstractFileIconProvider", "%1 File", "Αρχείο %1"},
    // The context menus of fields.
    {"QLineEdit", "&Undo", "&Αναίρεση"},
    {"QLineEdit", "&Redo", "Ακύρωση α&ναίρεσης"},
    {"QLineEdit", "Cu&t", "Απο&κοπή"},
    {"QLineEdit", "&Copy", "Α&ντιγραφή"},
    {"QLineEdit", "&Paste", "Επι&κόλληση"},
    {"QLineEdit", "Delete", "Διαγραφή"},
    {"QLineEdit", "Select All", "Επιλογή όλων"},
    {"QWidgetTextControl", "&Undo", "&Αναίρεση"},
    {"QWidgetTextControl", "&Redo", "Ακύρωση α&ναίρεσης"},
    {"QWidgetTextControl", "Cu&t", "Απο&κοπή"},
    {"QWidgetTextControl", "&Copy", "Α&ντιγραφή"},
    {"QWidgetTextControl", "&Paste", "Επι&κόλληση"},
    {"QWidgetTextControl", "Delete", "Διαγραφή"},
    {"QWidgetTextControl", "Select All", "Επιλογή όλων"},
    {"QWidgetTextControl", "Copy &Link Location", "Αντιγραφή &συνδέσμου"},
    {"QAbstractSpinBox", "&Select All", "&Επιλογή όλων"},
    {"QAbstractSpinBox", "&Step up", "&Αύξηση"},
    {"QAbstractSpinBox", "Step &down", "&Μείωση"},
    {"QScrollBar", "Scroll here", "Κύλιση εδώ"},
    {"QScrollBar", "Left edge", "Αριστερό άκρο"},
    {"QScrollBar", "Top", "Αρχή"},
    {"QScrollBar", "Right edge", "Δεξί άκρο"},
    {"QScrollBar", "Bottom", "Τέλος"},
    {"QScrollBar", "Page left", "Σελίδα αριστερά"},
    {"QScrollBar", "Page up", "Σελίδα πάνω"},
    {"QScrollBar", "Page right", "Σελίδα δεξιά"},
    {"QScrollBar", "Page down", "Σελίδα κάτω"},
    {"QScrollBar", "Scroll left", "Κύλιση αριστερά"},
    {"QScrollBar", "Scroll up", "Κύλιση πάνω"},
    {"QScrollBar", "Scroll right", "Κύλιση δεξιά"},
    {"QScrollBar", "Scroll down", "Κύλιση κάτω"},
    {"QTabBar", "Scroll Left", "Κύλιση αριστερά"},
    {"QTabBar", "Scroll Right", "Κύλιση δεξιά"},
    {"QTabBar", "Close Tab", "Κλείσιμο καρτέλας"},
    // The frames of the work windows.
    {"QMdiSubWindow", "&Restore", "&Επαναφορά"},
    {"QMdiSubWindow", "&Move", "Μετα&κίνηση"},
    {"QMdiSubWindow", "&Size", "&Μέγεθος"},
    {"QMdiSubWindow", "Mi&nimize", "Ελα&χιστοποίηση"},
    {"QMdiSubWindow", "Ma&ximize", "Μεγι&στοποίηση"},
    {"QMdiSubWindow", "Stay on &Top", "Πάντα &μπροστά"},
    {"QMdiSubWindow", "&Close", "&Κλείσιμο"},
    {"QMdiSubWindow", "Minimize", "Ελαχιστοποίηση"},
    {"QMdiSubWindow", "Maximize", "Μεγιστοποίηση"},
    {"QMdiSubWindow", "Unshade", "Ανάπτυξη"},
    {"QMdiSubWindow", "Shade", "Σύμπτυξη"},
    {"QMdiSubWindow", "Restore Down", "Επαναφορά"},
    {"QMdiSubWindow", "Restore", "Επαναφορά"},
    {"QMdiSubWindow", "Close", "Κλείσιμο"},
    {"QMdiSubWindow", "Help", "Βοήθεια"},
    {"QMdiSubWindow", "Menu", "Μενού"},
    // Printing.
    {"QPrintDialog", "Print", "Εκτύπωση"},
    {"QPrintDialog", "&Print", "&Εκτύπωση"},
    {"QPrintDialog", "&Options >>", "&Επιλογές >>"},
    {"QPrintDialog", "&Options <<", "&Επιλογές <<"},
    {"QPrintDialog", "All Pages", "Όλες οι σελίδες"},
    {"QPrintDialog", "Odd Pages", "Μονές σελίδες"},
    {"QPrintDialog", "Even Pages", "Ζυγές σελίδες"},
    {"QPrintDialog", "Local file", "Αρχείο"},
    {"QPrintDialog", "Print to File (PDF)", "Εκτύπωση σε αρχείο (PDF)"},
    {"QPrintDialog", "Write PDF file", "Εγγραφή αρχείου PDF"},
    {"QPrintDialog", "Print To File ...", "Εκτύπωση σε αρχείο ..."},
    {"QPrintSettingsOutput", "Copies", "Αντίγραφα"},
    {"QPrintSettingsOutput", "Copies:", "Αντίγραφα:"},
    {"QPrintSettingsOutput", "Collate", "Συρραφή"},
    {"QPrintSettingsOutput", "Reverse", "Αντίστροφη σειρά"},
    {"QPrintSettingsOutput", "Options", "Επιλογές"},
    {"QPrintSettingsOutput", "Color Mode", "Χρώμα"},
    {"QPrintSettingsOutput", "Color", "Έγχρωμη"},
    {"QPrintSettingsOutput", "Grayscale", "Ασπρόμαυρη"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Εκτύπωση διπλής όψης"},
    {"QPrintSettingsOutput", "Off", "Όχι"},
    {"QPrintSettingsOutput", "Long side binding", "Δέσιμο στη μακριά πλευρά"},
    {"QPrintSettingsOutput", "Short side binding", "Δέσιμο στη στενή πλευρά"},
    {"QPrintSettingsOutput", "Print range", "Εύρος εκτύπωσης"},
    {"QPrintSettingsOutput", "Print all", "Όλες οι σελίδες"},
    {"QPrintSettingsOutput", "Pages from", "Σελίδες από"},
    {"QPrintSettingsOutput", "to", "έως"},
    {"QPrintSettingsOutput", "Pages", "Σελίδες"},
    {"QPrintSettingsOutput", "Current Page", "Τρέχουσα σελίδα"},
    {"QPrintSettingsOutput", "Selection", "Επιλογή"},
    {"QPrintSettingsOutput", "Page Set:", "Σελίδες:"},
    {"QPrintSettingsOutput", "Output Settings", "Ρυθμίσεις εκτύπωσης"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Σελίδες ή περιοχές σελίδων χωρισμένες με κόμμα· μια περιοχή είναι δύο αριθμοί με παύλα ανάμεσα. Π.χ. το "
     "3,5-7,9 τυπώνει τις σελίδες 3, 5, 6, 7 και 9."},
    {"QPrintWidget", "Printer", "Εκτυπωτής"},
    {"QPrintWidget", "&Name:", "Ό&νομα:"},
    {"QPrintWidget", "P&roperties", "Ι&διότητες"},
    {"QPrintWidget", "Location:", "Θέση:"},
    {"QPrintWidget", "Preview", "Προεπισκόπηση"},
    {"QPrintWidget", "Type:", "Τύπος:"},
    {"QPrintWidget", "Output &file:", "Αρχείο ε&ξόδου:"},
    {"QPrintPreviewDialog", "Print Preview", "Προεπισκόπηση εκτύπωσης"},
    {"QPrintPreviewDialog", "Next page", "Επόμενη σελίδα"},
    {"QPrintPreviewDialog", "Previous page", "Προηγούμενη σελίδα"},
    {"QPrintPreviewDialog", "First page", "Πρώτη σελίδα"},
    {"QPrintPreviewDialog", "Last page", "Τελευταία σελίδα"},
    {"QPrintPreviewDialog", "Fit width", "Προσαρμογή στο πλάτος"},
    {"QPrintPreviewDialog", "Fit page", "Ολόκληρη η σελίδα"},
    {"QPrintPreviewDialog", "Zoom in", "Μεγέθυνση"},
    {"QPrintPreviewDialog", "Zoom out", "Σμίκρυνση"},
    {"QPrintPreviewDialog", "Portrait", "Κατακόρυφα"},
    {"QPrintPreviewDialog", "Landscape", "Οριζόντια"},
    {"QPrintPreviewDialog", "Show single page", "Μία σελίδα"},
    {"QPrintPreviewDialog", "Show facing pages", "Αντικριστές σελίδες"},
    {"QPrintPreviewDialog", "Show overview of all pages", "Όλες οι σελίδες"},
    {"QPrintPreviewDialog", "Print", "Εκτύπωση"},
    {"QPrintPreviewDialog", "Page setup", "Διαμόρφωση σελίδας"},
    {"QPrintPreviewDialog", "Export to PDF", "Εξαγωγή σε PDF"},
};

QString key(const char* context, const char* source)
{
    return QString::fromUtf8(context) + QLatin1Char('\x1f') + QString::fromUtf8(source);
}

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> t;
        for (const Text& text : Texts)
            t.insert(key(text.context, text.source), QString::fromUtf8(text.greek));
        return t;
    }();
    return texts;
}

class GreekTable : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return TGreekQtTexts::Translate(context, sourceText);
    }
};

} // namespace

QString TGreekQtTexts::Translate(const char* context, const char* sourceText)
{
    if (!context || !sourceText)
        return {};
    return table().value(key(context, sourceText));
}

TGreekQtTexts::TGreekQtTexts() : m_ours(std::make_unique<GreekTable>()), m_previousLocale(QLocale())
{
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    QLocale::setDefault(greek);
    // Qt's own catalogues first: a translator installed later is asked first.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    m_systemLoaded = m_system.load(greek, QStringLiteral("qt"), QStringLiteral("_"), folder)
                     || m_system.load(greek, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (m_systemLoaded)
        QCoreApplication::installTranslator(&m_system);
    QCoreApplication::installTranslator(m_ours.get());
}

TGreekQtTexts::~TGreekQtTexts()
{
    QCoreApplication::removeTranslator(m_ours.get());
    if (m_systemLoaded)
        QCoreApplication::removeTranslator(&m_system);
    QLocale::setDefault(m_previousLocale);
}

} // namespace qv
