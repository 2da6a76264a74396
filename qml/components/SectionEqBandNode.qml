import QtQuick
import VelquartStudio
import "SectionEqMath.js" as EqMath
import "StudioMath.js" as StudioMath

// The editing handle of one band, centred on its frequency and gain. A press selects the
// band; a drag moves it to the pointer (plain, with a 0 dB snap), at a quarter of the
// pointer's movement (Shift) or changes its Q (Ctrl or Meta); a double click zeroes its
// gain. The kind of drag is chosen anew from each move event's modifiers.
Item {
    id: bandNode

    required property var eq
    required property Item frame
    required property int index
    required property real freq
    required property real gain
    property real dragLastX: 0
    property real dragLastY: 0

    readonly property bool selected: eq.selectedTarget === "band" && index === eq.selectedIndex
    readonly property bool hovered: bandMouse.containsMouse
    readonly property color bandColor: eq.colorFor(index)
    readonly property real haloVirtual: selected ? 33 : (hovered ? 28 : 24)
    readonly property real ringVirtual: selected ? 27 : (hovered ? 23 : 20)
    readonly property real coreVirtual: selected ? 21 : (hovered ? 19 : 17)

    objectName: "bandNode" + index
    width: d.sideVirtual * eq.nodeScale
    height: width
    x: eq.xFor(freq) - width / 2
    y: eq.yFor(gain) - height / 2

    QtObject {
        id: d

        readonly property real sideVirtual: 36
        readonly property int sizeMs: 70
        readonly property real fineFactor: 0.25

        // Precision drags keep the unquantised position (plot px) and Q between move events,
        // so slow movements add up instead of being rounded away on every event.
        property bool fineCarry: false
        property real fineX: 0
        property real fineY: 0
        property bool qCarry: false
        property real rawQ: 1

        function tinted(alpha) {
            return StudioMath.alpha(bandNode.bandColor, alpha)
        }

        function dropCarry() {
            fineCarry = false
            qCarry = false
        }

        // The carried value is reused only while the selection still holds what it rounds to.
        function fineMove(dx, dy) {
            const eq = bandNode.eq
            if (!fineCarry || eq.freqForX(fineX) !== eq.selectedFreq || eq.rawGainForY(fineY) !== eq.selectedGain) {
                fineX = eq.xFor(eq.selectedFreq)
                fineY = eq.yFor(eq.selectedGain)
                fineCarry = true
            }
            fineX = EqMath.clamp(fineX + dx, eq.leftPad, eq.leftPad + Math.max(1, bandNode.frame.width - eq.leftPad - eq.rightPad))
            fineY = EqMath.clamp(fineY + dy, eq.topPad, eq.plotBottom)
            eq.selectedFreq = eq.freqForX(fineX)
            eq.selectedGain = eq.rawGainForY(fineY)
        }

        function qMove(dy, fine) {
            const eq = bandNode.eq
            if (!qCarry || EqMath.quantizeQ(rawQ) !== eq.selectedQ) {
                rawQ = eq.safeQ(eq.selectedQ)
                qCarry = true
            }
            rawQ = EqMath.dragQ(rawQ, dy, fine)
            eq.selectedQ = EqMath.quantizeQ(rawQ)
        }

        function drag(p, modifiers) {
            const eq = bandNode.eq
            const dx = p.x - bandNode.dragLastX
            const dy = p.y - bandNode.dragLastY
            bandNode.dragLastX = p.x
            bandNode.dragLastY = p.y
            if (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
                fineCarry = false
                qMove(dy, (modifiers & Qt.ShiftModifier) !== 0)
            } else if (modifiers & Qt.ShiftModifier) {
                qCarry = false
                fineMove(dx * fineFactor, dy * fineFactor)
            } else {
                dropCarry()
                eq.selectedFreq = eq.freqForX(p.x)
                eq.selectedGain = eq.gainForY(p.y)
            }
            eq.updateSelected()
        }
    }

    Rectangle {
        objectName: "halo"
        anchors.centerIn: parent
        width: bandNode.haloVirtual * bandNode.eq.nodeScale
        height: width
        radius: width / 2
        antialiasing: true
        color: bandNode.bandColor
        opacity: bandNode.selected ? 0.16 : (bandNode.hovered ? 0.10 : 0.045)
        Behavior on width { NumberAnimation { duration: d.sizeMs; easing.type: Easing.OutQuad } }
        Behavior on opacity { NumberAnimation { duration: d.sizeMs } }
    }

    Rectangle {
        objectName: "ring"
        anchors.centerIn: parent
        width: bandNode.ringVirtual * bandNode.eq.nodeScale
        height: width
        radius: width / 2
        antialiasing: true
        color: "transparent"
        border.width: bandNode.selected ? 1.9 : (bandNode.hovered ? 1.5 : 1.15)
        border.color: bandNode.selected ? Theme.accent : d.tinted(bandNode.hovered ? 0.95 : 0.78)
        Behavior on width { NumberAnimation { duration: d.sizeMs; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: d.sizeMs } }
    }

    Rectangle {
        id: bandCore

        objectName: "bandCore"
        anchors.centerIn: parent
        width: bandNode.coreVirtual * bandNode.eq.nodeScale
        height: width
        radius: width / 2
        antialiasing: true
        color: "#070B0E"
        border.width: 1
        border.color: d.tinted(bandNode.selected ? 0.78 : 0.48)
        Behavior on width { NumberAnimation { duration: d.sizeMs; easing.type: Easing.OutQuad } }

        Rectangle {
            objectName: "tint"
            anchors.centerIn: parent
            width: Math.max(5, bandCore.width - 5 * bandNode.eq.nodeScale)
            height: width
            radius: width / 2
            antialiasing: true
            color: bandNode.bandColor
            opacity: bandNode.selected ? 0.14 : (bandNode.hovered ? 0.10 : 0.07)
        }

        Rectangle {
            objectName: "glint"
            x: 3.1 * bandNode.eq.nodeScale
            y: 2.7 * bandNode.eq.nodeScale
            width: 4.4 * bandNode.eq.nodeScale
            height: 2.1 * bandNode.eq.nodeScale
            radius: height / 2
            antialiasing: true
            color: "#FFFFFF"
            opacity: bandNode.selected ? 0.42 : (bandNode.hovered ? 0.30 : 0.20)
        }

        Text {
            objectName: "number"
            anchors.centerIn: parent
            text: bandNode.index + 1
            color: bandNode.selected ? Theme.text : bandNode.bandColor
            style: Text.Outline
            styleColor: "#B0000000"
            font.family: Theme.monoFamily
            font.weight: Font.Bold
            font.pixelSize: bandNode.selected ? 9 : 8
        }
    }

    MouseArea {
        id: bandMouse

        objectName: "bandMouse"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: Qt.SizeAllCursor
        preventStealing: true
        onPressed: (mouse) => {
            bandNode.eq.takeKeyboard()
            bandNode.eq.selectBand(bandNode.index)
            const p = mapToItem(bandNode.frame, mouse.x, mouse.y)
            bandNode.dragLastX = p.x
            bandNode.dragLastY = p.y
            d.dropCarry()
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            d.drag(mapToItem(bandNode.frame, mouse.x, mouse.y), mouse.modifiers)
        }
        onDoubleClicked: {
            bandNode.eq.selectBand(bandNode.index)
            bandNode.eq.setSelectedGain(0)
        }
    }
}
