#include <QApplication>
#include <gtest/gtest.h>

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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
