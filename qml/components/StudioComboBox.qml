import QtQuick
import QtQuick.Controls
import VelquartStudio

// The choice list: shows the entry equal to the owner's value and reports a pick
// through valueEdited. It never writes value; after a pick it keeps following it.
ComboBox {
    id: control

    property string value: ""
    property color accentColor: Theme.amber

    signal valueEdited(string newValue)

    // Pointer and focus as the face shows them: Qt still reports hovered on a disabled
    // control, which shows none of them.
    QtObject {
        id: d
        readonly property int turnMs: 120
        readonly property int colorMs: 100
        readonly property bool hovered: control.enabled && control.hovered
        readonly property bool focused: control.enabled && control.activeFocus
        readonly property bool down: control.enabled && control.down
        readonly property bool open: control.popup.visible
        readonly property int indicatorInset: 6
    }

    function indexOfValue(v) {
        if (Array.isArray(model))
            return model.indexOf(v)
        for (let i = 0; i < count; ++i) {
            if (textAt(i) === v)
                return i
        }
        return -1
    }

    function followValue() {
        currentIndex = Math.max(0, indexOfValue(value))
    }

    onValueChanged: followValue()
    onModelChanged: followValue()
    onCountChanged: followValue()
    Component.onCompleted: followValue()
    onActivated: (index) => valueEdited(textAt(index))

    implicitHeight: 34
    leftPadding: 6
    rightPadding: 21
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true

    background: Rectangle {
        objectName: "background"
        implicitHeight: 34
        radius: 6
        border.width: 1
        border.color: (d.focused || d.open) ? control.accentColor
                    : d.hovered ? "#6B5B24" : Theme.borderSoft
        gradient: Gradient {
            GradientStop { position: 0; color: d.down ? "#0E100C" : (d.hovered ? "#1D1D15" : "#111518") }
            GradientStop { position: 0.48; color: d.down ? "#080A0B" : "#0B0F12" }
            GradientStop { position: 1; color: "#050709" }
        }

        Rectangle {
            objectName: "accentLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            height: 1
            color: control.accentColor
            opacity: (d.focused || d.open) ? 0.40 : 0.07
        }
        Rectangle {
            objectName: "divider"
            x: parent.width - 18 - width
            width: 1
            height: parent.height
            color: Theme.borderSoft
        }
    }

    contentItem: Text {
        objectName: "content"
        text: control.displayText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.family: Theme.monoFamily
        font.pixelSize: 9
        font.weight: Font.Bold
        font.letterSpacing: 0
        color: control.enabled ? control.accentColor : Theme.textFaint
    }

    indicator: Item {
        objectName: "indicator"
        x: control.width - 12 - 5
        y: (control.height - height) / 2
        width: 12
        height: 12

        LucideIcon {
            objectName: "chevron"
            anchors.fill: parent
            name: "chevron-down"
            strokeWidth: 1.8
            color: (d.open || d.hovered) ? control.accentColor : Theme.textDim
            rotation: d.open ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: d.turnMs; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: d.colorMs } }
        }
    }

    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : 0
        height: 30
        leftPadding: 7
        rightPadding: 6
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: entry.modelData
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: entry.highlighted ? Font.Bold : Font.Medium
            color: entry.highlighted ? control.accentColor : Theme.textSoft
        }
        background: Rectangle {
            radius: 5
            color: entry.highlighted ? Theme.amberFaint : "transparent"
            border.width: entry.highlighted ? 1 : 0
            border.color: Theme.amberSoft
        }
    }

    popup: Popup {
        objectName: "popup"
        y: control.height + 4
        width: Math.max(control.width, 124)
        height: Math.min(contentItem.implicitHeight + 8, 224)
        padding: 4
        z: 50

        // The list gets its entries and its height as the popup opens; only then can it show
        // the current entry. It opens at the top and scrolls no further than that entry needs.
        onOpened: {
            list.forceLayout()
            list.positionViewAtBeginning()
            list.positionViewAtIndex(control.currentIndex, ListView.Contain)
        }

        contentItem: ListView {
            id: list
            objectName: "list"
            clip: true
            implicitHeight: contentHeight
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: control.highlightedIndex
            model: control.popup.visible ? control.delegateModel : null
        }

        background: Rectangle {
            radius: 8
            color: "#0D1318"
            border.width: 1
            border.color: "#36424B"

            // Shows where a list longer than the popup stands, in the gutter right of the
            // entries, so that more above or below is plain.
            ScrollMark {
                objectName: "scrollIndicator"
                view: list
                inset: d.indicatorInset
            }
        }
    }
}
