#pragma once
// Starting a downloaded, verified installer belongs to the platform. The updater only
// talks to this interface, so tests can stand in for the platform.

#include <QString>
#include <memory>

class InstallerLauncher
{
public:
    enum class Outcome {
        Started,     // the installer runs; the application quits next
        Cancelled,   // the user refused the elevation prompt
        Failed,      // the platform could not start it; errorCode carries its code
        Unsupported, // this platform never starts a downloaded installer
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int errorCode = 0;
    };

    virtual ~InstallerLauncher() = default;
    // installerPath uses native separators; arguments is one command-line text.
    virtual Result launch(const QString &installerPath, const QString &arguments) = 0;
};

// The launcher of the platform the studio was built for.
std::unique_ptr<InstallerLauncher> createPlatformInstallerLauncher();
