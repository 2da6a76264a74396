#pragma once

// A test program never works in the home folder of whoever runs it: the tests clear the
// settings, seed the preset folder in Documents and fill caches. The suite (ctest) gives
// every test a home of its own, empty at the start of each run, and names it in
// T388_TEST_HOME. A program started any other way (by hand while debugging, by a script)
// makes a temporary home with its own settings, data, cache and Documents folders, and
// removes it when it ends.
//
// Made first thing in main(), before the Qt application reads any of these variables.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <memory>

class PrivateTestHome
{
public:
    PrivateTestHome()
    {
        if (suiteHome())
            return;
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/t388-test-home-XXXXXX"));
        if (!m_dir->isValid())
            qFatal("cannot make a private home folder for the test run in %s", qPrintable(QDir::tempPath()));
        const QString home = m_dir->path();
        for (const char *folder : {".config", ".local/share", ".cache", "Documents"})
            QDir(home).mkpath(QLatin1String(folder));
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", (home + QStringLiteral("/Documents")).toLocal8Bit());
        // Programs this one starts (the studio, the probes) inherit the same home.
        qputenv("T388_TEST_HOME", home.toLocal8Bit());
        // Qt warns without a private runtime folder (a root shell often has none).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
        std::fprintf(stderr, "test home: %s (removed at the end of the run)\n", qPrintable(home));
        // Read back rather than restated: this shows the folders the run really works in
        // (and the private home check requires each inside this home).
        std::fprintf(stderr, "  HOME=%s\n", qgetenv("HOME").constData());
        for (const char *variable : kFolderVariables)
            std::fprintf(stderr, "  %s=%s\n", variable, qgetenv(variable).constData());
    }
    Q_DISABLE_COPY_MOVE(PrivateTestHome)

private:
    // The variables that name the settings, data, cache, state and documents folders.
    static constexpr const char *kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                       "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"};

    // The suite's home: T388_TEST_HOME names HOME, and the settings, data and cache
    // folders (those that are set) lie inside it.
    static bool suiteHome()
    {
        const QString named = qEnvironmentVariable("T388_TEST_HOME");
        const QString home = qEnvironmentVariable("HOME");
        if (named.isEmpty() || home.isEmpty() || cleaned(named) != cleaned(home))
            return false;
        for (const char *variable : kFolderVariables) {
            const QString folder = qEnvironmentVariable(variable);
            if (!folder.isEmpty() && !cleaned(folder).startsWith(cleaned(home) + QLatin1Char('/')))
                return false;
        }
        return true;
    }

    // Compared as written: a folder the suite has not made yet still compares.
    static QString cleaned(const QString &path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

    std::unique_ptr<QTemporaryDir> m_dir;
};
