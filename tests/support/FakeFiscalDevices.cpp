/*
 * Plays the driver programs of a signature device and a cash register over an exchange folder.
 * Each poll() takes at most one command file, records it and deletes it; once the answer delay has
 * passed, the derived class's answer() turns its lines into a result path and reply lines, which
 * writeResult() puts in place. One command at most is pending and one result file held, both under
 * the driver's mutex. Time is the sum of the milliseconds passed to poll(), whether a test calls
 * it or FakeDriverThread does from its own thread.
 */
#include "tests/support/FakeFiscalDevices.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv::test {

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // CR LF stands first in the pattern so that it counts as one break, not two. The break that
    // ends the file leaves one empty entry, which is dropped: "A\r\nB\r\n" gives A and B, and an
    // empty file gives no lines, the same as one that can't be opened.
    QStringList lines = FakeDeviceDriver::unansi(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

FakeDeviceDriver::FakeDeviceDriver(QString folder) : m_folder(std::move(folder)) {}

// Takes no lock, so no poll() may still be running: a FakeDriverThread on this driver has to be
// destroyed first.
FakeDeviceDriver::~FakeDeviceDriver() { releaseHeld(); }

QByteArray FakeDeviceDriver::ansi(const QString& text) { return QStringEncoder("windows-1253").encode(text); }

QString FakeDeviceDriver::unansi(const QByteArray& bytes) { return QStringDecoder("windows-1253").decode(bytes); }

std::vector<FakeDeviceDriver::Taken> FakeDeviceDriver::taken() const
{
    std::lock_guard lock(m_mutex);
    return m_taken;
}

// Expects the caller to hold m_mutex, except in the destructor. It may be called with nothing
// held, since -1 marks that state.
void FakeDeviceDriver::releaseHeld()
{
    if (m_heldFd >= 0) {
        ::flock(m_heldFd, LOCK_UN);
        ::close(m_heldFd);
        m_heldFd = -1;
    }
}

// Does not lock m_mutex, because poll() calls it with that mutex already held. With hold, the open
// descriptor passes to m_heldFd and releaseHeld() closes it later.
void FakeDeviceDriver::writeResult(const QString& path, const QStringList& lines, bool hold)
{
    // Written under another name and renamed, so that the program never
    // finds half an answer; a held answer is locked before it gets its name.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = ansi(text);
    // The temporary name lies in the same folder, so the rename replaces the target in one step,
    // and its ending keeps it out of the cash register's *.txt search.
    const QString temporary = path + QStringLiteral(".part");
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The lock belongs to the open file, not to its name, so it survives the rename below.
    if (hold)
        ::flock(fd, LOCK_EX);
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    if (hold) {
        m_heldFd = fd;
        m_heldFor = 0;
    } else {
        ::close(fd);
    }
}

void FakeDeviceDriver::poll(int ms)
{
    std::lock_guard lock(m_mutex);
    // The hold is counted from the look that wrote the file: with 20 ms and poll(5), the fourth
    // look after it lets go.
    if (m_heldFd >= 0) {
        m_heldFor += ms;
        if (m_heldFor >= m_holdMs)
            releaseHeld();
    }
    // While a command is pending no other is taken; further files wait in the folder. The look
    // that takes a command adds nothing to its delay: with a delay of 10 and poll(5), a command
    // taken at look 1 is answered at look 3, and with a delay of 0 in the same look.
    if (m_pending) {
        m_pendingFor += ms;
    } else {
        const QStringList files = commandFiles();
        if (files.isEmpty())
            return;
        const QString file = files.first();
        m_pendingLines = readLines(file);
        m_pendingPath = file;
        m_taken.push_back({QFileInfo(file).fileName(), m_pendingLines});
        // Without the removal the next look would take the same command again.
        QFile::remove(file);
        // In Silent mode the command is recorded and dropped; going back to Answer later does not
        // bring it back.
        m_pending = m_mode == Mode::Answer;
        m_pendingFor = 0;
    }
    if (!m_pending || m_pendingFor < m_answerDelayMs)
        return;
    m_pending = false;
    auto [resultPath, lines] = answer(m_pendingPath, m_pendingLines);
    if (resultPath.isEmpty())
        return;
    // A script replaces only the lines. The path and the side effects of answer(), such as a
    // receipt number used up, stay, and a command without a result path leaves the script for the
    // next one.
    if (!m_scripted.empty()) {
        lines = m_scripted.front();
        m_scripted.pop_front();
    }
    // writeResult() overwrites m_heldFd, so a result still held must be closed first.
    releaseHeld();
    writeResult(resultPath, lines, m_holdMs > 0);
}

QStringList FakeSignatureDriver::commandFiles() const
{
    const QString command = QDir(m_folder).filePath(QStringLiteral("cmdfile.txt"));
    return QFile::exists(command) ? QStringList{command} : QStringList{};
}

QStringList FakeSignatureDriver::signedContents() const { return m_signed; }

// Reads NAME=value lines in whatever order they come; unknown names are ignored and a repeated
// name keeps its last value. Without RESULTFILE the path stays empty and poll() writes nothing.
std::pair<QString, QStringList> FakeSignatureDriver::answer(const QString&, const QStringList& lines)
{
    QString command, resultFile, dataFile;
    for (const QString& line : lines) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a path that itself contains "=" stays whole.
        const QString value = line.section(QLatin1Char('='), 1);
        if (name == QLatin1String("COMMAND"))
            command = value;
        else if (name == QLatin1String("RESULTFILE"))
            resultFile = value;
        else if (name == QLatin1String("DATAFILE"))
            dataFile = value;
    }
    QStringList reply{QStringLiteral("ReturnCode   = 0"), QStringLiteral("Command = ") + command};
    if (command == QLatin1String("I")) {
        // An unreadable data file is answered with return code 7 and uses up no signature number.
        QFile data(dataFile);
        if (!data.open(QIODevice::ReadOnly))
            return {resultFile, {QStringLiteral("ReturnCode = 7"), QStringLiteral("Command = I")}};
        const QByteArray content = data.readAll();
        m_signed << QString::fromUtf8(content);
        // The signature is the content's SHA-1 in 40 hexadecimal digits, then a running number
        // padded to four digits (0001 for the first), then a fixed tail.
        m_lastSignature = QStringLiteral("%1 %2 0005 ΑΒΓ12345678")
                              .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper()))
                              .arg(++m_signatures, 4, 10, QLatin1Char('0'));
        reply << QStringLiteral("SlipSignature = ") + m_lastSignature;
    }
    return {resultFile, reply};
}

