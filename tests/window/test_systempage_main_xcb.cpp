// The System page in the studio's own window, opened through the drawer's System entry:
// it finds the device manager's preset objects through the window, hands the engine to the
// bridge, follows a connect over USB and keeps Recall and Save inside its slots card at the
// window's default and minimum sizes. It needs the section workspace that hosts the page;
// until that host is part of the module the test is skipped.

#include "WindowHarness.h"

#include "presets/T388PresetFileBridge.h"
#include "presets/T388PresetManager.h"

#include <QFile>
#include <QTest>

using namespace window_test;

namespace {

const QString kHostFile = QStringLiteral(":/VelquartStudio/components/SystemWorkspace.qml");

// The loaded page, found by its type: its host may name it as it likes.
QQuickItem *findPage(QQuickItem *parent)
{
    if (!parent)
        return nullptr;
    for (QQuickItem *child : parent->childItems()) {
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("SystemWorkspaceImpl")))
            return child;
        if (QQuickItem *found = findPage(child))
            return found;
    }
    return nullptr;
}

bool inside(QQuickItem *outer, QQuickItem *inner)
{
    const QRectF a = outer->mapRectToScene(QRectF(0, 0, outer->width(), outer->height()));
    const QRectF b = inner->mapRectToScene(QRectF(0, 0, inner->width(), inner->height()));
    return a.contains(b);
}

TEST(SystemPageInMainWindow, TheDrawerOpensThePageOnTheWindowsPresetObjects)
{
    if (!QFile::exists(kHostFile))
        GTEST_SKIP() << "the section workspace does not host the System page yet";

    WindowHarness harness(WindowOptions{Link::Usb, patientTimings(), {}});
    SimulatedProcessor sim{Link::Usb};
    EXPECT_EQ(findPage(harness.window()->contentItem()), nullptr) << "not built before it is shown";

    harness.click(QStringLiteral("drawerEntry8"));
    QQuickItem *page = nullptr;
    ASSERT_TRUE(WindowHarness::waitUntil([&] {
        page = findPage(harness.window()->contentItem());
        return page && page->isVisible() && page->width() > 0;
    }));
    auto *presets = harness.presetManager();
    auto *bridge = harness.presetFileBridge();
    EXPECT_EQ(page->property("presetManager").value<QObject *>(), presets);
    EXPECT_EQ(page->property("fileBridge").value<QObject *>(), bridge);
    EXPECT_EQ(bridge->engine(), &harness.engine());
    EXPECT_FALSE(page->property("deviceConnected").toBool());

    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("connected")));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return page->property("deviceConnected").toBool(); }));
    EXPECT_EQ(page->property("activeDeviceSlot").toInt(), 0);

    for (const QSize size : {QSize(1484, 920), QSize(1260, 800)}) {
        SCOPED_TRACE(size.width());
        harness.window()->resize(size);
        ASSERT_TRUE(WindowHarness::waitUntil([&] { return harness.window()->size() == size; }));
        harness.settle();
        auto *card = qobject_cast<QQuickItem *>(findNamedObject(page, QStringLiteral("slotsCard")));
        ASSERT_TRUE(card);
        for (const char *key : {"recallKey", "saveKey"}) {
            auto *k = qobject_cast<QQuickItem *>(findNamedObject(page, QString::fromLatin1(key)));
            ASSERT_TRUE(k) << key;
            EXPECT_TRUE(inside(card, k)) << key;
            EXPECT_TRUE(k->isEnabled()) << key;
        }
        harness.screenshot(QStringLiteral("systempage-main-%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
