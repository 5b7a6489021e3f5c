#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace qv::test {

// A certificate and its private key, as PEM files.
struct TlsIdentity {
    QString certFile;
    QString keyFile;
};

// Certificate authorities made for the test run (OpenSSL, EC P-256 keys) in a
// temporary folder that lives as long as the test process.
class TestCa {
public:
    // The CA that the program's HTTP clients trust in tests (see installAsExtraCa).
    static const TestCa& trusted();
    // A CA that nothing trusts.
    static const TestCa& untrusted();

    ~TestCa();
    QString certFile() const;

    // A server certificate for names (IP addresses or host names) signed by
    // this CA, valid from validFromDays to validToDays counted from today.
    TlsIdentity issue(const QStringList& names, int validFromDays = -1, int validToDays = 365) const;
    // For 127.0.0.1 and localhost, made once.
    const TlsIdentity& server() const;

    // Every HTTP client made afterwards trusts this CA besides the system's.
    void installAsExtraCa() const;

private:
    explicit TestCa(const QString& name);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qv::test
