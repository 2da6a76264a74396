import QtQuick
import QtQuick.Controls
import VelquartStudio

ApplicationWindow {
    id: window

    required property var studioEngine
    required property var deviceManager
    property int selectedSection: 0

    width: 1484
    height: 920
    minimumWidth: 1260
    minimumHeight: 800
    visible: true
    title: "Velquart T388 — Karaoke Processor"
    color: "#0b0f14"
}
