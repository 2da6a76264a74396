#include <QGuiApplication>
#include <gtest/gtest.h>

// Tests run inside a Qt application so timers, sockets and queued calls work.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
