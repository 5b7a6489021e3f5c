#pragma once

#include "printing/ReportOutput.h"

#include <QString>

namespace qv {

// Where one print of the workstation goes on paper: the printer its settings
// name; the system's default printer when they name none; the printer the user
// picks in the system's print dialog when the system has no default, or, once
// the user agreed, when the named printer is missing on this computer (No
// prints nothing). The choice is made once per print: every copy goes to the
// same place, the copies for the dialog together when the print ends.
class TWorkstationPrinter {
public:
    TWorkstationPrinter(ReportOutput& output, QString printer);

    // Prints the report (that many copies), or keeps it for the dialog; true
    // when it went to a printer now.
    bool print(const PreparedReport& report, int copies = 1, bool twoPerSheet = false);
    // The copies kept for the dialog, through it; true when they were printed.
    bool finish();

    // One report, one copy, the whole choice; true when it was printed.
    static bool printOne(ReportOutput& output, const QString& printer, const PreparedReport& report);

    // The printer the settings name is not installed on this computer.
    static inline const QString PrinterMissing = QStringLiteral(
        "Ο εκτυπωτής \"%1\" δεν βρέθηκε.\r\nΘέλετε να εκτυπώσετε σε έναν από τους εκτυπωτές του συστήματος;\r\n\r\n"
        "Τον εκτυπωτή των παραστατικών τον αλλάζετε στο Εργαλεία > Γενικές Ρυθμίσεις > Ρυθμίσεις,\r\n"
        "πεδίο «Εκτυπωτής Αθεώρητων:».");

private:
    enum class Choice { Undecided, Named, SystemDialog, GivenUp };

    void choose();

    ReportOutput& m_output;
    QString m_printer;
    Choice m_choice = Choice::Undecided;
    PreparedReport m_forDialog; // every copy, for the printer the user picks
};

} // namespace qv
