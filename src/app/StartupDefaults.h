#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Application identity and the values start-up fixes.
namespace t388app {
inline const QString kApplicationName = QStringLiteral("Velquart T388");
inline const QString kOrganizationName = QStringLiteral("Halvoret");
inline const QString kApplicationVersion = QStringLiteral("1.0.2");
inline const QString kFontFamily = QStringLiteral("Plus Jakarta Sans");
inline const QString kWindowIcon = QStringLiteral(":/assets/Velquart-t388-logo.png");
inline const QString kPresetFolderKey = QStringLiteral("pcPresetLibrary/folder");
} // namespace t388app

// Runs inside the application object's construction (registered as a pre-routine):
// version, the default preset folder setting and native text rendering.
void applyStartupDefaults();

// The seeding step alone, with the documents and home folders given, so tests can
// reach every branch. Returns the folder written to the setting, or an empty text.
QString seedPresetFolderSetting(const QString &documentsLocation, const QString &homeLocation);

// Native text rendering for every Qt Quick window (part of the start-up defaults; the
// interface tests apply it alone).
void applyStudioTextRendering();

// The application font: Plus Jakarta Sans, antialiased, hinted vertically only. Full
// hinting rounds every advance to whole pixels and, with the fractional letter spacing of
// the labels, leaves uneven gaps ("Install up date"); vertical hinting keeps the baselines
// crisp and places the glyphs at their true positions, whatever the desktop's own setting.
QFont studioApplicationFont();

// Registers the font files in order (the four embedded ones by default); true when the
// family is available. Stops at the first file that cannot be registered.
bool loadEmbeddedFonts(const QStringList &files = QStringList());
