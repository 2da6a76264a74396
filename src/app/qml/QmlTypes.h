#pragma once
// Native types the QML module VelquartStudio exports, declared as foreign types so
// the backend classes carry no QML registration of their own.
#include <QObject>
#include <QtQml/qqmlregistration.h>
