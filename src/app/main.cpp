#include "app/StudioMain.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

// Kept to this one call: tests start the program through this main(), and the start-up
// belongs in studioMain.
int main(int argc, char *argv[])
{
    return studioMain(argc, argv);
}
