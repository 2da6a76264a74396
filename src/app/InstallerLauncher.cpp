#include "app/InstallerLauncher.h"

namespace {

// The published installer is a Windows program. On Linux nothing that was downloaded
// is ever run, marked executable or given more rights: the launch is always refused.
class LinuxInstallerLauncher final : public InstallerLauncher
{
public:
    Result launch(const QString &, const QString &) override { return {Outcome::Unsupported, 0}; }
};

} // namespace

std::unique_ptr<InstallerLauncher> createPlatformInstallerLauncher()
{
    return std::make_unique<LinuxInstallerLauncher>();
}
