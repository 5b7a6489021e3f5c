// A program that makes its first HTTPS set-up and is then killed: it writes
// the combined CA bundle file for the extra CA file it is given, prints the
// file's path and ends itself by SIGKILL, as a program ended by force does.
//   qv_ca_bundle_child <extra CA file>
#include "shell/net/TrustStore.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_ca_bundle_child <extra CA file>\n");
        return 2;
    }
    const QString path = qv::CombinedCaBundleFile(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 0;
}
