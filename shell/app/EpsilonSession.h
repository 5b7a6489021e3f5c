#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace qv {

// What the rest of the program uses of the login session with e-invoicing
// provider 2 (the session itself lives with the providers).
class EpsilonSession {
public:
    virtual ~EpsilonSession() = default;
    // "Logged in" on success, otherwise the reason.
    virtual QString GetJwtLogin() = 0;
    // Makes sure a usable token is held; true when JWT() may be used now.
    virtual bool IsSessionValid() = 0;
    virtual const QString& JWT() const = 0;
    virtual const QString& SendURL() const = 0;
    virtual const QString& LoginMessage() const = 0;
};

// Makes a session that is not logged in yet.
using EpsilonSessionFactory = std::function<std::unique_ptr<EpsilonSession>()>;

} // namespace qv
