#include "app/StartupDefaults.h"
#include "app/StudioMain.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

// Runs inside the application object's construction, before main names the application.
Q_COREAPP_STARTUP_FUNCTION(applyStartupDefaults)

int main(int argc, char *argv[])
{
    // A widget application: the file dialogs and questions are the desktop's own or Qt's
    // widget dialogs.
    QApplication app(argc, argv);
    return runStudio(app);
}
