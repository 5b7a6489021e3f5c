/*
 * Gives Greek to the texts that Qt's own dialogs, menus and buttons show, and makes Greek the
 * default locale while a TGreekQtTexts object lives. A constant array of context, source and Greek
 * becomes a hash at the first lookup. Qt asks the installed GreekTable, which passes the question
 * on to TGreekQtTexts::Translate. A text found there ends the search; an unknown one goes on to
 * the translators installed earlier, Qt's Greek catalogue among them if it was loaded, and
 * otherwise stays as in the source. The constructor needs the application object to exist, and the
 * destructor takes back what was set.
 */
#include "shell/ui/GreekQtTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>

namespace qv {

namespace {

// One row of the table below. Its pointers lead to string literals, so nothing has to be freed and
// the array is ready before any code runs. Context and source together identify a row: the same
// words asked for by another class need a row of their own, which is why "Cancel" stands under
// both QPlatformTheme and QProgressDialog.
struct Text {
    // The name Qt asks under, as a rule the class whose tr() is called. It is compared letter by
    // letter, and a row under a wrong context gives no error: it is simply never found, and the
    // text shows as if the row were not there.
    const char* context;
    // The text exactly as Qt passes it, with its "&", line breaks, placeholders and spaces at the
    // end, as in "Show ". Under QFileDialog "Open" and "&Open" are two rows, and so are "All Files
    // (*)" and "All files (*)". A Qt that words a text differently no longer finds its row.
    const char* source;
    // What is shown instead, in UTF-8. The placeholders must stay, since Qt fills them in after
    // the lookup, but they may move: "%1 File" becomes "Αρχείο %1", which for PDF reads "Αρχείο
    // PDF". The "&" marks the letter of the keyboard shortcut and belongs to the Greek word, so it
    // need not stand where the English one does; two entries of one menu should not share a
    // letter.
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
    {"QUnicodeControlCharacterMenu", "Insert Unicode control character", "Εισαγωγή χαρακτήρα ελέγχου Unicode"},
    {"QUnicodeControlCharacterMenu", "LRM Left-to-right mark", "LRM Σήμα κατεύθυνσης από αριστερά προς δεξιά"},
    {"QUnicodeControlCharacterMenu", "RLM Right-to-left mark", "RLM Σήμα κατεύθυνσης από δεξιά προς αριστερά"},
    {"QUnicodeControlCharacterMenu", "ZWJ Zero width joiner", "ZWJ Σύνδεσμος μηδενικού πλάτους"},
    {"QUnicodeControlCharacterMenu", "ZWNJ Zero width non-joiner", "ZWNJ Διαχωριστής μηδενικού πλάτους"},
    {"QUnicodeControlCharacterMenu", "ZWSP Zero width space", "ZWSP Κενό μηδενικού πλάτους"},
    {"QUnicodeControlCharacterMenu", "LRE Start of left-to-right embedding", "LRE Αρχή ενσωμάτωσης από αριστερά προς δεξιά"},
    {"QUnicodeControlCharacterMenu", "RLE Start of right-to-left embedding", "RLE Αρχή ενσωμάτωσης από δεξιά προς αριστερά"},
    {"QUnicodeControlCharacterMenu", "LRO Start of left-to-right override", "LRO Αρχή επιβολής από αριστερά προς δεξιά"},
    {"QUnicodeControlCharacterMenu", "RLO Start of right-to-left override", "RLO Αρχή επιβολής από δεξιά προς αριστερά"},
    {"QUnicodeControlCharacterMenu", "PDF Pop directional formatting", "PDF Τέλος μορφοποίησης κατεύθυνσης"},
    {"QUnicodeControlCharacterMenu", "LRI Left-to-right isolate", "LRI Απομόνωση από αριστερά προς δεξιά"},
    {"QUnicodeControlCharacterMenu", "RLI Right-to-left isolate", "RLI Απομόνωση από δεξιά προς αριστερά"},
    {"QUnicodeControlCharacterMenu", "FSI First strong isolate", "FSI Απομόνωση κατά τον πρώτο ισχυρό χαρακτήρα"},
    {"QUnicodeControlCharacterMenu", "PDI Pop directional isolate", "PDI Τέλος απομόνωσης κατεύθυνσης"},
    {"QAbstractFileIconProvider", "Alias", "Συντόμευση"},
    {"QAbstractFileIconProvider", "Shortcut", "Συντόμευση"},
    {"QAbstractFileIconProvider", "Unknown", "Άγνωστο"},
    {"QFileDialog", "All files (*)", "Όλα τα αρχεία (*)"},
    {"QFileDialog", "Delete", "Διαγραφή"},
    {"QFileDialog", "Remove", "Αφαίρεση"},
    {"QDialogButtonBox", "OK", "OK"},
    {"QErrorMessage", "&Show this message again", "&Να εμφανίζεται ξανά το μήνυμα"},
    {"QErrorMessage", "&OK", "&OK"},
    {"QErrorMessage", "Debug Message:", "Μήνυμα αποσφαλμάτωσης:"},
    {"QErrorMessage", "Warning:", "Προειδοποίηση:"},
    {"QErrorMessage", "Critical Error:", "Σοβαρό σφάλμα:"},
    {"QErrorMessage", "Fatal Error:", "Μοιραίο σφάλμα:"},
    {"QErrorMessage", "Information:", "Πληροφορία:"},
    {"QWhatsThisAction", "What's This?", "Τι είναι αυτό;"},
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
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "Το %1 είναι φάκελος.\nΔώστε άλλο όνομα αρχείου."},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "Στο αρχείο %1 δεν γίνεται εγγραφή.\nΔώστε άλλο όνομα αρχείου."},
    {"QPrintDialog", "Invalid Pages Definition", "Λάθος στις σελίδες"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and make "
     "sure ranges do not intersect with each other.",
     "Το %1 δεν είναι γραμμένο σωστά: χωρίστε σελίδες και περιοχές με ',', γράψτε μια περιοχή με '-' και μην αφήνετε "
     "δύο περιοχές να επικαλύπτονται."},
    {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.",
     "Η σελίδα «από» δεν μπορεί να είναι μετά τη σελίδα «έως»."},
    {"QPrintDialog", "Duplex Settings Conflicts", "Ασυμφωνία στην εκτύπωση διπλής όψης"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "Οι ρυθμίσεις διπλής όψης δεν συμφωνούν. Να διορθωθούν;"},
    {"QPrintDialog", "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\nPlease turn one of those options off.",
     "Οι επιλογές «Σελίδες ανά φύλλο» και «Σελίδες» δεν γίνονται μαζί.\nΚλείστε τη μία από τις δύο."},
    {"QPrintDialog", "1 (1x1)", "1 (1x1)"},
    {"QPrintDialog", "2 (2x1)", "2 (2x1)"},
    {"QPrintDialog", "4 (2x2)", "4 (2x2)"},
    {"QPrintDialog", "6 (2x3)", "6 (2x3)"},
    {"QPrintDialog", "9 (3x3)", "9 (3x3)"},
    {"QPrintDialog", "16 (4x4)", "16 (4x4)"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Αριστερά προς δεξιά, πάνω προς κάτω"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Αριστερά προς δεξιά, κάτω προς πάνω"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Δεξιά προς αριστερά, κάτω προς πάνω"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "Δεξιά προς αριστερά, πάνω προς κάτω"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Κάτω προς πάνω, αριστερά προς δεξιά"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Κάτω προς πάνω, δεξιά προς αριστερά"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Πάνω προς κάτω, αριστερά προς δεξιά"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Πάνω προς κάτω, δεξιά προς αριστερά"},
    {"QPrintPropertiesDialog", "Printer Properties", "Ιδιότητες εκτυπωτή"},
    {"QPrintPropertiesDialog", "Job Options", "Επιλογές εργασίας"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "Ασυμφωνία στη διαμόρφωση σελίδας"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "Οι ρυθμίσεις της σελίδας δεν συμφωνούν. Να διορθωθούν;"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "Ασυμφωνία στις ρυθμίσεις για προχωρημένους"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "Κάποιες ρυθμίσεις για προχωρημένους δεν συμφωνούν. Να διορθωθούν;"},
    {"QPrintPropertiesWidget", "Form", "Ιδιότητες"},
    {"QPrintPropertiesWidget", "Page", "Σελίδα"},
    {"QPrintPropertiesWidget", "Advanced", "Για προχωρημένους"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Κάποιες ρυθμίσεις δεν συμφωνούν· διορθώστε τες."},
    {"QPrintSettingsOutput", "Form", "Ρυθμίσεις"},
    {"QPrintWidget", "Form", "Εκτυπωτής"},
    {"QPrintWidget", "...", "..."},
    {"QPageSetupWidget", "Form", "Σελίδα"},
    {"QPageSetupWidget", "Paper", "Χαρτί"},
    {"QPageSetupWidget", "Page size:", "Μέγεθος σελίδας:"},
    {"QPageSetupWidget", "Width:", "Πλάτος:"},
    {"QPageSetupWidget", "Height:", "Ύψος:"},
    {"QPageSetupWidget", "Paper source:", "Τροφοδοσία χαρτιού:"},
    {"QPageSetupWidget", "Orientation", "Προσανατολισμός"},
    {"QPageSetupWidget", "Portrait", "Κατακόρυφα"},
    {"QPageSetupWidget", "Landscape", "Οριζόντια"},
    {"QPageSetupWidget", "Reverse landscape", "Οριζόντια ανάποδα"},
    {"QPageSetupWidget", "Reverse portrait", "Κατακόρυφα ανάποδα"},
    {"QPageSetupWidget", "Margins", "Περιθώρια"},
    {"QPageSetupWidget", "top margin", "επάνω περιθώριο"},
    {"QPageSetupWidget", "left margin", "αριστερό περιθώριο"},
    {"QPageSetupWidget", "right margin", "δεξί περιθώριο"},
    {"QPageSetupWidget", "bottom margin", "κάτω περιθώριο"},
    {"QPageSetupWidget", "Page Layout", "Διάταξη σελίδων"},
    {"QPageSetupWidget", "Page order:", "Σειρά σελίδων:"},
    {"QPageSetupWidget", "Pages per sheet:", "Σελίδες ανά φύλλο:"},
    {"QPageSetupWidget", "Custom", "Άλλο μέγεθος"},
    {"QPageSetupWidget", "Millimeters (mm)", "Χιλιοστά (mm)"},
    {"QPageSetupWidget", "Inches (in)", "Ίντσες (in)"},
    {"QPageSetupWidget", "Points (pt)", "Στιγμές (pt)"},
    {"QPageSetupWidget", "Pica (P̸)", "Πίκα (P̸)"},
    {"QPageSetupWidget", "Didot (DD)", "Ντιντό (DD)"},
    {"QPageSetupWidget", "Cicero (CC)", "Σισερό (CC)"},
    {"QPageSetupWidget", "mm", "mm"},
    {"QPageSetupWidget", "in", "in"},
    {"QPageSetupWidget", "pt", "pt"},
    {"QPageSetupWidget", "P̸", "P̸"},
    {"QPageSetupWidget", "DD", "DD"},
    {"QPageSetupWidget", "CC", "CC"},
    {"QPageSize", "Custom", "Άλλο μέγεθος"},
    {"QPageSize", "Custom (%1mm x %2mm)", "Άλλο μέγεθος (%1mm x %2mm)"},
    {"QPageSize", "Custom (%1pt x %2pt)", "Άλλο μέγεθος (%1pt x %2pt)"},
    {"QPageSize", "Custom (%1in x %2in)", "Άλλο μέγεθος (%1in x %2in)"},
    {"QPageSize", "Custom (%1pc x %2pc)", "Άλλο μέγεθος (%1pc x %2pc)"},
    {"QPageSize", "Custom (%1DD x %2DD)", "Άλλο μέγεθος (%1DD x %2DD)"},
    {"QPageSize", "Custom (%1CC x %2CC)", "Άλλο μέγεθος (%1CC x %2CC)"},
    {"QCupsJobWidget", "Job", "Εργασία"},
    {"QCupsJobWidget", "Job Control", "Έλεγχος εργασίας"},
    {"QCupsJobWidget", "Scheduled printing:", "Χρόνος εκτύπωσης:"},
    {"QCupsJobWidget", "Print Immediately", "Αμέσως"},
    {"QCupsJobWidget", "Hold Indefinitely", "Σε αναμονή"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", "Ημέρα (06:00 έως 17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", "Νύχτα (18:00 έως 05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "Δεύτερη βάρδια (16:00 έως 23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "Τρίτη βάρδια (00:00 έως 07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "Σαββατοκύριακο (Σάββατο έως Κυριακή)"},
    {"QCupsJobWidget", "Specific Time", "Ορισμένη ώρα"},
    {"QCupsJobWidget", "Billing information:", "Στοιχεία χρέωσης:"},
    {"QCupsJobWidget", "Job priority:", "Προτεραιότητα εργασίας:"},
    {"QCupsJobWidget", "Banner Pages", "Σελίδες διαχωρισμού"},
    {"QCupsJobWidget", "Start:", "Αρχή:"},
    {"QCupsJobWidget", "End:", "Τέλος:"},
    {"QCupsJobWidget", "None", "Καμία"},
    {"QCupsJobWidget", "Standard", "Τυπική"},
    {"QCupsJobWidget", "Unclassified", "Χωρίς διαβάθμιση"},
    {"QCupsJobWidget", "Confidential", "Εμπιστευτικό"},
    {"QCupsJobWidget", "Classified", "Διαβαθμισμένο"},
    {"QCupsJobWidget", "Secret", "Απόρρητο"},
    {"QCupsJobWidget", "Top Secret", "Άκρως απόρρητο"},
    {"QCupsPrinterSupport", "Authentication Needed", "Χρειάζεται σύνδεση"},
    {"QCupsPrinterSupport", "Authentication needed to use %1.", "Για τον εκτυπωτή %1 χρειάζεται σύνδεση."},
    {"QCupsPrinterSupport", "Authentication needed to use %1 on %2.",
     "Για τον εκτυπωτή %1 στο %2 χρειάζεται σύνδεση."},
    {"QCupsPrinterSupport", "Username:", "Όνομα χρήστη:"},
    {"QCupsPrinterSupport", "Password:", "Κωδικός:"},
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
    {"QPrintPreviewDialog", "Page Setup", "Διαμόρφωση σελίδας"},
    {"QPrintPreviewDialog", "%1%", "%1%"},
};

// Joins context and source into the one string that the hash is keyed by. Both the filling of the
// table and the lookup go through here, so a change to the form of the key reaches both sides at
// once; a key built anywhere else could miss every row.
QString key(const char* context, const char* source)
{
    // The separator keeps the two parts apart. Without it, context "AB" with source "C" and
    // context "A" with source "BC" would both give "ABC", and one would answer for the other. The
    // control character 1F occurs in no context or source of the table. Both parts are read as
    // UTF-8 because some sources are not plain ASCII, such as "Pica (P̸)"; read as Latin-1 they
    // would turn into other characters.
    return QString::fromUtf8(context) + QLatin1Char('\x1f') + QString::fromUtf8(source);
}

// The rows as a hash, so that a lookup does not walk through hundreds of rows each time Qt asks
// for a text. The reference stays good until the program's static objects are destroyed, and
// callers can only read through it.
const QHash<QString, QString>& table()
{
    // Built by the first call and kept from then on. The language makes sure that a local static
    // is initialised once, even when several threads arrive together, and nothing changes the hash
    // afterwards, so later lookups need no lock. This matters because Qt allows texts to be
    // translated from any thread.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> t;
        // insert replaces the value of a key that is already there, so if a context and source
        // were entered twice, the later row would win without a word. Correcting the earlier of
        // two such rows would then change nothing on the screen.
        for (const Text& text : Texts)
            t.insert(key(text.context, text.source), QString::fromUtf8(text.greek));
        return t;
    }();
    return texts;
}

// The translator that Qt is given in place of a loaded catalogue file. It holds no data of its own
// and only passes questions on, so the table can also be asked directly through
// TGreekQtTexts::Translate, with no translator installed.
class GreekTable : public QTranslator {
public:
    // QTranslator calls itself empty as long as no file was loaded into it, which is always the
    // case here. For an empty translator installTranslator returns false and does not send the
    // LanguageChange event, so windows that already exist would not be told to fetch their texts
    // again.
    bool isEmpty() const override { return false; }
    // Qt calls this for each text it looks up while this translator is installed, also for texts
    // of the program's own classes, which get a null string unless a row matches. The last two
    // arguments, the disambiguating comment and the number for plural forms, are not used: texts
    // that differ only in their comment get the same Greek, and a row has one form for every
    // number.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return TGreekQtTexts::Translate(context, sourceText);
    }
};

} // namespace

// Looks one text up. ("QLineEdit", "Cu&t") gives "Απο&κοπή", while ("QLineEdit", "Cut") has no row
// and gives a null string. The answer does not depend on a TGreekQtTexts object being alive,
// because the table belongs to the program and not to the object.
QString TGreekQtTexts::Translate(const char* context, const char* sourceText)
{
    // fromUtf8 would turn a null pointer into an empty string, and the key would then be looked up
    // with half of it absent. A question without a context or a source is answered as unknown
    // instead.
    if (!context || !sourceText)
        return {};
    // For an absent key value() returns a default-made QString, which is null, and null is how a
    // translator tells Qt "not mine, ask the next one". Do not put the source text in its place:
    // Qt would take it as a translation, and its own catalogue would never be asked. For the same
    // reason a row such as "OK" with the Greek "OK" is not idle, as it ends the search here.
    return table().value(key(context, sourceText));
}

// The default locale is read in the initialiser list, which runs before the body replaces it; read
// later, it would already be the Greek one and the destructor would have nothing to go back to.
// The application object must exist by now, because Qt keeps the installed translators in it and
// refuses them without one.
TGreekQtTexts::TGreekQtTexts() : m_ours(std::make_unique<GreekTable>()), m_previousLocale(QLocale())
{
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    // Sets the locale that a QLocale made without arguments takes from here on, and with it the
    // way such objects write numbers and dates. QLocale objects made earlier keep what they had,
    // so this should run before the windows and formatters that rely on it are made.
    QLocale::setDefault(greek);
    // Qt's own catalogues first: a translator installed later is asked first.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks in Qt's translations folder for a catalogue named for the locale, going from the
    // particular to the general: "qt_el_GR.qm" and then "qt_el.qm", for example. Only when no "qt"
    // file loads is "qtbase" tried in the same way, since "||" stops at the first success. An
    // installation may have neither file; that is no error here, and the table then works alone.
    m_systemLoaded = m_system.load(greek, QStringLiteral("qt"), QStringLiteral("_"), folder)
                     || m_system.load(greek, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    // A catalogue that did not load has no texts to offer and is left out. The flag outlives the
    // constructor so that the destructor removes only what was installed.
    if (m_systemLoaded)
        QCoreApplication::installTranslator(&m_system);
    // Installed last, the table has the first word: for a text that both know, its Greek is the
    // one shown, and the catalogue fills in only what has no row. "Cancel" under QPlatformTheme is
    // therefore "Άκυρο", whatever the catalogue says. Qt keeps the bare pointer and does not own
    // the translator, so the object must stay alive as long as it is installed.
    QCoreApplication::installTranslator(m_ours.get());
}

// Takes everything back in the opposite order of the constructor. Objects whose lives overlap must
// also end in the opposite order. Say the default was English, A was made and then B, so that B
// remembers Greek: if A goes first, it restores English, and B then sets Greek again, which stays
// after both are gone.
TGreekQtTexts::~TGreekQtTexts()
{
    // Done while both translators still exist, since the members are destroyed only after this
    // body. Qt sends LanguageChange on a removal too, so windows still open can fetch their texts
    // again, now without the table.
    QCoreApplication::removeTranslator(m_ours.get());
    if (m_systemLoaded)
        QCoreApplication::removeTranslator(&m_system);
    // Puts back the default found at construction, not the system's locale: a different default
    // that the program had set before this object was made comes back. One set during the object's
    // life is overwritten.
    QLocale::setDefault(m_previousLocale);
}

} // namespace qv
