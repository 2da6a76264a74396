// One click on Preview in the whole window, beside one connect: the engine announces the
// previewed map and then each section's crossover patch, as a preview does, and every list
// the window builds from the map is built once for it, as for the readback of a connect.

#include "WindowHarness.h"

#include <QSet>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace window_test;

namespace {

// The nine band-model sections whose crossover a preview patches after its hydration.
constexpr int kPreviewedSections = 9;

class PreviewListsTest : public ::testing::Test
{
protected:
    struct Watched
    {
        QString where;
        QObject *object = nullptr;
        std::unique_ptr<QSignalSpy> spy;
    };

    void SetUp() override
    {
        harness = std::make_unique<WindowHarness>();
        sim = std::make_unique<SimulatedProcessor>(Link::Bluetooth);
        // Every page once, ending on System: every list of the window exists.
        for (int section = 0; section <= 8; ++section) {
            harness->window()->setProperty("selectedSection", section);
            harness->settle();
        }
        QQuickItem *row = harness->reachableItem(QStringLiteral("presetRow0"), 10000);
        ASSERT_NE(row, nullptr);
        harness->click(row);
        ASSERT_TRUE(harness->presetFileBridge()->loaded());
        watchLists();
    }

    // The fader channel lists of the seven rack pages and the System page's start-up and
    // recording lists, each with a count of the lists it has been handed.
    void watchLists()
    {
        QSet<QObject *> seen;
        const auto collect = [this, &seen](QObject *node, const auto &self) -> void {
            if (seen.contains(node))
                return;
            seen.insert(node);
            const QString name = node->objectName();
            if (name == QLatin1String("faderPanel") || name == QLatin1String("startupLimitsPanel")
                || name == QLatin1String("recordingGroup")) {
                const QString where = QStringLiteral("%1 \"%2\"").arg(name, node->property("title").toString());
                lists.push_back({where, node, std::make_unique<QSignalSpy>(node, SIGNAL(channelsChanged()))});
            }
            for (QObject *child : node->children())
                self(child, self);
            if (auto *item = qobject_cast<QQuickItem *>(node))
                for (QQuickItem *child : item->childItems())
                    self(child, self);
        };
        collect(harness->window(), collect);
        ASSERT_EQ(lists.size(), 9u) << "seven rack fader panels and the two System lists";
    }

    void clearCounts()
    {
        for (Watched &list : lists)
            list.spy->clear();
    }

    // Every list exactly once: each readback (a preview's hydration is one) hands every list
    // a new one, also when none of its values changed, so that every local value starts again
    // from the map; the crossover patches after it hand out none.
    void expectEachListBuiltOnce(const char *what)
    {
        for (const Watched &list : lists)
            EXPECT_EQ(list.spy->count(), 1) << what << ": " << list.where.toStdString();
    }

    QVariantMap channel(const QString &title, int index)
    {
        for (const Watched &list : lists)
            if (list.object->property("title").toString() == title)
                return list.object->property("channels").toList().value(index).toMap();
        return {};
    }

    std::unique_ptr<WindowHarness> harness;
    std::unique_ptr<SimulatedProcessor> sim;
    std::vector<Watched> lists;
};

TEST_F(PreviewListsTest, APreviewBuildsEachListOnceLikeAConnectsReadback)
{
    StudioEngine &engine = harness->engine();
    T388PresetFileBridge *bridge = harness->presetFileBridge();
    QSignalSpy mapChanges(&engine, &StudioEngine::deviceStateChanged);
    const int rebuilds = engine.deviceStateRebuilds();

    harness->click(harness->item(QStringLiteral("previewUploadKey")));
    ASSERT_TRUE(bridge->editTracking()) << bridge->lastError().toStdString();
    EXPECT_EQ(mapChanges.count(), 1 + kPreviewedSections) << "the hydration, then one patch per section";
    EXPECT_EQ(engine.deviceStateRebuilds(), rebuilds + 1) << "one new map; the patches keep it";
    harness->settle();
    expectEachListBuiltOnce("the preview");
    EXPECT_EQ(harness->property(QStringLiteral("previewUploadKey"), "text").toString(), QString("Preview again"));
    EXPECT_EQ(harness->property(QStringLiteral("presetKindLine"), "text").toString(), QString("PC PREVIEW"));
    // The lists hold the previewed file's values (its bytes sit at their device addresses).
    const QByteArray file = bridge->deviceSlotImage();
    const auto fileByte = [&file](int address) { return int(quint8(file.at(address - 8))); };
    EXPECT_EQ(channel(QStringLiteral("Main Bus"), 2).value("value").toInt(), fileByte(40)) << "MIC send";
    EXPECT_EQ(channel(QStringLiteral("Mic Inputs"), 0).value("value").toInt(), fileByte(20)) << "MIC A";
    EXPECT_EQ(channel(QStringLiteral("Startup Limits"), 0).value("value").toInt(), fileByte(11)) << "MUSIC INIT";

    // The same preset previewed again: the same values, the lists are built again once.
    clearCounts();
    mapChanges.clear();
    harness->click(harness->item(QStringLiteral("previewUploadKey")));
    EXPECT_EQ(mapChanges.count(), 1 + kPreviewedSections);
    harness->settle();
    expectEachListBuiltOnce("the second preview");

    // A connect's readback.
    clearCounts();
    mapChanges.clear();
    ASSERT_TRUE(harness->connectDevice());
    harness->settle();
    EXPECT_EQ(mapChanges.count(), 1);
    expectEachListBuiltOnce("the connect");
    EXPECT_EQ(channel(QStringLiteral("Main Bus"), 2).value("value").toInt(),
              sim->processor().activeMemory().at(40 - 8) & 0xFF);
}

} // namespace
