import QtQuick
import VelquartStudio

// A text of the floating cards: the studio family, native rendering with full hinting
// (even glyph gaps on Linux) and plain text, so nothing from the network turns into markup.
Text {
    renderType: Text.NativeRendering
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.hintingPreference: Font.PreferFullHinting
}
