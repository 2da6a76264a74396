import QtQuick
import VelquartStudio

// Stand-in for the Music page's EQ editor: the interface Main binds, nothing more. The
// EQ editor replaces this file.
PlaceholderPanel {
    required property var bandModel
    property var engine: null

    implicitHeight: 500
    caption: "MUSIC EQ"
}
