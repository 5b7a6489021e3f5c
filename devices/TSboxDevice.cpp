/*
 * Carries out one command through a driver that is reached only by files in a shared folder.
 * SboxExecute checks the result path, removes an old answer, writes the command file, polls until
 * the answer is ready and turns its lines into a map with ReadValues. Return code 0 gives that map
 * back; any other code raises Error. The order matters: an old result file still there when the
 * command is written could be read as the new answer.
 */
#include "devices/TSboxDevice.h"

#include "devices/DeviceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {

namespace {

// Status has no letter of its own and takes the fallback after the switch, so its command line
// reads COMMAND=?.
QChar letterOf(TSignatureDevice::Command command)
{
    switch (command) {
    case TSignatureDevice::Command::ZReport: return QLatin1Char('Z');
    case TSignatureDevice::Command::XReport: return QLatin1Char('X');
    case TSignatureDevice::Command::Sign: return QLatin1Char('I');
    case TSignatureDevice::Command::Status: break;
    }
    return QLatin1Char('?');
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Deletes the result file when the exchange ends, however it ends.
class ResultFileCleanup {
public:
    explicit ResultFileCleanup(QString path) : m_path(std::move(path)) {}
    ~ResultFileCleanup()
    {
        // Still held at the limit: deleted all the same, so that a late
        // answer is never taken for the next exchange's.
        if (!devices::RemoveWhenReleased(m_path, TSboxDevice::kStepMs, TSboxDevice::kLimitMs))
            QFile::remove(m_path);
    }

private:
    QString m_path;
};

} // namespace

TSboxDevice::TSboxDevice(QString folder)
    : m_folder(folder.isEmpty() ? devices::SignatureDeviceFolder() : std::move(folder))
{
}

QString TSboxDevice::commandFile() const { return QDir(m_folder).filePath(QStringLiteral("cmdfile.txt")); }

QString TSboxDevice::resultFile() const { return QDir(m_folder).filePath(QStringLiteral("result.txt")); }

QString TSboxDevice::ReturnCodeText(int code)
{
    // The position is the code: code 1 reads texts[0] and code 16 reads texts[15]. A text put in
    // between would shift the later codes, among them 14, which SboxExecute uses for its
    // time-outs.
    static const char* const texts[] = {
        "Ο Driver Β είναι απασχολημένος",
        "Πλήρωση Φορολογικής Μνήμης.\r\nΕπικοινωνήστε με τον υπεύθυνο τεχνικό.",
        "Πρέπει να γίνει επανατροφοδότηση παραστατικών.\r\nΕπικοινωνήστε με τον υπεύθυνο τεχνικό.",
        "Πλήρωση μνήμης εργασίας (9.999 σημάνσεις).\r\nΕπιλέξτε έκδοση Ζ από την εφαρμογή.",
        "Υποχρεωτική έκδοση Ζ.\r\nΕπιλέξτε έκδοση Ζ από την εφαρμογή.",
        "Σφάλμα. Το πεδίο Comment περιέχει την περιγραφή του σφάλματος",
        "Δεν βρέθηκε το αρχείο προς υπογραφή",
        "Άγνωστη εντολή",
        "Το αρχείο προς υπογραφή έχει μέγεθος < 10 bytes",
        "Ψευδοσήμανση (ο driver βρίσκεται σε δοκιμή λειτουργίας)",
        "Το αρχείο προς υπογραφή δεν είναι προσπελάσιμο",
        "Τέλος χαρτιού.\r\nΠαρακαλώ τοποθετήστε χαρτί στο φορολογικό μηχανισμό.",
        "Το αρχείο προς υπογραφή έχει μέγεθος > 102400 bytes",
        "Εξαντλήθηκε το χρονικό όριο εκτέλεσης.",
        "Δεν βρέθηκε B Driver",
        "Υπάρχει εκτέλεση σε εξέλιξη",
    };
    if (code < 1 || code > int(std::size(texts)))
        return {};
    return QString::fromUtf8(texts[code - 1]);
}

QMap<QString, QString> TSboxDevice::ReadValues(const QStringList& lines)
{
    QMap<QString, QString> values;
    for (const QString& line : lines) {
        // The first equals sign splits the line, so "Comment = a=b" gives the name Comment and the
        // value a=b.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString name;
        for (QChar c : QStringView(line).left(equals))
            if (!isBlank(c))
                name += c;
        qsizetype start = equals + 1;
        while (start < line.size() && isBlank(line[start]))
            ++start;
        if (!values.contains(name))
            values.insert(name, line.mid(start));
    }
    return values;
}

// The folder check compares absolute, cleaned paths as text, so a result file in a subfolder is
// refused too, and nothing has been written or deleted by then.
QMap<QString, QString> TSboxDevice::SboxExecute(Command command, const QString& dataFile, bool convert928,
                                                const QString& resultFile)
{
    // The driver is told where to answer; the program reads no other file
    // than that one, in its own folder.
    if (QDir::cleanPath(QFileInfo(resultFile).absolutePath()) != QDir::cleanPath(QFileInfo(m_folder).absoluteFilePath()))
        throw Error(ResultOutsideFolder);

    QStringList lines{QStringLiteral("COMMAND=") + letterOf(command)};
    if (command == Command::Sign)
        lines << QStringLiteral("DATAFILE=") + dataFile;
    lines << QStringLiteral("RESULTFILE=") + resultFile;
    if (convert928)
        lines << QStringLiteral("CONVERT_TO_928=1");

    devices::MakeExchangeFolder(m_folder);
    const QString timedOut = TimedOut.arg(ReturnCodeText(14));
    // An answer left from an earlier exchange goes first; a driver that never
    // lets it go is a driver that does not answer.
    if (!devices::RemoveWhenReleased(resultFile, kStepMs, kLimitMs))
        throw Error(timedOut);
    // Made only once the old answer is gone, so a time-out there does not wait again in the
    // destructor. From here on a failed write, a time-out and an error code all pass through the
    // cleanup.
    ResultFileCleanup cleanup(resultFile);
    devices::WriteAnsiLines(commandFile(), lines);

    if (!devices::WaitUntil([&] { return devices::IsFileReady(resultFile); }, kStepMs, kLimitMs))
        throw Error(timedOut);

    const QMap<QString, QString> values = ReadValues(devices::ReadAnsiLines(resultFile));
    // toInt answers 0 for a missing or unreadable code, which would pass as success below; the
    // flag tells the two apart.
    bool isNumber = false;
    const int code = values.value(QStringLiteral("ReturnCode")).trimmed().toInt(&isNumber);
    if (!isNumber)
        throw Error(NoReturnCode);
    // The table's text for 6 only points to the Comment field, so the field itself is shown.
    if (code == 6)
        throw Error(DeviceComment.arg(code).arg(values.value(QStringLiteral("Comment"))));
    if (code != 0)
        throw Error(DeviceError.arg(code).arg(ReturnCodeText(code)));
    return values;
}

} // namespace qv
