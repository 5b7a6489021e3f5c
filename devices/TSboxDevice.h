#pragma once

#include "devices/TSignatureDevice.h"

#include <QStringList>

namespace qv {

// The signature device's driver program, reached through its exchange folder
// (<home>/devices/SBOX/EXEC unless given): the program writes cmdfile.txt,
// the driver executes it and writes the result file the command names.
// Every wait checks every 50 ms and ends at 15 s; the result file is deleted
// at the end of every exchange, also after a failure or a time-out, so that
// the next one starts clean.
class TSboxDevice : public TSignatureDevice {
public:
    explicit TSboxDevice(QString folder = {});

    QMap<QString, QString> SboxExecute(Command command, const QString& dataFile, bool convert928,
                                       const QString& resultFile) override;

    const QString& folder() const { return m_folder; }
    QString commandFile() const;
    // The result file every caller names: result.txt in the folder.
    QString resultFile() const;

    // The name=value lines of a result file as the program reads them: blanks
    // go from the name (a padded "Return Code  " is "ReturnCode") and from
    // the start of the value; the value keeps its own blanks. Lines without
    // "=" are left out; a name given twice keeps its first value.
    static QMap<QString, QString> ReadValues(const QStringList& lines);

    static constexpr int kStepMs = 50;
    static constexpr int kLimitMs = 15000;

    // The texts of the device's return codes 1 to 16; empty for any other.
    static QString ReturnCodeText(int code);

    static inline const QString TimedOut =
        QStringLiteral("Παρουσιάστηκε λάθος με περιγραφή:\r\n%1\r\nΠαρακαλώ δώστε επανεκτύπωση του παραστατικού.");
    static inline const QString DeviceComment = QStringLiteral("Παρουσιάστηκε λάθος με κωδικό: %1\r\nκαι περιγραφή:\r\n%2");
    static inline const QString DeviceError = QStringLiteral("Παρουσιάστηκε λάθος με κωδικό: %1\r\n και περιγραφή:\r\n%2");
    static inline const QString NoReturnCode =
        QStringLiteral("Η απάντηση του φορολογικού μηχανισμού\r\nδεν περιέχει έγκυρο κωδικό επιστροφής (ReturnCode).");
    static inline const QString ResultOutsideFolder =
        QStringLiteral("Το αρχείο απάντησης του φορολογικού μηχανισμού\r\nπρέπει να βρίσκεται στον φάκελο ανταλλαγής.");

private:
    QString m_folder;
};

} // namespace qv
