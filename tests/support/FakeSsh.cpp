// A stand-in for the ssh client in tests: records its arguments, then plays
// the tunnel it was asked for ("-L [bind:]local:host:remote") by listening on
// 127.0.0.1:local and passing every connection on to host:remote, until it is
// ended. Environment:
//   QV_FAKE_SSH_LOG   file that gets one line per start: the arguments as a JSON array
//   QV_FAKE_SSH_EXIT  end at once with this code (a refused log-in)
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

void record(const QStringList& arguments)
{
    const QString log = qEnvironmentVariable("QV_FAKE_SSH_LOG");
    if (log.isEmpty())
        return;
    QFile f(log);
    if (f.open(QIODevice::Append)) {
        f.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
        f.write("\n");
    }
}

void pipe(QTcpSocket* from, QTcpSocket* to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to]() { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to]() { to->disconnectFromHost(); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    record(arguments);
    bool exitAtOnce = false;
    const int exitCode = qEnvironmentVariableIntValue("QV_FAKE_SSH_EXIT", &exitAtOnce);
    if (exitAtOnce)
        return exitCode;

    const qsizetype l = arguments.indexOf(QStringLiteral("-L"));
    if (l < 0 || l + 1 >= arguments.size())
        return 255;
    QStringList spec = arguments[l + 1].split(QLatin1Char(':'));
    if (spec.size() == 4)
        spec.removeFirst();
    if (spec.size() != 3)
        return 255;
    const QString host = spec[1];
    const quint16 remote = quint16(spec[2].toUInt());

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(spec[0].toUInt())))
        return 255; // as ssh does with ExitOnForwardFailure
    QObject::connect(&server, &QTcpServer::newConnection, [&]() {
        while (QTcpSocket* client = server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            pipe(client, upstream);
            pipe(upstream, client);
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            upstream->connectToHost(host, remote);
        }
    });
    return app.exec();
}
