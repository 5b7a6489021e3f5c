#pragma once

#include "tests/support/FakePeer.h"

#include <QList>
#include <QString>

namespace qv::test {

// One registry entry as the fake registry answers it (element names of the
// service's result record).
struct GsisEntry {
    struct Activity {
        QString code;
        QString descr;
        QString kind;
        QString kindDescr;
    };
    QString afm;
    QString doy;
    QString doyDescr;
    QString iNiFlagDescr;
    QString deactivationFlag = QStringLiteral("1");
    QString deactivationFlagDescr;
    QString firmFlagDescr;
    QString onomasia;
    QString commerTitle;
    QString legalStatusDescr;
    QString postalAddress;
    QString postalAddressNo;
    QString postalZipCode;
    QString postalAreaDescription;
    QString registDate; // "yyyy-MM-dd"; empty: none
    QString stopDate;   // empty: the element is nil
    QList<Activity> activities;
};

// The tax authority's VAT-number registry played on 127.0.0.1: it answers the
// version question and each lookup as the test scripted it, and records what
// came. The registry's address points at it while it lives.
class FakeGsis {
public:
    FakeGsis();

    static inline const QString Path = QStringLiteral("/wsaade/RgWsPublic2/RgWsPublic2");
    static inline const QString NotFoundCode = QStringLiteral("RG_WS_PUBLIC_AFM_CALLED_FOR_NOT_FOUND");
    static inline const QString NotFoundText =
        QStringLiteral("Ο Α.Φ.Μ. για τον οποίο ζητούνται πληροφορίες δεν αντιστοιχεί σε μη φυσικό πρόσωπο.");
    static inline const QString NotAuthenticatedCode = QStringLiteral("RG_WS_PUBLIC_TOKEN_USERNAME_NOT_AUTHENTICATED");
    static inline const QString NotAuthenticatedText =
        QStringLiteral("Ο συνδυασμός χρήστη/κωδικού πρόσβασης που δόθηκε δεν είναι έγκυρος.");

    // What the next lookups get.
    void found(const GsisEntry& entry);
    // Each lookup gets the entry of the VAT number asked for, not-found for
    // a number without one.
    void registry(const QList<GsisEntry>& entries);
    void notFound() { registryError(NotFoundCode, NotFoundText); }
    void notAuthenticated() { registryError(NotAuthenticatedCode, NotAuthenticatedText); }
    void registryError(const QString& code, const QString& description);
    void soapFault(const QString& reason); // HTTP 500 with a SOAP fault
    void malformed();                      // a reply that is not XML
    // No reply: the connection closes once the request is in (and, with a
    // gate, once the gate opens).
    void neverAnswers(std::shared_ptr<FakeGate> gate = {});
    // The version question gets an empty version (the service is down).
    void withoutVersion();

    // The lookups (not the version questions) that came.
    QList<FakeRequest> lookups() const;
    QList<FakeRequest> requests() const { return m_peer.requests(); }

    static QByteArray entryReply(const GsisEntry& entry);

private:
    void answerLookups(FakeReply reply);
    void answerLookups(std::function<FakeReply(const FakeRequest&)> lookup);

    FakePeer m_peer;
    FakeReply m_lookup;
    bool m_versionEmpty = false;
};

} // namespace qv::test
