// The window's pages and what Main does itself: the Music page and its rack, page 0 or 1
// for every section, the About card from the top bar, and the mic EQ link forwarded to
// the engine (not while the window is built, and without a frame before live writing).

#include "WindowHarness.h"

#include "app/qml/AboutLinks.h"
#include "link/Frames.h"
#include "state/DeviceMemory.h"
#include "state/StudioEngine.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace window_test;

namespace {

constexpr int kMicEqLinkAddress = 146;

// Records every link the window hands to the desktop services, so no browser starts.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    LinkRecorder()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    }
    ~LinkRecorder() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url.toString()); }
};

// The "mic.eqLink" edits the engine emitted, in order.
QList<bool> micEqLinkEdits(const QSignalSpy &spy)
{
    QList<bool> edits;
    for (const QList<QVariant> &call : spy)
        if (call.at(0).toString() == QLatin1String("mic.eqLink"))
            edits.append(call.at(1).toBool());
    return edits;
}

QByteArray imageWithMicEqLink(bool on)
{
    QByteArray image = t388sim::SimProcessor::builtInImage();
    image[deviceAddressToImageIndex(kMicEqLinkAddress)] = char(on ? 1 : 0);
    return image;
}

QRectF sceneRect(QQuickItem *item)
{
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height())) : QRectF();
}

// Collects the QML engine's script errors while it lives.
class ScriptErrors
{
public:
    ScriptErrors()
    {
        s_errors.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("ReferenceError")) || text.contains(QLatin1String("TypeError")))
                s_errors.append(text);
            if (s_previous)
                s_previous(type, context, text);
        });
        s_previous = m_previous;
    }
    ~ScriptErrors() { qInstallMessageHandler(m_previous); }
    QStringList errors() const { return s_errors; }

private:
    static inline QStringList s_errors;
    static inline QtMessageHandler s_previous = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class MainPagesTest : public WindowTest
{
protected:
    QObject *root() { return harness.window(); }
    int section() { return root()->property("selectedSection").toInt(); }
};

} // namespace

TEST_F(MainPagesTest, RootPropertiesAndMusicPageLayout)
{
    QQuickWindow *window = harness.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumWidth(), 1260);
    EXPECT_EQ(window->minimumHeight(), 800);
    EXPECT_EQ(window->maximumWidth(), (1 << 24) - 1); // no maximum
    EXPECT_EQ(root()->property("lowerRackHeight").toInt(), 304);
    EXPECT_EQ(root()->property("rightPanelWidth").toInt(), 216);
    EXPECT_EQ(section(), 0);

    const QRectF page = sceneRect(harness.item("musicPage"));
    const QRectF graph = sceneRect(harness.item("eqGraph"));
    const QRectF input = sceneRect(harness.item("musicInputPanel"));
    const QRectF tone = sceneRect(harness.item("musicTonePanel"));
    const QRectF filter = sceneRect(harness.item("filterPanel"));
    const QRectF master = sceneRect(harness.item("masterStripPanel"));
    EXPECT_EQ(page, sceneRect(harness.item("pageStack")));
    EXPECT_EQ(graph.topLeft(), page.topLeft());
    EXPECT_EQ(graph.width(), page.width());
    EXPECT_EQ(graph.bottom() + 12, input.top());
    for (const QRectF &panel : {input, tone, filter, master}) {
        EXPECT_EQ(panel.height(), 304);
        EXPECT_EQ(panel.bottom(), page.bottom());
    }
    EXPECT_EQ(input.left(), page.left());
    EXPECT_EQ(tone.left(), input.right() + 12);
    EXPECT_EQ(filter.left(), tone.right() + 12);
    EXPECT_EQ(master.left(), filter.right() + 12);
    EXPECT_EQ(master.right(), page.right());
    EXPECT_EQ(filter.width(), 216);
    EXPECT_EQ(master.width(), 216);
    // The two filling panels share what is left, between their minimum and preferred widths.
    EXPECT_GE(input.width(), 440);
    EXPECT_LE(input.width(), 557);
    EXPECT_GE(tone.width(), 224);
    EXPECT_LE(tone.width(), 316);
}

