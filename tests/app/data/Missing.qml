import QtQuick
import QtQuick.Window

Window {
    required property var studioEngine
    required property var deviceManager
    property int selectedSection: 0
    NotAType {}
}
