#pragma once

#include "shell/security/SignedPackage.h"
#include "tests/support/FakePeer.h"

#include <QList>

namespace qv::test {

// One entry of a ZIP archive a test makes.
struct ZipEntry {
    QString name;
    QByteArray content;
    bool executable = false;
    bool symlink = false; // content is the link's target
};

// A ZIP archive of these entries, names written exactly as given.
QByteArray MakeZip(const QList<ZipEntry>& entries);

// An updater program for a package: it writes down the arguments it got, one
// a line, in ran.txt beside itself, a file that appears whole (moved into
// place once written).
inline const QByteArray UpdaterScript = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > \"$d/ran.tmp\" && "
                                        "mv \"$d/ran.tmp\" \"$d/ran.txt\"\n";

// The update server played on 127.0.0.1 over HTTPS, at the program's
// UpdateServer address while it lives: the version check, the update package
// (HEAD and GET, behind the package login) and the installation report. The
// packages are signed with a key pair made for this object, whose public key
// the program trusts meanwhile.
class FakeUpdateServer {
public:
    static inline const QString User = QStringLiteral("qebupdater");
    static inline const QString Password = QStringLiteral("fake-update-pass");

    explicit FakeUpdateServer(FakePeer::Options options = {});
    ~FakeUpdateServer();

    FakePeer& peer() { return m_peer; }
    // The version check's answer: "Outdated" or "Updated".
    void setOutdated(bool outdated) { m_outdated = outdated; }
    // The installation report's answer: "OkUpdated" or "Failed".
    void setReportAccepted(bool accepted) { m_reportAccepted = accepted; }

    // Publishes an archive of these entries signed with this run's key, on
    // the normal or the test channel.
    void publish(const QList<ZipEntry>& entries, bool testChannel = false);
    // Publishes bytes as they are (a package signed with another key, cut...).
    void publishRaw(const QByteArray& package, bool testChannel = false);
    QByteArray sign(const QByteArray& content) const;

    static QString packagePath(bool testChannel);

private:
    FakeReply package(const FakeRequest& request, bool testChannel) const;

    FakePeer m_peer;
    SignedPackage::KeyPair m_keys;
    std::atomic<bool> m_outdated{false};
    std::atomic<bool> m_reportAccepted{true};
    QByteArray m_packages[2];
};

} // namespace qv::test