TEST_F(MainPagesTest, AtTheMinimumSizeTheRackScrollsInsteadOfOverlapping)
{
    QQuickWindow *window = harness.window();
    window->resize(1260, 800);
    ASSERT_TRUE(harness.waitUntil([&] { return harness.item("pageStack")->width() == 1260 - 24 - 170 - 12; }));
    harness.settle();
    // The master strip stays in view at the right end; the three panels before it scroll,
    // the tone card no narrower than its key control needs (274 px and two margins of 12).
    QQuickItem *view = harness.item("musicRackView");
    EXPECT_EQ(view->width(), 1054 - 12 - 216);
    EXPECT_EQ(view->property("contentWidth").toReal(), 440 + 298 + 216 + 2 * 12);
    EXPECT_TRUE(view->clip());
    EXPECT_GE(harness.item("musicInputPanel")->width(), 440);
    EXPECT_GE(harness.item("musicTonePanel")->width(), 298);
    QQuickItem *master = harness.item("masterStripPanel");
    EXPECT_EQ(master->width(), 216);
    EXPECT_EQ(sceneRect(master).right(), sceneRect(harness.item("musicPage")).right());
    // The scroll bar stands below the panels.
    QQuickItem *bar = qobject_cast<QQuickItem *>(harness.objectIn("musicRackView", "rackScrollBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(sceneRect(bar).top(), sceneRect(harness.item("musicTonePanel")).bottom());
    EXPECT_LE(sceneRect(bar).bottom(), sceneRect(harness.item("musicPage")).bottom());
    EXPECT_GT(harness.item("eqGraph")->height(), 0);
    harness.moveAway();
    EXPECT_FALSE(harness.screenshot(QStringLiteral("main-minimum-size")).isEmpty());
}

// Every drawer entry: the section index, the page, the workspace's index and the highlight.
TEST_F(MainPagesTest, EveryDrawerEntrySelectsItsPage)
{
    QObject *workspace = harness.object("sectionWorkspace");
    QObject *musicPage = harness.object("musicPage");
    for (int entry : {3, 0, 8, 1, 2, 4, 5, 6, 7, 0}) {
        SCOPED_TRACE(entry);
        harness.click(QStringLiteral("drawerEntry%1").arg(entry));
        EXPECT_EQ(section(), entry);
        EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), entry == 0 ? 0 : 1);
        if (entry > 0) {
            EXPECT_EQ(workspace->property("sectionIndex").toInt(), entry);
        }
        EXPECT_TRUE(harness.property(QStringLiteral("drawerEntry%1").arg(entry), "active").toBool());
        EXPECT_EQ(harness.item("musicPage")->isVisible(), entry == 0);
        EXPECT_EQ(harness.item("sectionWorkspace")->isVisible(), entry != 0);
    }
    // The pages were never rebuilt.
    EXPECT_EQ(harness.object("sectionWorkspace"), workspace);
    EXPECT_EQ(harness.object("musicPage"), musicPage);
}

// Pixels of the item in a grab of the window brighter than the dark panels around it.
static int brightPixels(QQuickWindow *window, QQuickItem *item)
{
    const QImage shot = window->grabWindow();
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    int bright = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            bright += std::max({c.red(), c.green(), c.blue()}) > 70 ? 1 : 0;
        }
    return bright;
}

