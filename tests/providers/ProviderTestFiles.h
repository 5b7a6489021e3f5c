#pragma once

#include <QByteArray>
#include <QString>

namespace qv::test {

// A file kept with the providers' tests (golden documents, replies).
QByteArray ReadProviderTestFile(const QString& relativePath);
// With QV_RENEW_GOLDEN set, writes content as that file (review the difference before keeping it).
void RenewProviderTestFile(const QString& relativePath, const QByteArray& content);

} // namespace qv::test
