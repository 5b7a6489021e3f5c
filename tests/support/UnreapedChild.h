#pragma once

#include "shell/core/Processes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv::test {

// A child program that has ended and is not reaped yet (a zombie), as a
// killed program stays until its parent reaps it: started without Qt (which
// reaps what it starts), its standard output read to the end, then left as
// it is until this object goes, which reaps it.
class UnreapedChild {
public:
    UnreapedChild(const QString& program, const QStringList& arguments);
    ~UnreapedChild();
    UnreapedChild(const UnreapedChild&) = delete;
    UnreapedChild& operator=(const UnreapedChild&) = delete;

    // False when it could not be started or did not end within a minute (a
    // guard against a hang only).
    bool ended() const { return m_ended; }
    // Its id and start time, read while it waits to be reaped.
    ProcessIdentity identity() const { return m_identity; }
    QByteArray output() const { return m_output; }
    // The system lists it as ended and waiting (state Z).
    bool isZombie() const;

private:
    qint64 m_pid = 0;
    bool m_ended = false;
    ProcessIdentity m_identity;
    QByteArray m_output;
};

} // namespace qv::test
