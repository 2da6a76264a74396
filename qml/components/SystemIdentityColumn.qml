import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The System page's right-hand column: the processor's Bluetooth names as read back, and a
// lock card that stands for the lock key and administrator credential without showing
// them. The processor manages all of these itself and the studio writes none, so both
// cards only display: no control, no handler, nothing that takes focus.
ColumnLayout {
    id: root

    required property var page

    readonly property bool connected: page.deviceConnected

    QtObject {
        id: d
        readonly property int identityCardHeight: 212
    }

    function nameText(key) {
        if (!connected)
            return "CONNECT T388 TO READ"
        return String(page.systemValue(key, "NOT READ"))
    }

    spacing: 12

    component CardTitle: PanelHeader {
        Layout.fillWidth: true
        Layout.preferredHeight: 35
        ruleOpacity: 1
    }

    component ValueBox: Rectangle {
        property alias text: value.text
        property alias textColor: value.color
        property alias textSize: value.font.pixelSize
        Layout.fillWidth: true
        Layout.preferredHeight: 29
        radius: 6
        color: "#080C10"
        border.width: 1
        border.color: Theme.borderSoft

        Text {
            id: value
            objectName: "valueText"
            anchors.left: parent.left
            anchors.leftMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.family: Theme.monoFamily
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }

    component Caption: Text {
        color: Theme.textDim
        font.family: Theme.monoFamily
        font.pixelSize: 8
        font.letterSpacing: 1.1
    }

    StudioPanel {
        objectName: "identityCard"
        Layout.fillWidth: true
        Layout.preferredHeight: d.identityCardHeight
        Layout.minimumHeight: d.identityCardHeight
        Layout.maximumHeight: d.identityCardHeight
        accentTop: false

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            CardTitle {
                text: "BT / BLE IDENTITY"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 7

                RowLayout {
                    Layout.fillWidth: true

                    Caption {
                        text: "BT NAME"
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        text: "READ ONLY"
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                        font.weight: Font.Bold
                    }
                }
                ValueBox {
                    objectName: "btNameBox"
                    text: root.nameText("btName")
                    textColor: root.connected ? Theme.amber : Theme.textDim
                }
                Caption {
                    text: "BLE NAME"
                }
                ValueBox {
                    objectName: "bleNameBox"
                    text: root.nameText("bleName")
                    textColor: root.connected ? Theme.amber : Theme.textDim
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 31
                    radius: 7
                    color: "#10161B"
                    border.width: 1
                    border.color: Theme.borderSoft

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 9
                        anchors.rightMargin: 9
                        spacing: 7

                        Text {
                            text: "READ ONLY"
                            color: Theme.accent
                            font.family: Theme.monoFamily
                            font.pixelSize: 7
                            font.weight: Font.Bold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Rename / reset mapping not verified"
                            elide: Text.ElideRight
                            color: Theme.textDim
                            font.family: Theme.monoFamily
                            font.pixelSize: 7
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }

    StudioPanel {
        objectName: "lockCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        accentTop: false

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            CardTitle {
                text: "LOCK / ADMIN"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        model: ["LOCK KEY", "ADMIN"]

                        ColumnLayout {
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 4

                            Caption {
                                text: parent.modelData
                                font.letterSpacing: 1.0
                            }
                            ValueBox {
                                objectName: parent.modelData === "ADMIN" ? "adminBox" : "lockKeyBox"
                                text: root.connected ? "NOT EXPOSED" : "OFFLINE"
                                textColor: Theme.textDim
                                textSize: 8
                            }
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 62
                    radius: 8
                    color: "#10161B"
                    border.width: 1
                    border.color: Theme.borderSoft

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 9
                        spacing: 3

                        Text {
                            text: "READ ONLY · DEVICE MANAGED"
                            color: Theme.accent
                            font.family: Theme.monoFamily
                            font.pixelSize: 8
                            font.weight: Font.Bold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Lock state, credentials and password writes are not yet donor-verified."
                            wrapMode: Text.WordWrap
                            color: Theme.textDim
                            font.family: Theme.monoFamily
                            font.pixelSize: 7
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Controls stay unavailable until the native write mapping is proven."
                            elide: Text.ElideRight
                            color: Theme.textFaint
                            font.family: Theme.monoFamily
                            font.pixelSize: 7
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }
}
