import QtQuick
import QtQuick.Window

Window {
    required property var studioEngine
    required property var deviceManager
    width: 200
    height: 100
}
