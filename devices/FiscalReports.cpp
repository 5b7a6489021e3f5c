/*
 * Puts a status query in front of each signature device report, using the same device and result
 * file for both exchanges.
 */
#include "devices/FiscalReports.h"

#include "shell/core/Errors.h"

namespace qv {

bool DeviceReady(const QMap<QString, QString>& statusAnswer)
{
    bool isNumber = false;
    // A missing ReturnCode reads as empty text, for which toInt also gives 0; isNumber keeps that
    // from passing as success.
    const int code = statusAnswer.value(QStringLiteral("ReturnCode")).trimmed().toInt(&isNumber);
    return statusAnswer.value(QStringLiteral("Command")) == QLatin1String("?") && isNumber && code == 0;
}

bool IssueFiscalReport(TSignatureDevice& device, TSignatureDevice::Command report, const QString& resultFile)
{
    if (report != TSignatureDevice::Command::XReport && report != TSignatureDevice::Command::ZReport)
        throw Error(QStringLiteral("Άγνωστη εντολή"));
    if (!DeviceReady(device.SboxExecute(TSignatureDevice::Command::Status, QString(), false, resultFile)))
        return false;
    device.SboxExecute(report, QString(), false, resultFile);
    return true;
}

} // namespace qv
