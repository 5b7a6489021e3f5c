#pragma once

#include <QString>

namespace qv::detail {

// The user's text of the failures every client of a server tells alike: the
// name not found, the connection refused, TLS failed, no answer in time, and
// anything else. `service` follows the word for the server ("" or " email");
// peer is "host:port". Kind is the client's own enumeration (it has
// Resolve, Connect, Tls and Timeout); its other kinds read as anything else.
template <class Kind>
QString ServerFailureText(Kind kind, const QString& peer, const QString& service = {})
{
    switch (kind) {
    case Kind::Resolve:
        return QStringLiteral("Δεν βρέθηκε ο διακομιστής%1 %2.").arg(service, peer);
    case Kind::Connect:
        return QStringLiteral("Δεν είναι δυνατή η σύνδεση με τον διακομιστή%1 %2.").arg(service, peer);
    case Kind::Tls:
        return QStringLiteral("Η ασφαλής σύνδεση με τον διακομιστή%1 %2 απέτυχε.").arg(service, peer);
    case Kind::Timeout:
        return QStringLiteral("Ο διακομιστής%1 %2 δεν απάντησε εγκαίρως.").arg(service, peer);
    default:
        return QStringLiteral("Η επικοινωνία με τον διακομιστή%1 %2 απέτυχε.").arg(service, peer);
    }
}

} // namespace qv::detail
