#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The PostgreSQL driver says this when a query is read after another statement
// on its connection threw its remaining rows away: rows were lost, so the
// test that caused it fails.
void failOnLostResults(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Query results lost")))
        ADD_FAILURE() << "a query was read after another statement discarded its rows: " << message.toStdString();
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// Windows under test are drawn offscreen; the whole suite runs without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The fake peers on 127.0.0.1 are reached directly even where a proxy is configured.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const QByteArray list = qgetenv(name);
        qputenv(name, list.isEmpty() ? QByteArray("127.0.0.1,localhost") : list + ",127.0.0.1,localhost");
    }
    g_previousHandler = qInstallMessageHandler(failOnLostResults);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
