// The window's frame: the top bar over the section drawer and the page stack, the
// selected section shared by all three, and the whole window as the user sees it.

#include "WindowHarness.h"

#include <QSignalSpy>

using namespace window_test;

namespace {

using MainWindowTest = WindowTest;

} // namespace

TEST_F(MainWindowTest, FrameHasTheFixedSizesOfTheLayout)
{
    QQuickWindow *window = harness.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 1484);
    EXPECT_EQ(window->height(), 920);
    EXPECT_EQ(window->title(), QStringLiteral("Velquart T388 — Karaoke Processor"));

    QQuickItem *topBar = harness.item("topBar");
    QQuickItem *drawer = harness.item("sectionDrawer");
    QQuickItem *stack = harness.item("pageStack");
    ASSERT_TRUE(topBar && drawer && stack);
    // Mapping the item's origin to the scene gives its window position. The 12 px outer margin on
    // each side leaves the bar 1484 - 24 = 1460 wide.
    const QPointF barPos = topBar->mapToScene(QPointF(0, 0));
    EXPECT_EQ(barPos, QPointF(12, 12));
    EXPECT_EQ(topBar->width(), 1484 - 24);
    EXPECT_EQ(topBar->height(), 52);
    const QPointF drawerPos = drawer->mapToScene(QPointF(0, 0));
    // The drawer starts below the margin, the bar and a 12 px gap: 12 + 52 + 12 = 76.
    EXPECT_EQ(drawerPos, QPointF(12, 12 + 52 + 12));
    EXPECT_EQ(drawer->width(), 170);
    // The drawer fills the remaining height: 920 - 24 - 52 - 12 = 832.
    EXPECT_EQ(drawer->height(), 920 - 24 - 52 - 12);
    const QPointF stackPos = stack->mapToScene(QPointF(0, 0));
    EXPECT_EQ(stackPos, QPointF(12 + 170 + 12, 12 + 52 + 12));
    // The stack sits right of the drawer at x 12 + 170 + 12 = 194, level with the drawer's top,
    // and takes the rest of the width: 1484 - 24 - 170 - 12 = 1278.
    EXPECT_EQ(stack->width(), 1484 - 24 - 170 - 12);
}

TEST_F(MainWindowTest, DrawerClickSelectsTheSectionAndSwitchesThePage)
{
    QObject *root = harness.window();
    ASSERT_NE(root, nullptr);
    // At start section 0 is selected, page 0 is shown and only entry 0 is highlighted.
    EXPECT_EQ(root->property("selectedSection").toInt(), 0);
    EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), 0);
    EXPECT_TRUE(harness.property("drawerEntry0", "active").toBool());

    harness.click("drawerEntry3");
    EXPECT_EQ(root->property("selectedSection").toInt(), 3);
    // Section 3 maps to page index 1, not 3. Only section 0 has a page of its own.
    EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), 1);
    EXPECT_TRUE(harness.property("drawerEntry3", "active").toBool());
    EXPECT_FALSE(harness.property("drawerEntry0", "active").toBool());

    // Clicking back shows that the mapping also returns to page 0.
    harness.click("drawerEntry0");
    EXPECT_EQ(root->property("selectedSection").toInt(), 0);
    EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), 0);
}

TEST_F(MainWindowTest, ClickingTheHighlightedEntryChangesNothing)
{
    QObject *root = harness.window();
    ASSERT_NE(root, nullptr);
    // The first click selects entry 5. The spy is made after it, so only notifications from the
    // repeated click are counted.
    harness.click("drawerEntry5");
    QSignalSpy changes(root, SIGNAL(selectedSectionChanged()));
    harness.click("drawerEntry5");
    EXPECT_EQ(root->property("selectedSection").toInt(), 5);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MainWindowTest, SelectedSectionWrittenFromOutsideMovesTheHighlight)
{
    QObject *root = harness.window();
    ASSERT_NE(root, nullptr);
    for (int section = 0; section <= 8; ++section) {
        // setProperty returns true only for a declared property that accepted the write.
        ASSERT_TRUE(root->setProperty("selectedSection", section));
        // Of the nine entries, exactly the one matching the section must be active.
        for (int entry = 0; entry <= 8; ++entry)
            EXPECT_EQ(harness.property(QStringLiteral("drawerEntry%1").arg(entry), "active").toBool(), entry == section)
                << "section " << section << " entry " << entry;
        // Section 0 shows page 0, and each of sections 1 to 8 shows page 1.
        EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), section == 0 ? 0 : 1);
    }
}

TEST_F(MainWindowTest, ScreenshotOffline)
{
    harness.moveAway();
    EXPECT_FALSE(harness.screenshot(QStringLiteral("window-offline")).isEmpty());
    // Details at 100 %: both halves of the bar, the drawer with a hovered entry.
    harness.screenshot(QStringLiteral("window-offline-bar-left"), QRect(0, 0, 760, 76));
    // The right half starts at 724, so the two 760 px halves overlap by 36 px (724 + 760 = 1484).
    // The height of 76 covers the margin, the bar and the gap.
    harness.screenshot(QStringLiteral("window-offline-bar-right"), QRect(724, 0, 760, 76));
    // The hover comes after the full and bar pictures, so only the drawer crop shows it.
    harness.hover(QStringLiteral("drawerEntry2"));
    harness.screenshot(QStringLiteral("window-offline-drawer-hover"), QRect(0, 64, 200, 520));
}
