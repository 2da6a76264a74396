import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VelquartStudio

// The About card: the application's name, purpose and version, and two link rows that
// hand the maker's pages to the system browser. It reads no backend object.
FloatingCard {
    id: root

    readonly property string applicationName: "Velquart T388"
    readonly property string applicationPurpose: "Control & Tuning Studio untuk ZEM Pro T388 Karaoke Processor"
    readonly property string applicationVersion: {
        const version = Qt.application.version
        return (typeof version === "string" && version.length > 0) ? version : "0.0.0"
    }
    readonly property string channelUrl: AboutLinks.channelUrl
    readonly property string shopUrl: AboutLinks.shopUrl

    QtObject {
        id: d
        readonly property int tooltipDelayMs: 300
        readonly property int closeKeyInset: 14
        readonly property int titleRightFree: 38
    }

    width: 560
    height: 482
    dimColor: "#B8060A0E"
    shadowReach: 10
    shadowRadius: 22
    shadowColor: "#5C000000"
    cardRadius: 16
    cardBorder: "#314048"
    gradientTop: "#151D23"
    gradientMiddleAt: 0.24
    gradientMiddle: "#0E151A"
    gradientBottom: "#070B0F"

    component LinkRow: Rectangle {
        id: row

        property string url
        property color badgeFill
        property color badgeBorder
        property color labelColor
        property string label
        property string title
        default property alias emblem: badge.data
        readonly property bool hovered: rowMouse.containsMouse
        readonly property int hoverMs: 80

        Layout.fillWidth: true
        Layout.preferredHeight: 62
        radius: 11
        border.width: 1
        color: hovered ? "#151E24" : "#0C1217"
        border.color: hovered ? "#485861" : "#26323A"
        Behavior on color { ColorAnimation { duration: row.hoverMs } }
        Behavior on border.color { ColorAnimation { duration: row.hoverMs } }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12

            Rectangle {
                id: badge
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                Layout.alignment: Qt.AlignVCenter
                radius: 10
                border.width: 1
                color: row.badgeFill
                border.color: row.badgeBorder
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: -1
                CardText {
                    objectName: "serviceLabel"
                    Layout.fillWidth: true
                    text: row.label
                    color: row.labelColor
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    font.letterSpacing: 0.85
                }
                CardText {
                    objectName: "rowTitle"
                    Layout.fillWidth: true
                    text: row.title
                    color: row.hovered ? Theme.text : Theme.textSoft
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            CardText {
                objectName: "arrow"
                Layout.alignment: Qt.AlignVCenter
                text: "↗"
                color: row.hovered ? Theme.accent : Theme.textFaint
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }

        MouseArea {
            id: rowMouse
            objectName: "linkMouse"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(row.url)
        }
    }

    contentItem: Item {
        objectName: "aboutContent"

        // The card's bottom lip, under everything else.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 1
            height: 1
            color: "#000000"
            opacity: 0.68
        }

        SoftButton {
            objectName: "closeButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: d.closeKeyInset
            anchors.rightMargin: d.closeKeyInset
            width: 30
            height: 30
            compact: true
            toolbar: true
            text: ""
            ToolTip.visible: closeHover.hovered
            ToolTip.delay: d.tooltipDelayMs
            ToolTip.text: "Close"
            onClicked: root.close()

            CrossGlyph {
                anchors.centerIn: parent
                width: 16
                height: 16
                color: Theme.textSoft
                strokeWidth: 1.9
            }
            // A handler shares the hover with the key, which keeps its own hover face.
            HoverHandler {
                id: closeHover
                objectName: "closeHover"
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 28
            anchors.rightMargin: 28
            anchors.topMargin: 28
            anchors.bottomMargin: 24
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 116
                spacing: 16

                Rectangle {
                    objectName: "logoTile"
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 70
                    Layout.alignment: Qt.AlignTop
                    radius: 14
                    border.width: 1
                    border.color: "#24323A"
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#2A333A" }
                        GradientStop { position: 0.42; color: "#151D22" }
                        GradientStop { position: 1; color: "#090D10" }
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: 13
                        color: "transparent"
                        border.width: 1
                        border.color: "#10FFFFFF"
                    }
                    Image {
                        anchors.fill: parent
                        anchors.margins: 7
                        source: "qrc:/assets/Velquart-t388-logo.png"
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.rightMargin: d.titleRightFree
                    spacing: 4

                    CardText {
                        objectName: "title"
                        text: root.applicationName
                        color: Theme.text
                        font.family: Theme.displayFamily
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                    CardText {
                        objectName: "subtitle"
                        Layout.fillWidth: true
                        text: root.applicationPurpose
                        color: Theme.textSoft
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        wrapMode: Text.WordWrap
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.10
                    }
                    Rectangle {
                        objectName: "versionChip"
                        // 5 px below the subtitle: the column's spacing and one more.
                        Layout.topMargin: 1
                        Layout.preferredWidth: 92
                        Layout.preferredHeight: 26
                        radius: 7
                        color: "#09171B"
                        border.width: 1
                        border.color: "#2B5960"
                        CardText {
                            objectName: "versionText"
                            anchors.centerIn: parent
                            text: "Versi: " + root.applicationVersion
                            color: Theme.accent
                            font.family: Theme.monoFamily
                            font.pixelSize: 9
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                Layout.topMargin: 8
                Layout.bottomMargin: 18
                color: Theme.borderSoft
            }
            CardText {
                Layout.fillWidth: true
                text: "ABOUT"
                color: Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 1.15
            }
            CardText {
                objectName: "description"
                Layout.fillWidth: true
                Layout.topMargin: 7
                text: "Aplikasi desktop untuk kontrol, tuning, preset, dan monitoring ZEM Pro T388 dalam satu workflow profesional."
                color: Theme.textSoft
                font.pixelSize: 12
                font.weight: Font.Medium
                wrapMode: Text.WordWrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.16
            }
            Item { Layout.preferredHeight: 18 }

            LinkRow {
                objectName: "channelRow"
                url: root.channelUrl
                badgeFill: "#231011"
                badgeBorder: "#6A2A30"
                labelColor: "#FF7A81"
                label: AboutLinks.channelService
                title: "Velquart"

                Rectangle {
                    anchors.centerIn: parent
                    width: 24
                    height: 17
                    radius: 5
                    color: "#FF4B55"
                    CardText {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 1
                        text: "▶"
                        color: "white"
                        font.pixelSize: 10
                        font.weight: Font.Bold
                    }
                }
            }
            LinkRow {
                objectName: "shopRow"
                Layout.topMargin: 8
                url: root.shopUrl
                badgeFill: "#0B1B11"
                badgeBorder: "#275D39"
                labelColor: "#63D47C"
                label: AboutLinks.shopService
                title: "Beli ZEM Pro T388"

                Item {
                    anchors.centerIn: parent
                    width: 25
                    height: 25
                    Rectangle { x: 4; y: 8; width: 17; height: 14; radius: 4; color: "transparent"; border.width: 2; border.color: "#42B549" }
                    Rectangle { x: 7; y: 3; width: 11; height: 10; radius: 6; color: "transparent"; border.width: 2; border.color: "#42B549" }
                    Rectangle { x: 8; y: 12; width: 3; height: 3; radius: 2; color: "#42B549" }
                    Rectangle { x: 14; y: 12; width: 3; height: 3; radius: 2; color: "#42B549" }
                }
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                spacing: 0
                CardText {
                    text: "VELQUART · T388 CONTROL SURFACE"
                    color: Theme.textFaint
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    font.letterSpacing: 0.75
                }
                Item { Layout.fillWidth: true }
                CardText {
                    text: "ESC  CLOSE"
                    color: Theme.textFaint
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    font.letterSpacing: 0.70
                }
            }
        }
    }
}
