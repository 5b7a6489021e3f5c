/*
 * Runs a program to its end and leaves it as a zombie for tests to examine. The constructor spawns
 * it, reads its output from a pipe and waits without reaping, blocking its caller meanwhile. The
 * destructor reaps it, first killing a child whose end was not seen.
 */
#include "tests/support/UnreapedChild.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv::test {

UnreapedChild::UnreapedChild(const QString& program, const QStringList& arguments)
{
    int out[2];
    // The flag closes the child's spare pipe ends at exec. The parent closes its write end after
    // the spawn, since reading meets the end only when no writer is left.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& a : arguments)
        texts.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers lead into texts, which must be complete by now and outlive the spawn.
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    // Its output to the end, a minute at most.
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_output.append(buffer, n);
    }
    ::close(out[0]);
    // Waits for its end and leaves it waitable: a zombie from here on.
    siginfo_t info{};
    // WNOWAIT reports the end but leaves the child to be reaped later.
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR)
            return;
    }
    m_ended = true;
    m_identity = ProcessIdentity::of(pid).value_or(ProcessIdentity{pid, 0});
}

UnreapedChild::~UnreapedChild()
{
    if (m_pid <= 0)
        return;
    if (!m_ended)
        ::kill(pid_t(m_pid), SIGKILL);
    int status = 0;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
}

bool UnreapedChild::isZombie() const
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (m_pid <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    // The program's name stands in parentheses and may hold one itself: "42 (a) b) Z 1" must be
    // cut after the last.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 1).trimmed().startsWith('Z');
}

} // namespace qv::test
