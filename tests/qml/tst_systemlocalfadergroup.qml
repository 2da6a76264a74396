import QtQuick
import QtTest
import VelquartStudio

// The recording and mic-trigger sub-cards of the System page: local values only, restoring
// to the value the channel was built with, out-of-range values, clean fine steps and the
// highlight of the focused channel.
Item {
    id: scene
    width: 400
    height: 320

    Component {
        id: groupComponent

        SystemLocalFaderGroup {
            width: 200
            height: 240
            title: "MIC TRIGGER"
            readoutWidth: 52
            channels: [
                { label: "THRESHOLD", value: -50, from: -80, to: 0, unit: "dB" },
                { label: "UDISK REC", value: 9, from: 1, to: 6 }
            ]
        }
    }

    TestCase {
        name: "SystemLocalFaderGroup"
        when: windowShown

        function channel(group, i) {
            return findChild(group, "localChannel" + i)
        }
        function part(group, i, name) {
            return findChild(channel(group, i), name)
        }
        function focusFader(group, i) {
            const fader = part(group, i, "localFader")
            mouseClick(fader, fader.width / 2, fader.height / 2)
            tryCompare(fader, "activeFocus", true)
            return fader
        }

        function test_editsStayLocalAndRestore() {
            const group = createTemporaryObject(groupComponent, scene)
            verify(group)
            compare(part(group, 0, "readoutValue").text, "-50")
            compare(part(group, 0, "readoutUnit").text, "dB")
            compare(part(group, 1, "readoutValue").text, "9", "out of range, shown as it is")
            compare(part(group, 1, "readoutUnit").visible, false)

            focusFader(group, 0)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(channel(group, 0).localValue, -48)
            compare(part(group, 0, "readoutValue").text, "-48")
            keyClick(Qt.Key_Home)
            compare(part(group, 0, "readoutValue").text, "-50")
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Down, Qt.ShiftModifier)
            compare(part(group, 0, "readoutValue").text, "-50.6", "a fifth of the step, no noise")

            const fader = focusFader(group, 1)
            keyClick(Qt.Key_Down)
            compare(part(group, 1, "readoutValue").text, "6", "the first step lands on the range")
            mouseDoubleClickSequence(fader, fader.width / 2, fader.height / 2)
            compare(part(group, 1, "readoutValue").text, "9", "back to the value it was built with")
        }

        function test_theFocusedChannelIsHighlighted() {
            const group = createTemporaryObject(groupComponent, scene)
            const caption = part(group, 0, "caption")
            compare(caption.color, Theme.textDim)
            compare(caption.font.weight, Font.Normal)
            compare(caption.style, Text.Normal)
            compare(part(group, 0, "readoutBox").border.color, Qt.color("#050708"))

            focusFader(group, 0)
            compare(caption.font.weight, Font.DemiBold)
            compare(caption.style, Text.Outline)
            tryCompare(caption, "color", Theme.accent)
            tryCompare(part(group, 0, "readoutBox").border, "color", Theme.accent)
            tryCompare(part(group, 0, "readoutUnit"), "color", Theme.textSoft)
            compare(part(group, 1, "caption").font.weight, Font.Normal, "one highlighted channel")

            focusFader(group, 1)
            tryCompare(caption, "color", Theme.textDim)
            compare(caption.style, Text.Normal)
        }
    }
}
