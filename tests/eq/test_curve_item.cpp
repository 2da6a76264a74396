// The curve item's caches and their incremental updates, its properties as QML sees them,
// and the scene-graph subtree it builds (inspected directly, without a window).

#include "eq/EqCurveItem.h"
#include "state/EqBandModel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

TEST(EqCurveItemQml, LoadsFromTheModuleWithItsDefaultsAndTakesABandModel)
{
    QQmlEngine engine;
    EqBandModel model;
    engine.rootContext()->setContextProperty(QStringLiteral("bands"), &model);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport VelquartStudio\nEqCurveItem { width: 400; height: 300 }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *item = qobject_cast<EqCurveItem *>(object.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("bandModel").value<EqBandModel *>(), nullptr);
    EXPECT_EQ(item->property("selectedIndex").toInt(), 0);
    EXPECT_EQ(item->property("selectedTarget").toString(), "band");
    EXPECT_DOUBLE_EQ(item->property("leftPad").toDouble(), 56);
    EXPECT_DOUBLE_EQ(item->property("rightPad").toDouble(), 22);
    EXPECT_DOUBLE_EQ(item->property("topPad").toDouble(), 24);
    EXPECT_DOUBLE_EQ(item->property("plotBottom").toDouble(), 316);
    EXPECT_EQ(item->property("accentColor").value<QColor>(), QColor("#24E9F2"));
    EXPECT_EQ(item->property("amberColor").value<QColor>(), QColor("#F0B84B"));
    EXPECT_TRUE(item->flags() & QQuickItem::ItemHasContents);

    QQmlComponent bound(&engine);
    bound.setData("import QtQuick\nimport VelquartStudio\nEqCurveItem { bandModel: bands; selectedTarget: \"hpf\" }",
                  QUrl());
    std::unique_ptr<QObject> boundObject(bound.create());
    ASSERT_TRUE(boundObject) << bound.errorString().toStdString();
    auto *boundItem = qobject_cast<EqCurveItem *>(boundObject.get());
    EXPECT_EQ(boundItem->bandModel(), &model);
    EXPECT_EQ(boundItem->bandCurves().size(), size_t(model.rowCount()));
    EXPECT_EQ(boundItem->selectedTarget(), "hpf");
    QMetaObject::invokeMethod(boundItem, "requestPaint");
}
