import QtQuick
import QtQuick.Controls
import VelquartStudio

// Start-up floor: the studio's window with its fonts, style and background and nothing in it.
ApplicationWindow {
    required property var studioEngine
    required property var deviceManager

    width: 1484
    height: 920
    visible: true
    color: Theme.bg

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: "#0C1116" }
            GradientStop { position: 0.48; color: Theme.bg }
            GradientStop { position: 1; color: "#04070A" }
        }
    }
}
