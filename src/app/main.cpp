#include "app/StudioMain.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

// Everything the program does at start-up lies in studioMain, which the tests start too.
int main(int argc, char *argv[])
{
    return studioMain(argc, argv);
}