// The workspace's rack is not part of start-up: it is built at the workspace's first
// showing, complete in the frame that shows it, and kept; the EQ host is there from the
// start. Prints how long the first switches take to their next frame.
TEST_F(MainPagesTest, TheSectionRackIsBuiltOnFirstShowAndKept)
{
    QQuickWindow *window = harness.window();
    EXPECT_NE(harness.object("sectionEqHost"), nullptr);
    EXPECT_EQ(findNamedObject(window, QStringLiteral("lowerStack")), nullptr);
    EXPECT_EQ(findNamedObject(window, QStringLiteral("systemWorkspaceImpl")), nullptr);

    // From the click to the frame that shows the page. The count outlives every frame
    // signal queued from the render thread.
    int frames = 0;
    QObject counter;
    QObject::connect(window, &QQuickWindow::frameSwapped, &counter, [&frames] { ++frames; });
    auto timedSwitch = [&](int entry) {
        QElapsedTimer clock;
        const int before = frames;
        clock.start();
        harness.click(QStringLiteral("drawerEntry%1").arg(entry));
        EXPECT_TRUE(WindowHarness::waitUntil([&] { return frames > before; }));
        return clock.elapsed();
    };

    const qint64 firstSection = timedSwitch(1);
    QObject *rack = findNamedObject(window, QStringLiteral("lowerStack"));
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->property("currentIndex").toInt(), 0);
    EXPECT_EQ(harness.item("masterStrip")->width(), 216);
    EXPECT_EQ(harness.item("rackView")->width() + 12 + 216, harness.item("sectionEqHost")->width());
    // A dial whose value never changed since the rack was built is painted too.
    auto *attack = qobject_cast<QQuickItem *>(harness.objectIn("micRack", "attackKnob"));
    ASSERT_NE(attack, nullptr);
    auto *dial = qobject_cast<QQuickItem *>(findNamedObject(attack, QStringLiteral("dial")));
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(attack->property("value").toReal(), 10);
    harness.settle();
    EXPECT_GT(brightPixels(window, dial), 30);

    const qint64 firstSystem = timedSwitch(8);
    EXPECT_NE(findNamedObject(window, QStringLiteral("systemWorkspaceImpl")), nullptr);
    const qint64 again = timedSwitch(4);
    std::printf("first switch to a section page %lld ms, to the System page %lld ms; a later switch %lld ms\n",
                firstSection, firstSystem, again);

    for (int entry : {0, 2, 8, 7}) {
        harness.click(QStringLiteral("drawerEntry%1").arg(entry));
        EXPECT_EQ(findNamedObject(window, QStringLiteral("lowerStack")), rack) << entry;
    }
    EXPECT_EQ(rack->property("currentIndex").toInt(), 6);
}

// Every file of the module sees the module's types and the Theme singleton, wherever it
// lies in the module's folders.
TEST(MainPagesScripts, TheWindowRunsWithoutScriptErrors)
{
    ScriptErrors errors;
    {
        WindowHarness harness;
        for (int entry = 0; entry <= 8; ++entry)
            harness.click(QStringLiteral("drawerEntry%1").arg(entry));
        harness.click(QStringLiteral("aboutKey"));
        harness.settle();
        EXPECT_TRUE(harness.waitUntil([&] { return harness.property("aboutDialog", "opened").toBool(); }));
        harness.key(Qt::Key_Escape);
        harness.settle();
    }
    EXPECT_EQ(errors.errors(), QStringList());
}

TEST_F(MainPagesTest, WritesFromOutsideActLikeDrawerClicksAndRepeatsNotifyNobody)
{
    QSignalSpy changes(root(), SIGNAL(selectedSectionChanged()));
    ASSERT_TRUE(root()->setProperty("selectedSection", 8));
    EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), 1);
    EXPECT_EQ(harness.property("sectionWorkspace", "sectionIndex").toInt(), 8);
    EXPECT_TRUE(harness.property("drawerEntry8", "active").toBool());
    harness.click(QStringLiteral("drawerEntry8"));
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(root()->setProperty("selectedSection", 0));
    EXPECT_EQ(harness.property("pageStack", "currentIndex").toInt(), 0);
    EXPECT_TRUE(harness.property("drawerEntry0", "active").toBool());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(MainPagesTest, AboutKeyOpensTheCardAndItsLinksGoToTheUrlHandler)
{
    LinkRecorder links;
    QObject *about = harness.object("aboutDialog");
    EXPECT_FALSE(about->property("visible").toBool());
    harness.click(QStringLiteral("aboutKey"));
    ASSERT_TRUE(harness.waitUntil([&] { return about->property("opened").toBool(); }));
    // Centred over the whole window, top bar included.
    EXPECT_EQ(about->property("x").toReal(), std::round((1484 - 560) / 2.0));
    EXPECT_EQ(about->property("y").toReal(), std::round((920 - 482) / 2.0));

    harness.click(qobject_cast<QQuickItem *>(harness.objectIn("aboutDialog", "channelRow")));
    harness.click(qobject_cast<QQuickItem *>(harness.objectIn("aboutDialog", "shopRow")));
    EXPECT_EQ(links.urls, QStringList({AboutLinks::channelUrl(), AboutLinks::shopUrl()}));
    EXPECT_TRUE(links.urls.at(0).startsWith(QLatin1String("https://")));
    EXPECT_TRUE(links.urls.at(1).startsWith(QLatin1String("https://")));
    EXPECT_TRUE(about->property("opened").toBool());

    // A press on the dimmed window closes the card and does not reach the drawer.
    harness.click(QStringLiteral("drawerEntry5"));
    EXPECT_TRUE(harness.waitUntil([&] { return !about->property("visible").toBool(); }));
    EXPECT_EQ(section(), 0);
}

