#pragma once

#include "devices/TSignatureDevice.h"
#include "tests/printing/PrintTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace qv::test {

// The signature device of type B: answers the status query as scripted and
// signs whatever it is asked to; the printer stands in for its driver, which
// captures a print to its own printer into copyinv.txt (see CaptureDevicePrints).
class FakeSignatureDevice : public TSignatureDevice {
public:
    QMap<QString, QString> SboxExecute(Command command, const QString& dataFile, bool, const QString&) override
    {
        if (command == Command::Status) {
            const bool ready = readyAnswers.isEmpty() || readyAnswers.takeFirst();
            return {{QStringLiteral("Command"), QStringLiteral("?")},
                    {QStringLiteral("ReturnCode"), ready ? QStringLiteral("0") : QStringLiteral("3")}};
        }
        signedFiles << dataFile;
        if (onSign)
            onSign();
        return {{QStringLiteral("Command"), QStringLiteral("I")},
                {QStringLiteral("ReturnCode"), QStringLiteral("0")},
                {QStringLiteral("SlipSignature"), QStringLiteral("A1B2C3D4E5F6%1 0007 00012345").arg(signedFiles.size())}};
    }
    QList<bool> readyAnswers;
    QStringList signedFiles;
    std::function<void()> onSign;
};

// The device's driver: a print to the device's printer leaves the captured
// print in the home's exchange folder, while captures() says so. Answers the
// file's path.
inline QString CaptureDevicePrints(RecordingReportOutput& output, const QString& home, const QString& devicePrinter,
                                   std::function<bool()> captures = [] { return true; })
{
    const QString capture = QDir(home).filePath(QStringLiteral("devices/SBOX/EXEC/copyinv.txt"));
    QDir().mkpath(QFileInfo(capture).path());
    output.onPrint = [capture, devicePrinter, captures](const PrintJob& job) {
        if (job.printer == devicePrinter && captures()) {
            QFile f(capture);
            f.open(QIODevice::WriteOnly);
            f.write("captured print");
        }
    };
    return capture;
}

} // namespace qv::test