QStringList FakeCashRegisterDriver::commandFiles() const
{
    QStringList files;
    // Sorting by time puts the newest first, so it is reversed: poll() takes the first entry,
    // which must be the oldest command.
    for (const QFileInfo& f : QDir(m_folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time | QDir::Reversed))
        files << f.absoluteFilePath();
    return files;
}

QString FakeCashRegisterDriver::qrAddressOf(int zNumber, int receipt)
{
    return QStringLiteral("https://receipts.example.gr/qr?z=%1&r=%2&sig=4F2A9C").arg(zNumber).arg(receipt);
}

// The order of the checks matters: a status query succeeds even after failWith(), and a void stays
// unanswered even then.
std::pair<QString, QStringList> FakeCashRegisterDriver::answer(const QString& file, const QStringList& lines)
{
    QString resultFile = QDir(m_folder).filePath(QStringLiteral("result.res"));
    if (QFileInfo(file).fileName() == QLatin1String("GetStatus.txt")) {
        if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("RESULT_FILENAME|")))
            resultFile = lines.first().section(QLatin1Char('|'), 1);
        return {resultFile, {QStringLiteral("0"), QString(), QString()}};
    }
    if (!lines.isEmpty() && lines.first() == QLatin1String("VOID_DOCUMENT"))
        return {};
    const QString first = lines.isEmpty() ? QString() : lines.first();
    if (!m_failure.isEmpty())
        return {resultFile, {QStringLiteral("1"), m_failure[0], m_failure[1], first}};
    int receipt = nextReceipt;
    // A reprint repeats the number after the second bar and leaves nextReceipt alone:
    // "DOC_REPRINT|x|12" answers receipt 12.
    if (first.startsWith(QLatin1String("DOC_REPRINT|")))
        receipt = first.section(QLatin1Char('|'), 2).toInt();
    else
        ++nextReceipt;
    return {resultFile,
            {QStringLiteral("0"), QString::number(zNumber), QString::number(receipt), QString(), QString(), QString(),
             qrAddressOf(zNumber, receipt)}};
}

// The thread starts inside the initialiser, so m_thread has to stay the last member: the flag,
// mutex and counter it uses must exist before it runs.
FakeDriverThread::FakeDriverThread(FakeDeviceDriver& driver, int everyMs)
    : m_thread([this, &driver, everyMs] {
          while (!m_stop) {
              driver.poll(everyMs);
              {
                  // A look is counted only after poll() has returned, so a waiter that sees the
                  // new count finds that look's files written.
                  std::lock_guard lock(m_mutex);
                  ++m_looks;
              }
              m_looked.notify_all();
              std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
          }
      })
{
}

bool FakeDriverThread::awaitFreshLook()
{
    std::unique_lock lock(m_mutex);
    // The look under way may have begun before the call: the one after it
    // has not.
    const long due = m_looks + 2;
    // With 7 looks counted, look 8 may already be under way, so the wait is for 9. Waiting
    // releases the mutex, which lets the thread count on.
    return m_looked.wait_for(lock, std::chrono::milliseconds(GuardMs), [&] { return m_looks >= due; });
}

FakeDriverThread::~FakeDriverThread()
{
    // Must be set before the join, or the loop would not end. The join then waits out the current
    // look and sleep, so the driver has to live until this returns.
    m_stop = true;
    m_thread.join();
}

} // namespace qv::test
