/*
 * Fixes the values start-up needs: the version, a preset folder written to the settings when none
 * is stored, native text rendering, the application font, and registration of the font files.
 */
#include "app/StartupDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

QString seedPresetFolderSetting(const QString &documentsLocation, const QString &homeLocation)
{
    // The application object has no name yet when this runs, so the settings are named here.
    QSettings settings(t388app::kOrganizationName, t388app::kApplicationName);
    const QString stored = settings.value(t388app::kPresetFolderKey).toString();
    // Any stored non-empty folder leaves the setting as it is, and the empty return tells the
    // caller nothing was written.
    if (!stored.isEmpty() && !QDir::cleanPath(stored).isEmpty())
        return QString();

    QString base = documentsLocation;
    // With no documents folder reported, home "/home/u" gives "/home/u/Documents/Velquart
    // T388/Presets" once cleaned.
    if (base.isEmpty())
        base = homeLocation + QStringLiteral("/Documents");
    const QString folder = QDir::cleanPath(QDir(base).filePath(QStringLiteral("Velquart T388/Presets")));
    // The setting is written only after the folder exists, so it never names a folder that could
    // not be made.
    if (!QDir().mkpath(folder))
        return QString(); // the next start tries again
    settings.setValue(t388app::kPresetFolderKey, folder);
    return folder;
}

void applyStartupDefaults()
{
    QCoreApplication::setApplicationVersion(t388app::kApplicationVersion);
    seedPresetFolderSetting(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    applyStudioTextRendering();
}

void applyStudioTextRendering()
{
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

QFont studioApplicationFont()
{
    QFont font(t388app::kFontFamily);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

bool loadEmbeddedFonts(const QStringList &files)
{
    static const QStringList embedded{
        QStringLiteral(":/fonts/PlusJakartaSans-Regular.ttf"),
        QStringLiteral(":/fonts/PlusJakartaSans-Medium.ttf"),
        QStringLiteral(":/fonts/PlusJakartaSans-SemiBold.ttf"),
        QStringLiteral(":/fonts/PlusJakartaSans-Bold.ttf"),
    };
    bool familySeen = false;
    // An empty list means the four embedded files; a file that fails ends the loop with false,
    // even if the family was already seen.
    for (const QString &path : files.isEmpty() ? embedded : files) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qCritical().noquote() << "Failed to register embedded font:" << path;
            return false;
        }
        // Once one file has supplied the family, later files are only registered; all files
        // registering without it still gives false.
        if (!familySeen)
            familySeen = QFontDatabase::applicationFontFamilies(id).contains(t388app::kFontFamily);
    }
    return familySeen;
}
