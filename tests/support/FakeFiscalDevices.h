#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv::test {

// The driver programs of the fiscal devices, played by the tests: each
// watches its exchange folder, takes the command file the program wrote and
// answers with a result file in the Greek ANSI code page, as the real driver
// does. They work when poll() runs: hook them to the fake clock's sleeps
// (FakeClock::setOnSleep) or run them on a thread of their own
// (FakeDriverThread) beside the real clock.
class FakeDeviceDriver {
public:
    enum class Mode { Answer, Silent };
    explicit FakeDeviceDriver(QString folder);
    virtual ~FakeDeviceDriver();

    // Looks at the folder once, ms after the last look: takes a new command,
    // writes an answer that is due, lets go of a result file held long enough.
    void poll(int ms);

    void setMode(Mode mode) { m_mode = mode; }
    // The answer is written that long after the command was taken.
    void setAnswerDelayMs(int ms) { m_answerDelayMs = ms; }
    // The result file stays open and locked that long after it was written.
    void setHoldResultMs(int ms) { m_holdMs = ms; }
    // The next answer's lines, instead of the usual one.
    void scriptAnswer(QStringList lines) { m_scripted.push_back(std::move(lines)); }

    const QString& folder() const { return m_folder; }
    // Every command file taken: its name and lines.
    struct Taken {
        QString file;
        QStringList lines;
    };
    std::vector<Taken> taken() const;

    // The text in the ANSI code page, and back.
    static QByteArray ansi(const QString& text);
    static QString unansi(const QByteArray& bytes);
    // Writes the lines (CR LF) to the file, and with hold keeps it locked.
    void writeResult(const QString& path, const QStringList& lines, bool hold);

protected:
    // The command files waiting in the folder, oldest first.
    virtual QStringList commandFiles() const = 0;
    // The result file and its lines for a command; an empty path answers nothing.
    virtual std::pair<QString, QStringList> answer(const QString& file, const QStringList& lines) = 0;

    QString m_folder;

private:
    void releaseHeld();

    mutable std::mutex m_mutex;
    Mode m_mode = Mode::Answer;
    int m_answerDelayMs = 0;
    int m_holdMs = 0;
    std::deque<QStringList> m_scripted;
    std::vector<Taken> m_taken;
    // A command taken and not answered yet.
    QString m_pendingPath;
    QStringList m_pendingLines;
    bool m_pending = false;
    int m_pendingFor = 0;
    // The result file held open.
    int m_heldFd = -1;
    int m_heldFor = 0;
};

// The signature device's driver: takes cmdfile.txt, answers a status query
// with "Command=?" and "ReturnCode=0", a signing with a signature of the data
// file, and the X and Z reports; the result goes where RESULTFILE says.
// Values are written padded ("ReturnCode   = 0"), as drivers do.
class FakeSignatureDriver : public FakeDeviceDriver {
public:
    explicit FakeSignatureDriver(QString folder) : FakeDeviceDriver(std::move(folder)) {}
    // The data files it was asked to sign, with their content.
    QStringList signedContents() const;
    QString lastSignature() const { return m_lastSignature; }

protected:
    QStringList commandFiles() const override;
    std::pair<QString, QStringList> answer(const QString& file, const QStringList& lines) override;

private:
    QStringList m_signed;
    QString m_lastSignature;
    int m_signatures = 0;
};

// The cash register's driver: takes every *.txt command file and writes its
// answer to result.res (GetStatus.txt: where its first line says): "0", the
// Z number, the receipt number and on line 7 the receipt's QR address. A
// VOID_DOCUMENT command is taken and not answered.
class FakeCashRegisterDriver : public FakeDeviceDriver {
public:
    explicit FakeCashRegisterDriver(QString folder) : FakeDeviceDriver(std::move(folder)) {}
    int zNumber = 37;
    int nextReceipt = 1;
    static QString qrAddressOf(int zNumber, int receipt);
    // The failure the register answers for every command from now on.
    void failWith(const QString& code, const QString& text) { m_failure = QStringList{code, text}; }
    // Answers every command as the register does again.
    void succeed() { m_failure.clear(); }

protected:
    QStringList commandFiles() const override;
    std::pair<QString, QStringList> answer(const QString& file, const QStringList& lines) override;

private:
    QStringList m_failure;
};

// Runs a driver's poll every few milliseconds on a thread of its own, beside
// the program; stops with the object. Hooked to the test's clock
// (FakeClock::setOnSleep([&](int) { thread.awaitFreshLook(); })), each sleep
// of the program lasts until the driver has looked at the folder once more,
// so the program's limits count the driver's looks, not the machine's speed.
class FakeDriverThread {
public:
    static constexpr int GuardMs = 60000;

    explicit FakeDriverThread(FakeDeviceDriver& driver, int everyMs = 5);
    ~FakeDriverThread();

    // Waits until a look that began after the call has ended (false after
    // GuardMs).
    bool awaitFreshLook();

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_looked;
    long m_looks = 0;
    std::thread m_thread;
};

} // namespace qv::test
