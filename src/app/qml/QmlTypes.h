#pragma once
// Native types the QML module VelquartStudio exports, declared as foreign types so
// the backend classes carry no QML registration of their own.
#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/AppUpdateManager.h"

// The updater: one instance, created and owned by the QML engine on first use.
struct AppUpdaterForeign
{
    Q_GADGET
    QML_FOREIGN(AppUpdateManager)
    QML_NAMED_ELEMENT(AppUpdater)
    QML_SINGLETON
};
