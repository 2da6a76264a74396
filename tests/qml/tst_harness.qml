import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The test helpers themselves: events with modifiers and fractional positions, wheel
// deltas, double clicks and the link recorder.
Item {
    id: scene
    width: 300
    height: 200

    property var log: []

    MouseArea {
        id: area
        x: 50
        y: 40
        width: 100
        height: 80
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (m) => scene.log.push(["press", m.x, m.y, m.button, m.modifiers])
        onPositionChanged: (m) => scene.log.push(["move", m.x, m.y, m.buttons, m.modifiers])
        onReleased: (m) => scene.log.push(["release", m.x, m.y, m.button, m.modifiers])
        onDoubleClicked: (m) => scene.log.push(["double", m.x, m.y, m.button, m.modifiers])
        onWheel: (w) => scene.log.push(["wheel", w.angleDelta.y, w.pixelDelta.y, w.modifiers, w.x, w.y])
    }

    TestCase {
        name: "Harness"
        when: windowShown

        function init() {
            scene.log = [];
            LinkRecorder.clear();
        }

        function test_mouseWithModifiersAndFractions() {
            TestEvents.move(area, 10.25, 20.75, Qt.ShiftModifier);
            TestEvents.press(area, 10.25, 20.75, Qt.LeftButton, Qt.ShiftModifier);
            compare(TestEvents.heldButtons(), Qt.LeftButton);
            TestEvents.move(area, 12.5, 8.125, Qt.ShiftModifier | Qt.ControlModifier);
            TestEvents.release(area, 12.5, 8.125, Qt.LeftButton, Qt.NoModifier);
            compare(TestEvents.heldButtons(), 0);
            const moves = scene.log.filter(e => e[0] === "move");
            verify(moves.length >= 1);
            const press = scene.log.find(e => e[0] === "press");
            compare(press.slice(1), [10.25, 20.75, Qt.LeftButton, Qt.ShiftModifier]);
            const drag = moves[moves.length - 1];
            compare(drag.slice(1), [12.5, 8.125, Qt.LeftButton, Qt.ShiftModifier | Qt.ControlModifier]);
            const release = scene.log.find(e => e[0] === "release");
            compare(release.slice(1), [12.5, 8.125, Qt.LeftButton, Qt.NoModifier]);
        }

        function test_doubleClick() {
            TestEvents.doubleClick(area, 30, 30, Qt.LeftButton, Qt.AltModifier);
            const kinds = scene.log.map(e => e[0]).filter(k => k !== "move");
            compare(kinds, ["press", "release", "press", "double", "release"]);
            compare(scene.log.find(e => e[0] === "double")[4], Qt.AltModifier);
        }

        function test_wheel_data() {
            return [
                { tag: "angle", angle: 120, pixel: 0, mods: Qt.NoModifier },
                { tag: "pixel only", angle: 0, pixel: -15, mods: Qt.ShiftModifier },
                { tag: "none", angle: 0, pixel: 0, mods: Qt.NoModifier },
            ];
        }

        function test_wheel(data) {
            TestEvents.wheel(area, 40.5, 30.5, data.angle, data.pixel, data.mods);
            compare(scene.log.length, 1);
            compare(scene.log[0], ["wheel", data.angle, data.pixel, data.mods, 40.5, 30.5]);
        }

        function test_linkRecorder() {
            compare(LinkRecorder.count, 0);
            Qt.openUrlExternally("https://example.invalid/page");
            Qt.openUrlExternally("mailto:someone@example.invalid");
            compare(LinkRecorder.count, 2);
            compare(LinkRecorder.urls, ["https://example.invalid/page", "mailto:someone@example.invalid"]);
            compare(LinkRecorder.last, "mailto:someone@example.invalid");
            LinkRecorder.clear();
            compare(LinkRecorder.count, 0);
        }
    }
}
