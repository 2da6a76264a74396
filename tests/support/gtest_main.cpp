#include "PrivateTestHome.h"

#include "presets/T388PresetFileBridge.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests run inside the studio's kind of Qt application (a widget one, for its dialogs) so
// timers, sockets and queued calls work.
int main(int argc, char **argv)
{
    const PrivateTestHome home;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A bridge made by any test starts the catalogue sync on its own; it must never leave
    // the machine. Nothing listens on this loopback port, so such a sync ends offline at
    // once. Network tests point the hosts at their own loopback server.
    T388PresetFileBridge::setHostOverride(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"));
    return RUN_ALL_TESTS();
}
