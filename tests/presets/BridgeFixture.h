/*
 * Gives each bridge test a clean start. SetUp sets the application identity that QSettings depends
 * on, clears the stored settings and the official cache folder, and checks that two temporary
 * folders exist; TearDown clears the settings and cache again. makeBridge resets the recorder and
 * then attaches it, so its logs start empty for each new bridge. SignalRecorder appends every
 * signal's name in emission order, but it appends to arguments only for the four signals that
 * carry values, so the two lists are not index-aligned.
 */
#pragma once
// A bridge test fixture: fresh settings and official cache folder per test, a temporary
// preset folder, and a recorder of the bridge's signals in emission order.
#include "../support/TestFiles.h"
#include "PresetTestFiles.h"
#include "presets/T388PresetFileBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

namespace presettest {

using t388test::readFile;
using t388test::writeFile;

struct SignalRecorder
{
    QStringList names;
    QVariantList arguments;

    void attach(T388PresetFileBridge *bridge)
    {
        // Each name is a string literal, so the captured pointer stays valid for as long as the
        // slot can run.
        auto plain = [this](const char *name) { return [this, name] { names.append(name); }; };
        QObject::connect(bridge, &T388PresetFileBridge::engineChanged, plain("engineChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::editTrackingChanged, plain("editTrackingChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::sourceChanged, plain("sourceChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::errorChanged, plain("errorChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::libraryChanged, plain("libraryChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::officialSyncChanged, plain("officialSyncChanged"));
        QObject::connect(bridge, &T388PresetFileBridge::loadedFile, [this](const QString &path, const QString &name) {
            names.append("loadedFile");
            arguments.append(QVariant(QVariantList{path, name}));
        });
        QObject::connect(bridge, &T388PresetFileBridge::savedFile, [this](const QString &path) {
            names.append("savedFile");
            arguments.append(QVariant(QVariantList{path}));
        });
        QObject::connect(bridge, &T388PresetFileBridge::persistedEdit, [this](const QString &path, int count) {
            names.append("persistedEdit");
            arguments.append(QVariant(QVariantList{path, count}));
        });
        QObject::connect(bridge, &T388PresetFileBridge::persistenceRejected,
                         [this](const QString &path, const QString &reason) {
                             names.append("persistenceRejected");
                             arguments.append(QVariant(QVariantList{path, reason}));
                         });
    }

    void reset()
    {
        names.clear();
        arguments.clear();
    }
};

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A QSettings built with no arguments uses these names, so they must be set before the
        // clear below and before any bridge reads settings.
        QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
        QCoreApplication::setApplicationName(QStringLiteral("Velquart T388"));
        QSettings().clear();
        // Writes the cleared state out, so a bridge created next finds no leftover values.
        QSettings().sync();
        // The cache is cleared before the test as well, so files left by an earlier run cannot
        // reach this one.
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(other.isValid());
    }

    void TearDown() override
    {
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
        QSettings().clear();
    }

    std::unique_ptr<T388PresetFileBridge> makeBridge()
    {
        auto bridge = std::make_unique<T388PresetFileBridge>();
        // reset comes before attach, so signals recorded earlier in the same test are gone when
        // the new bridge starts.
        recorder.reset();
        recorder.attach(bridge.get());
        return bridge;
    }

    static QString cachePath(const QString &name)
    {
        return QDir(T388PresetFileBridge::officialCacheDir()).filePath(name);
    }

    QString inFolder(const QString &name) const { return QDir(folder.path()).filePath(name); }
    QString inOther(const QString &name) const { return QDir(other.path()).filePath(name); }

    // Both folders are created with the fixture and removed when it is destroyed; SetUp only
    // checks that the creation worked.
    QTemporaryDir folder;
    QTemporaryDir other;
    SignalRecorder recorder;
};

} // namespace presettest
