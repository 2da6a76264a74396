import QtQuick
import VelquartStudio

// The card a page part shows until its real type lands: the part's name, faint, on a
// plain panel. Delete this file once no stand-in uses it.
StudioPanel {
    property string caption

    CardText {
        objectName: "placeholderCaption"
        anchors.centerIn: parent
        text: parent.caption
        color: Theme.textFaint
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
    }
}
