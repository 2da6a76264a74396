import QtQuick
import QtQuick.Controls

// The tooltip of every hover area: the style's tooltip with its text drawn as plain text,
// because tooltips carry device, file and error texts that must never be read as markup.
ToolTip {
    id: control

    contentItem: Text {
        objectName: "toolTipText"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.palette.toolTipText
    }
}
