/*
 * Checks the studio's QML module when linked in through its imported plugin: the embedded fonts
 * and logo exist as resources, Main.qml loads into one window with fixed default and minimum sizes
 * once its two required properties are given, and loading it without them is refused.
 */
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Q_IMPORT_QML_PLUGIN registers the statically linked plugin, which is what makes the
// qrc:/VelquartStudio resources and types reachable here.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

TEST(Skeleton, ResourcesAreEmbedded)
{
    for (const char *path : {":/fonts/PlusJakartaSans-Regular.ttf", ":/fonts/PlusJakartaSans-Medium.ttf",
                             ":/fonts/PlusJakartaSans-SemiBold.ttf", ":/fonts/PlusJakartaSans-Bold.ttf",
                             ":/assets/Velquart-t388-logo.png"}) {
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;
    }
}

TEST(Skeleton, MainLoadsWithRequiredPropertiesAndSelectedSection)
{
    QQmlApplicationEngine engine;
    // Null objects satisfy the required properties; after that the test reads only window sizes
    // and selectedSection.
    engine.setInitialProperties({{"studioEngine", QVariant::fromValue<QObject *>(nullptr)},
                                 {"deviceManager", QVariant::fromValue<QObject *>(nullptr)}});
    engine.load(QUrl(QStringLiteral("qrc:/VelquartStudio/Main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 1484);
    EXPECT_EQ(window->height(), 920);
    EXPECT_EQ(window->minimumWidth(), 1260);
    EXPECT_EQ(window->minimumHeight(), 800);
    EXPECT_EQ(window->property("selectedSection").toInt(), 0);
    // selectedSection takes values outside any real section, negative ones included, and reads
    // each back unchanged.
    for (int section : {8, 42, -3}) {
        EXPECT_TRUE(window->setProperty("selectedSection", section));
        EXPECT_EQ(window->property("selectedSection").toInt(), section);
    }
}

TEST(Skeleton, MainWithoutRequiredPropertiesIsRefused)
{
    QQmlApplicationEngine engine;
    bool failed = false;
    // The refusal shows both as this signal and as an empty root object list.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, [&] { failed = true; });
    engine.load(QUrl(QStringLiteral("qrc:/VelquartStudio/Main.qml")));
    EXPECT_TRUE(engine.rootObjects().isEmpty());
    EXPECT_TRUE(failed);
}
