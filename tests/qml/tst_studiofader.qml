import QtQuick
import QtQuick.Layouts
import QtTest
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 400
    height: 300

    // The owner: binds value to its model and, when asked, writes edits back.
    property real model: -6
    property bool writeBack: true
    property var log: []
    property var belowWheel: []

    MouseArea {
        // Catches what the fader passes on.
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        onWheel: (w) => scene.belowWheel.push(w.angleDelta.y)
        onPressed: (m) => scene.log.push("below " + m.button)
    }

    StudioFader {
        id: fader
        x: 40
        y: 40
        value: scene.model
        onActivated: scene.log.push("activated")
        onValueEdited: (v) => {
            scene.log.push(v);
            if (scene.writeBack)
                scene.model = v;
        }
    }

    StudioFader {
        id: second
        x: 140
        y: 40
    }

    ColumnLayout {
        x: 240
        y: 0
        width: 60
        height: 300
        StudioFader {
            id: laidOut
            Layout.fillHeight: true
        }
    }

    TestCase {
        id: testCase
        name: "StudioFader"
        when: windowShown

        function edits() { return scene.log.filter(e => typeof e === "number"); }

        function init() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 390, 290, TestEvents.heldButtons());
            fader.from = -60;
            fader.to = 10;
            fader.step = 0.5;
            fader.defaultValue = 0;
            fader.enabled = true;
            scene.writeBack = true;
            scene.model = -6;
            // Clear a hover kept by Qt 6.4 after a release, then leave.
            mouseMove(fader, 24, 80);
            mouseMove(scene, 390, 290);
            scene.forceActiveFocus();
            scene.log = [];
            scene.belowWheel = [];
            tryCompare(findChild(fader, "cap"), "height", 16, 3000);
        }

        function capY() { return findChild(fader, "cap").y; }

        function test_metric() {
            compare(fader.implicitWidth, 48);
            compare(fader.implicitHeight, 160);
            compare(fader.Layout.preferredHeight, 160);
            compare(fader.Layout.minimumHeight, 160);
            compare(fader.Layout.maximumHeight, 160);
            compare(laidOut.height, 160, "a layout cannot stretch the fader");
            compare(fader.activeFocusOnTab, true);
            compare(fader.value, -6);
            compare(second.value, -6);
            compare(second.from, -60);
            compare(second.to, 10);
            compare(second.defaultValue, 0);
            compare(second.step, 0.5);
        }

        function test_keys_data() {
            return [
                { tag: "Up", start: -6, key: Qt.Key_Up, mods: Qt.NoModifier, log: ["activated", -5.5] },
                { tag: "Right", start: -6, key: Qt.Key_Right, mods: Qt.NoModifier, log: ["activated", -5.5] },
                { tag: "Down", start: -6, key: Qt.Key_Down, mods: Qt.NoModifier, log: ["activated", -6.5] },
                { tag: "Left", start: -6, key: Qt.Key_Left, mods: Qt.NoModifier, log: ["activated", -6.5] },
                { tag: "Shift+Up fifth", start: -6, key: Qt.Key_Up, mods: Qt.ShiftModifier, log: ["activated", -5.9] },
                { tag: "Shift+Ctrl+Down", start: -6, key: Qt.Key_Down, mods: Qt.ShiftModifier | Qt.ControlModifier, log: ["activated", -6.1] },
                { tag: "Up at the top", start: 10, key: Qt.Key_Up, mods: Qt.NoModifier, log: ["activated"] },
                { tag: "Down at the bottom", start: -60, key: Qt.Key_Down, mods: Qt.NoModifier, log: ["activated"] },
                { tag: "Up above the range", start: 14, key: Qt.Key_Up, mods: Qt.NoModifier, log: ["activated", 10] },
                { tag: "Up off the grid", start: -5.8, key: Qt.Key_Up, mods: Qt.NoModifier, log: ["activated", -5.5] },
                { tag: "Home", start: -6, key: Qt.Key_Home, mods: Qt.NoModifier, log: ["activated", 0] },
                { tag: "Home at the default", start: 0, key: Qt.Key_Home, mods: Qt.NoModifier, log: ["activated", 0] },
                { tag: "other key", start: -6, key: Qt.Key_A, mods: Qt.NoModifier, log: [] },
            ];
        }

        function test_keys(data) {
            scene.model = data.start;
            fader.forceActiveFocus();
            keyClick(data.key, data.mods);
            compare(scene.log.length, data.log.length, JSON.stringify(scene.log));
            for (let i = 0; i < data.log.length; ++i) {
                if (typeof data.log[i] === "number")
                    fuzzyCompare(scene.log[i], data.log[i], 1e-9);
                else
                    compare(scene.log[i], data.log[i]);
            }
        }

        function test_fineStepIsPlainDoubleProduct() {
            scene.model = -5.9;
            fader.forceActiveFocus();
            keyClick(Qt.Key_Up, Qt.ShiftModifier);
            compare(edits()[0], -58 * 0.1);
        }

        function test_homeUnclamped() {
            fader.defaultValue = 50;
            fader.forceActiveFocus();
            keyClick(Qt.Key_Home);
            compare(edits(), [50]);
            compare(fader.previewValue, 50);
            tryCompare(findChild(fader, "cap"), "y", 8, 1000, "the cap stands at the top end");
        }

        function test_wheel_data() {
            return [
                { tag: "angle up", angle: 120, pixel: 0, mods: 0, edits: [-5.5], passed: false },
                { tag: "angle down", angle: -15, pixel: 0, mods: 0, edits: [-6.5], passed: false },
                { tag: "pixel only", angle: 0, pixel: 3, mods: 0, edits: [-5.5], passed: false },
                { tag: "pixel down", angle: 0, pixel: -40, mods: 0, edits: [-6.5], passed: false },
                { tag: "shift fine", angle: 120, pixel: 0, mods: Qt.ShiftModifier, edits: [-5.9], passed: false },
                { tag: "no delta passes on", angle: 0, pixel: 0, mods: 0, edits: [], passed: true },
            ];
        }

        function test_wheel(data) {
            TestEvents.wheel(fader, 24, 80, data.angle, data.pixel, data.mods);
            compare(scene.log[0], "activated");
            verify(fader.activeFocus);
            const e = edits();
            compare(e.length, data.edits.length);
            for (let i = 0; i < e.length; ++i)
                fuzzyCompare(e[i], data.edits[i], 1e-9);
            compare(scene.belowWheel.length, data.passed ? 1 : 0);
        }

        function test_oneStepPerWheelEvent() {
            for (let i = 0; i < 3; ++i)
                TestEvents.wheel(fader, 24, 80, 960, 0, 0);
            compare(edits(), [-5.5, -5, -4.5]);
        }

        function test_coarseAndFineDrag_data() {
            return [
                { tag: "coarse full travel", start: -60, dy: -126, mods: 0, end: 10 },
                { tag: "fine fifth of the range", start: -60, dy: -126, mods: Qt.ShiftModifier, end: -46 },
                { tag: "coarse downward", start: 10, dy: 63, mods: 0, end: -25 },
                { tag: "beyond the end stays at the end", start: 0, dy: -400, mods: 0, end: 10 },
            ];
        }

        function test_coarseAndFineDrag(data) {
            scene.model = data.start;
            TestEvents.press(fader, 24, 140);
            verify(fader.dragging);
            // The cap grows to its dragging height first; the travel is measured with it.
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 140 + data.dy / 2, data.mods);
            TestEvents.move(fader, 24, 140 + data.dy, data.mods);
            TestEvents.release(fader, 24, 140 + data.dy);
            verify(!fader.dragging);
            fuzzyCompare(edits()[edits().length - 1], data.end, 1e-9);
            fuzzyCompare(fader.previewValue, data.end, 1e-9);
        }

        function test_dragSnapsHalvesUpward_data() {
            // travel 126 px over a range of 70: 2.25 px is 1.25 units.
            return [
                { tag: "-1.25 gives -1.0", dy: 2.25, result: -1.0 },
                { tag: "1.25 gives 1.5", dy: -2.25, result: 1.5 },
            ];
        }

        function test_dragSnapsHalvesUpward(data) {
            scene.model = 0;
            TestEvents.press(fader, 24, 80);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 80 + data.dy);
            TestEvents.release(fader, 24, 80 + data.dy);
            fuzzyCompare(edits()[0], data.result, 1e-9);
        }

        function test_pressNeverMovesTheValue() {
            scene.model = 0;
            TestEvents.press(fader, 24, 150);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            compare(edits(), [], "a press far from the cap changes nothing");
            compare(scene.log, ["activated"]);
            // Slow moves add up: each is less than half a step.
            for (let i = 1; i <= 4; ++i)
                TestEvents.move(fader, 24, 150 - 0.3 * i);
            TestEvents.release(fader, 24, 148.8);
            fuzzyCompare(edits()[0], 0.5, 1e-9);
            compare(edits().length, 1);
        }

        function test_overshootThenReturn() {
            scene.model = 9;
            TestEvents.press(fader, 24, 100);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 20);
            TestEvents.move(fader, 24, -60);
            fuzzyCompare(edits()[edits().length - 1], 10, 1e-9);
            const before = edits().length;
            // A return of just over half a step (0.45 px) lowers the value at once.
            TestEvents.move(fader, 24, -59.5);
            TestEvents.release(fader, 24, -59.5);
            compare(edits().length, before + 1);
            fuzzyCompare(edits()[before], 9.5, 1e-9);
        }

        function test_shiftChangesDuringDrag() {
            scene.model = -20;
            TestEvents.press(fader, 24, 80);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 80 - 18, 0);               // +10 coarse
            TestEvents.move(fader, 24, 80 - 36, Qt.ShiftModifier); // +2 fine
            TestEvents.release(fader, 24, 80 - 36);
            fuzzyCompare(edits()[0], -10, 1e-9);
            fuzzyCompare(edits()[1], -8, 1e-9);
        }

        function test_doubleClickReportsDefault() {
            scene.model = 0;
            TestEvents.doubleClick(fader, 24, 80);
            compare(edits(), [0], "reported even though the preview already equals it");
            scene.log = [];
            scene.model = -20;
            TestEvents.doubleClick(fader, 24, 80);
            compare(edits(), [0]);
            verify(scene.log.indexOf("activated") >= 0);
            verify(scene.log.indexOf("activated") < scene.log.indexOf(0));
        }

        function test_previewFollowsValueExceptWhileDragging() {
            scene.writeBack = false;
            scene.model = -30;
            compare(fader.previewValue, -30);
            compare(scene.log, [], "a change from outside reports nothing");
            tryCompare(findChild(fader, "cap"), "y", 8 + (1 - 30 / 70) * 128, 1000);
            TestEvents.press(fader, 24, 100);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 82);
            fuzzyCompare(fader.previewValue, -20, 1e-9);
            const draggedY = capY();
            scene.model = 5;
            compare(fader.previewValue, -20, "the owner's write does not move the preview while dragging");
            compare(capY(), draggedY);
            TestEvents.release(fader, 24, 82);
            fuzzyCompare(fader.previewValue, -20, 1e-9, "the cap keeps the edited value until value changes");
            wait(100);
            // A later change glides the cap (1700 px/s) instead of jumping.
            scene.model = -60;
            compare(fader.previewValue, -60);
            const target = 8 + 128;
            verify(capY() < target - 10, "the cap glides");
            tryCompare(findChild(fader, "cap"), "y", target, 1000);
        }

        function test_capFollowsAtOnceWhileDragging() {
            scene.model = 0;
            TestEvents.press(fader, 24, 80);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 80 - 63);
            fuzzyCompare(fader.previewValue, 10 - 0, 0.5);
            compare(capY(), 8 + (1 - fader.valueToNorm(fader.previewValue)) * (160 - 18 - 16));
            TestEvents.release(fader, 24, 17);
        }

        function test_otherButtonsPassOn() {
            mouseClick(fader, 24, 80, Qt.RightButton);
            mouseClick(fader, 24, 80, Qt.MiddleButton);
            verify(!fader.activeFocus);
            compare(scene.log, ["below " + Qt.RightButton, "below " + Qt.MiddleButton]);
        }

        function test_ranges_data() {
            return [
                { tag: "step 0 moves nothing", set: { step: 0 }, start: -6, key: Qt.Key_Up, edits: [] },
                { tag: "step 0 clamps an outside preview", set: { step: 0 }, start: 20, key: Qt.Key_Up, edits: [10] },
                { tag: "negative step inverts", set: { step: -0.5 }, start: -6, key: Qt.Key_Up, edits: [-6.5] },
                { tag: "empty range", set: { from: 5, to: 5 }, start: 0, key: Qt.Key_Up, edits: [5] },
                { tag: "reversed range", set: { from: 10, to: -60 }, start: 0, key: Qt.Key_Down, edits: [10] },
                { tag: "value not a number", set: {}, start: NaN, key: Qt.Key_Up, edits: [] },
            ];
        }

        function test_ranges(data) {
            for (const k in data.set)
                fader[k] = data.set[k];
            scene.model = data.start;
            fader.forceActiveFocus();
            keyClick(data.key);
            compare(edits(), data.edits);
        }

        function test_noNonFiniteValueFromDrags_data() {
            return [
                { tag: "empty range", from: 5, to: 5, start: 5 },
                { tag: "value not a number", from: -60, to: 10, start: NaN },
                { tag: "step not a number", from: -60, to: 10, start: -6, step: NaN, moves: true },
                { tag: "infinite step", from: -60, to: 10, start: -6, step: Infinity, moves: true },
            ];
        }

        // A step that is not a positive finite number snaps nothing: the drag moves the
        // value unsnapped rather than turning it into NaN.
        function test_noNonFiniteValueFromDrags(data) {
            fader.from = data.from;
            fader.to = data.to;
            if (data.step !== undefined)
                fader.step = data.step;
            scene.model = data.start;
            TestEvents.press(fader, 24, 80);
            for (const y of [70, 40, 120, 200])
                TestEvents.move(fader, 24, y);
            TestEvents.wheel(fader, 24, 80, 120, 0, 0);
            TestEvents.release(fader, 24, 200);
            for (const v of edits())
                verify(isFinite(v), "reported " + v);
            verify(isFinite(findChild(fader, "cap").y));
            if (data.moves)
                verify(edits().length > 0, "the drag moved nothing");
        }

        function test_looks_data() {
            const A = "#24E9F2";
            return [
                { tag: "idle", state: "idle", backdrop: ["#91A3AB", 0, 0], track: [8, "#010203", 1], tick: ["#89949C", 0.28],
                  shadow: 0.52, cap: [24, 16, 1, "#090C0F"], line: ["#AAB4BA", 0.45], highlighted: false },
                { tag: "hover preview", state: "hover", backdrop: ["#91A3AB", 0.018, 0], track: [8, "#294047", 0.96], tick: ["#89949C", 0.28],
                  shadow: 0.52, cap: [25, 16, 1, "#42555D"], line: ["#C5CDD1", 0.58], highlighted: false },
                { tag: "active", state: "focus", backdrop: [A, 0.082, 1], track: [9, A, 1], tick: [A, 0.36],
                  shadow: 0.52, cap: [26, 16, 1.5, A], line: [A, 0.96], highlighted: true },
                { tag: "dragging", state: "drag", backdrop: [A, 0.13, 1], track: [9, A, 1], tick: [A, 0.36],
                  shadow: 0.66, cap: [27, 18, 1.5, A], line: [A, 0.96], highlighted: true },
                // A disabled fader keeps its idle look under the pointer.
                { tag: "disabled, then hovered", state: "hover", disable: "before", backdrop: ["#91A3AB", 0, 0], track: [8, "#010203", 1],
                  tick: ["#89949C", 0.28], shadow: 0.52, cap: [24, 16, 1, "#090C0F"], line: ["#AAB4BA", 0.45], highlighted: false },
                { tag: "hovered, then disabled", state: "hover", disable: "after", backdrop: ["#91A3AB", 0, 0], track: [8, "#010203", 1],
                  tick: ["#89949C", 0.28], shadow: 0.52, cap: [24, 16, 1, "#090C0F"], line: ["#AAB4BA", 0.45], highlighted: false },
                { tag: "focused, then disabled", state: "focus", disable: "after", backdrop: ["#91A3AB", 0, 0], track: [8, "#010203", 1],
                  tick: ["#89949C", 0.28], shadow: 0.52, cap: [24, 16, 1, "#090C0F"], line: ["#AAB4BA", 0.45], highlighted: false },
            ];
        }

        function colorIs(a, e) {
            const x = Qt.color(a), y = Qt.color(e);
            return Math.abs(x.r - y.r) < 0.003 && Math.abs(x.g - y.g) < 0.003 && Math.abs(x.b - y.b) < 0.003
                && Math.abs(x.a - y.a) < 0.003;
        }

        function test_looks(data) {
            if (data.disable === "before")
                fader.enabled = false;
            if (data.state === "hover") {
                mouseMove(fader, 24, 80);
                mouseMove(fader, 25, 81);
            } else if (data.state === "focus")
                fader.forceActiveFocus();
            else if (data.state === "drag")
                TestEvents.press(fader, 24, 80);
            if (data.disable === "after")
                fader.enabled = false;
            compare(fader.highlighted, data.highlighted);
            compare(fader.hoverPreview, data.state === "hover" && !data.disable);
            const backdrop = findChild(fader, "backdrop");
            verify(colorIs(backdrop.color, data.backdrop[0]));
            tryVerify(() => Math.abs(backdrop.opacity - data.backdrop[1]) < 1e-6, 500, "backdrop opacity " + backdrop.opacity);
            compare(backdrop.border.width, data.backdrop[2]);
            verify(colorIs(backdrop.border.color, fader.accentColor));
            const track = findChild(fader, "track");
            tryCompare(track, "width", data.track[0], 500);
            tryVerify(() => colorIs(track.border.color, data.track[1]), 500, "track border " + track.border.color);
            fuzzyCompare(track.opacity, data.track[2], 1e-9);
            const ticks = findChild(fader, "ticks");
            compare(ticks.count, 7);
            for (let i = 0; i < 7; ++i) {
                const row = ticks.itemAt(i);
                compare(row.y, 5 + i * 25);
                for (const tick of [row.children[0], row.children[1]]) {
                    verify(colorIs(tick.color, data.tick[0]));
                    fuzzyCompare(tick.opacity, data.tick[1], 1e-9);
                }
            }
            const shadow = findChild(fader, "capShadow");
            tryVerify(() => Math.abs(shadow.opacity - data.shadow) < 1e-6, 500);
            const cap = findChild(fader, "cap");
            tryCompare(cap, "width", data.cap[0], 500);
            tryCompare(cap, "height", data.cap[1], 500);
            compare(cap.border.width, data.cap[2]);
            tryVerify(() => colorIs(cap.border.color, data.cap[3]), 500, "cap border " + cap.border.color);
            compare(shadow.y, cap.y + 2);
            const line = findChild(fader, "centreLine");
            verify(colorIs(line.color, data.line[0]));
            fuzzyCompare(line.opacity, data.line[1], 1e-9);
            if (data.state === "drag")
                TestEvents.release(fader, 24, 80);
            fader.enabled = true;
        }

        function test_capTravelEnds() {
            scene.model = 10;
            tryCompare(findChild(fader, "cap"), "y", 8, 1000);
            scene.model = -60;
            tryCompare(findChild(fader, "cap"), "y", 136, 1000);
            scene.model = 100;
            tryCompare(findChild(fader, "cap"), "y", 8, 1000);
        }

        function test_focusMovesBetweenFaders() {
            mousePress(fader, 24, 80);
            mouseRelease(fader, 24, 80);
            verify(fader.highlighted);
            mousePress(second, 24, 80);
            mouseRelease(second, 24, 80);
            verify(second.highlighted);
            verify(!fader.highlighted, "the active look moves with focus");
            mouseMove(fader, 24, 80);
            verify(fader.hoverPreview);
            verify(!fader.highlighted);
            keyClick(Qt.Key_Tab);
            verify(!second.activeFocus);
        }

        function test_tabFocusHighlightsWithoutActivation() {
            second.forceActiveFocus();
            keyClick(Qt.Key_Backtab);
            verify(fader.activeFocus);
            verify(fader.highlighted);
            compare(scene.log, []);
        }

        function test_cancelEndsTheDrag() {
            scene.model = 0;
            TestEvents.press(fader, 24, 80);
            tryCompare(findChild(fader, "cap"), "height", 18, 3000);
            TestEvents.move(fader, 24, 62);
            const last = fader.previewValue;
            // Taking the grab away cancels the drag.
            TestEvents.ungrabMouse(findChild(fader, "pointer"));
            verify(!fader.dragging);
            compare(fader.dragRawValue, last);
            const count = edits().length;
            TestEvents.move(fader, 24, 20);
            TestEvents.release(fader, 24, 20);
            compare(edits().length, count, "nothing is reported after the cancel");
        }
    }
}
