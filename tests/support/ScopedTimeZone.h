#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace qv::test {

// Runs the scope in another local time zone (the process's TZ), as a
// workstation in that zone would; the zone before comes back at its end.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// The same, and every PostgreSQL session opened meanwhile runs in that zone
// too (PGTZ, which the client sends as the session starts): a workstation
// whose sessions' time zone differs from the others' (the server's TimeZone
// setting is only their default). A session opened before keeps its own.
class ScopedSessionTimeZone {
public:
    explicit ScopedSessionTimeZone(const char* zone)
        : m_local(zone), m_had(qEnvironmentVariableIsSet("PGTZ")), m_old(qgetenv("PGTZ"))
    {
        qputenv("PGTZ", zone);
    }
    ~ScopedSessionTimeZone()
    {
        if (m_had)
            qputenv("PGTZ", m_old);
        else
            qunsetenv("PGTZ");
    }
    ScopedSessionTimeZone(const ScopedSessionTimeZone&) = delete;
    ScopedSessionTimeZone& operator=(const ScopedSessionTimeZone&) = delete;

private:
    ScopedTimeZone m_local;
    bool m_had;
    QByteArray m_old;
};

} // namespace qv::test
