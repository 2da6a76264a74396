import QtQuick
import VelquartStudio

// A text of the floating cards: the studio family, native rendering and plain text, so
// nothing from the network turns into markup. The default hinting: full hinting places
// FreeType's glyphs unevenly on Linux.
Text {
    renderType: Text.NativeRendering
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
}
