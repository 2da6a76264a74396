// The studio started through its own main() with self-tests made to fail: every frame builder
// gives one byte too many, and the font self-test looks for a family that is not installed.
// The command-line tests require the self-test's failing exit code from the program, so a
// main() that lost studioMain's result fails them.

#include "StudioMainWrap.h"

#include "../support/PrivateTestHome.h"

int wrappedStudioMain(int &argc, char **argv, const StudioRunOptions &options)
{
    const PrivateTestHome home;
    StudioRunOptions broken = options;
    broken.protocolFilter = [](const QString &, const QByteArray &frame) { return frame + '\x00'; };
    broken.fontSelfTestFamily = QStringLiteral("T388 Missing Family");
    return realStudioMain(argc, argv, broken);
}