TEST_F(MainPagesTest, MicEqLinkSwitchesAreForwardedAsEdits)
{
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);
    QObject *workspace = harness.object("sectionWorkspace");
    ASSERT_TRUE(workspace->setProperty("micEqLinked", true));
    ASSERT_TRUE(workspace->setProperty("micEqLinked", false));
    EXPECT_EQ(micEqLinkEdits(edits), QList<bool>({true, false}));
    EXPECT_EQ(harness.engine().lastChangedPath(), QStringLiteral("mic.eqLink"));
}

TEST(MainPagesBuild, TheLinkValueTakenWhileTheWindowIsBuiltIsNotForwarded)
{
    std::unique_ptr<QSignalSpy> edits;
    WindowOptions options;
    options.beforeLoad = [&](StudioCoreObjects &core) {
        core.engine.hydrateFromDeviceMemory(imageWithMicEqLink(true));
        edits = std::make_unique<QSignalSpy>(&core.engine, &StudioEngine::stateEdited);
    };
    WindowHarness harness(options);
    EXPECT_TRUE(harness.property("sectionWorkspace", "micEqLinked").toBool());
    EXPECT_TRUE(micEqLinkEdits(*edits).isEmpty());
    // A readback that changes the link afterwards is forwarded.
    harness.engine().hydrateFromDeviceMemory(imageWithMicEqLink(false));
    EXPECT_EQ(micEqLinkEdits(*edits), QList<bool>({false}));
}

// A connect whose readback sets the link forwards one edit, which reaches the controller
// before live writing is on: no frame leaves for it.
TEST(MainPagesOnline, AReadbackThatSetsTheLinkGivesOneEditAndNoFrame)
{
    WindowHarness harness;
    // Made after the harness, which starts from an empty port table.
    SimulatedProcessor sim(Link::Bluetooth);
    ASSERT_TRUE(sim.processor().setActiveMemory(imageWithMicEqLink(true)));
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);
    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("connected")));
    ASSERT_TRUE(harness.waitUntil([&] { return harness.deviceManager().liveEnabled(); }));
    EXPECT_EQ(micEqLinkEdits(edits), QList<bool>({true}));
    EXPECT_TRUE(harness.property("sectionWorkspace", "micEqLinked").toBool());

    // Once live, a switch does send its frame; it is the only link frame of the run.
    ASSERT_TRUE(harness.object("sectionWorkspace")->setProperty("micEqLinked", false));
    const QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::MicEqLink);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).arguments.left(1), QByteArray(1, 0)) << frames.at(0).arguments.toHex().constData();
    EXPECT_EQ(micEqLinkEdits(edits), QList<bool>({true, false}));

    harness.moveAway();
    EXPECT_FALSE(harness.screenshot(QStringLiteral("main-online-music-page")).isEmpty());
}

#include "test_mainwindow_pages_xcb.moc"
