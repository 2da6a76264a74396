import QtQuick
import QtTest
import VelquartStudio
import StudioTest

FocusScope {
    id: scene
    width: 500
    height: 320
    focus: true

    property real model: 0
    property bool writeBack: true
    property var log: []
    property var passedKeys: []

    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Shift)
            scene.passedKeys.push(event.key);
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Item {
        id: sink
        activeFocusOnTab: false
    }

    StudioKnob {
        id: knob
        x: 20
        y: 20
        value: scene.model
        onValueEdited: (v) => {
            scene.log.push(v);
            if (scene.writeBack)
                scene.model = v;
        }
    }

    StudioKnob {
        id: other
        x: 140
        y: 20
    }

    StudioKnob {
        id: premium
        x: 260
        y: 20
        premium: true
        value: 12
    }

    TestCase {
        id: testCase
        name: "StudioKnob"
        when: windowShown

        readonly property real dialX: 32
        readonly property real dialY: 32

        function dial() { return findChild(knob, "knobBox"); }

        function init() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 490, 310, TestEvents.heldButtons());
            knob.from = -12;
            knob.to = 12;
            knob.step = 0;
            knob.decimals = 1;
            knob.unit = "dB";
            knob.valuePrefix = "";
            knob.logarithmic = false;
            knob.editable = true;
            knob.enabled = true;
            knob.defaultValue = 0;
            knob.premium = false;
            knob.compact = false;
            scene.writeBack = true;
            scene.model = 0;
            mouseMove(dial(), 5, 5);
            mouseMove(scene, 490, 310);
            sink.forceActiveFocus();
            scene.log = [];
            scene.passedKeys = [];
        }

        function set(props) {
            for (const k in props)
                knob[k] = props[k];
        }

        function test_sizes_data() {
            return [
                { tag: "standard", set: {}, w: 80, h: 110, dial: 64, box: [64, 20] },
                { tag: "compact", set: { compact: true }, w: 72, h: 102, dial: 64, box: [64, 20] },
                { tag: "premium", set: { premium: true }, w: 92, h: 118, dial: 74, box: [72, 22] },
                { tag: "premium wins", set: { premium: true, compact: true }, w: 92, h: 118, dial: 74, box: [72, 22] },
            ];
        }

        function test_sizes(data) {
            set(data.set);
            compare(knob.implicitWidth, data.w);
            compare(knob.implicitHeight, data.h);
            compare(dial().width, data.dial);
            compare(dial().height, data.dial);
            const box = findChild(knob, "readoutBox");
            compare(box.width, data.box[0]);
            compare(box.height, data.box[1]);
            const title = findChild(knob, "titleLabel");
            compare(dial().y, title.y + title.height + (knob.premium ? 4 : 3));
            compare(box.y, dial().y + dial().height + (knob.premium ? 2 : 1));
            compare(title.text, "GAIN");
            compare(title.fontInfo.family, "Plus Jakarta Sans");
        }

        function test_readout_data() {
            return [
                { tag: "default", set: {}, value: 0, text: "0.0 dB" },
                { tag: "rounds", set: {}, value: 0.24, text: "0.2 dB" },
                { tag: "half away from zero", set: { decimals: 0 }, value: 2.5, text: "3 dB" },
                { tag: "negative", set: {}, value: -7.848, text: "-7.8 dB" },
                { tag: "log 999 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, value: 999, text: "999 Hz" },
                { tag: "log 1000 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, value: 1000, text: "1.00k Hz" },
                { tag: "log 2500 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, value: 2500, text: "2.50k Hz" },
                { tag: "log 9999 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, value: 9999, text: "10.00k Hz" },
                { tag: "log 12500 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, value: 12500, text: "12.5k Hz" },
                { tag: "linear Hz stays plain", set: { from: 20, to: 20000, unit: "Hz" }, value: 2000, text: "2000.0 Hz" },
                { tag: "log other unit stays plain", set: { logarithmic: true, from: 1, to: 5000, decimals: 0, unit: "ms" }, value: 2000, text: "2000 ms" },
                { tag: "ratio prefix, no unit", set: { valuePrefix: "1:", unit: "", from: 1, to: 100, decimals: 0 }, value: 3, text: "1:3" },
                { tag: "outside the range", set: {}, value: 20, text: "20.0 dB" },
            ];
        }

        function test_readout(data) {
            set(data.set);
            scene.model = data.value;
            compare(findChild(knob, "readout").text, data.text);
            compare(scene.log, []);
        }

        function test_effectiveStep_data() {
            return [
                { tag: "default knob", set: {}, coarse: 0.24, fine: 0.024 },
                { tag: "-6 to 6", set: { from: -6, to: 6 }, coarse: 0.12, fine: 0.012 },
                { tag: "1 to 100, 0 decimals", set: { from: 1, to: 100, decimals: 0 }, coarse: 1, fine: 0.1 },
                { tag: "explicit step", set: { step: 10, from: 20, to: 5000 }, coarse: 10, fine: 1 },
                { tag: "negative step is automatic", set: { step: -1 }, coarse: 0.24, fine: 0.024 },
                { tag: "log Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0 }, coarse: 199.8, fine: 19.98 },
            ];
        }

        function test_effectiveStep(data) {
            set(data.set);
            fuzzyCompare(knob.effectiveStep(false), data.coarse, 1e-9);
            fuzzyCompare(knob.effectiveStep(true), data.fine, 1e-9);
        }

        function test_quantize_data() {
            return [
                { tag: "half goes up", v: 0.12, fine: false, result: 0.24 },
                { tag: "negative half goes up", v: -0.12, fine: false, result: 0 },
                { tag: "clamped", v: 30, fine: false, result: 12 },
                { tag: "fine grid", v: 1.013, fine: true, result: 1.008 },
                { tag: "three places at least", v: 0.5, fine: true, result: 0.504 },
            ];
        }

        function test_quantize(data) {
            fuzzyCompare(knob.quantize(data.v, data.fine), data.result, 1e-12);
        }

        function test_keys_data() {
            return [
                { tag: "Up", start: 0, key: Qt.Key_Up, mods: 0, sent: [0.24], text: "0.2 dB" },
                { tag: "Right", start: 0, key: Qt.Key_Right, mods: 0, sent: [0.24], text: "0.2 dB" },
                { tag: "Down", start: 0, key: Qt.Key_Down, mods: 0, sent: [-0.24], text: "-0.2 dB" },
                { tag: "Left", start: 0, key: Qt.Key_Left, mods: 0, sent: [-0.24], text: "-0.2 dB" },
                { tag: "Shift+Up", start: 0, key: Qt.Key_Up, mods: Qt.ShiftModifier, sent: [0.024], text: "0.0 dB" },
                { tag: "Home", start: 5, key: Qt.Key_Home, mods: 0, sent: [0], text: "0.0 dB" },
                { tag: "off the grid", start: 1.0, key: Qt.Key_Up, mods: 0, sent: [1.2], text: "1.2 dB" },
                { tag: "at the end, still sent", start: 12, key: Qt.Key_Up, mods: 0, sent: [12], text: "12.0 dB" },
                { tag: "outside the range", start: 20, key: Qt.Key_Down, mods: 0, sent: [12], text: "12.0 dB" },
            ];
        }

        function test_keys(data) {
            scene.model = data.start;
            knob.forceActiveFocus();
            keyClick(data.key, data.mods);
            compare(scene.log.length, data.sent.length);
            for (let i = 0; i < data.sent.length; ++i)
                fuzzyCompare(scene.log[i], data.sent[i], 1e-12);
            compare(findChild(knob, "readout").text, data.text);
            compare(scene.passedKeys, []);
        }

        function test_otherKeysPassOn() {
            knob.forceActiveFocus();
            keyClick(Qt.Key_A);
            compare(scene.passedKeys, [Qt.Key_A]);
        }

        function test_stepsStartFromValueNotPreview() {
            scene.writeBack = false;
            knob.forceActiveFocus();
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(scene.log, [0.24, 0.24], "without write-back steps do not add up");
            compare(knob.previewValue, 0.24);
        }

        function test_drag_data() {
            return [
                { tag: "half travel", set: {}, start: -12, dy: -72.5, mods: 0, last: 0 },
                { tag: "half travel fine", set: {}, start: -12, dy: -72.5, mods: Qt.ShiftModifier, last: -7.848 },
                { tag: "full travel", set: {}, start: -12, dy: -145, mods: 0, last: 12 },
                { tag: "beyond the end", set: {}, start: -12, dy: -300, mods: 0, last: 12 },
                { tag: "downward", set: {}, start: 0, dy: 36.25, mods: 0, last: -6 },
                { tag: "log mid-scale", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz" }, start: 20, dy: -72.5, mods: 0, last: 599.4 },
            ];
        }

        function test_drag(data) {
            set(data.set);
            scene.model = data.start;
            TestEvents.press(dial(), dialX, dialY);
            verify(knob.activeFocus);
            verify(knob.dragging);
            compare(scene.log, [], "a press sends nothing");
            TestEvents.move(dial(), dialX, dialY + data.dy / 2, data.mods);
            TestEvents.move(dial(), dialX, dialY + data.dy, data.mods);
            TestEvents.release(dial(), dialX, dialY + data.dy);
            verify(!knob.dragging);
            compare(scene.log.length, 2, "one edit per movement");
            fuzzyCompare(scene.log[1], data.last, 1e-9);
        }

        function test_dragSendsEveryMovement() {
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.move(dial(), dialX, dialY - 0.2);
            TestEvents.move(dial(), dialX, dialY - 0.4);
            TestEvents.release(dial(), dialX, dialY - 0.4);
            compare(scene.log, [0, 0], "sent also when the quantised value did not change");
        }

        function test_pressReleaseOffGridSendsNothing() {
            scene.model = 1.0;
            TestEvents.click(dial(), dialX, dialY);
            compare(scene.log, []);
            compare(findChild(knob, "readout").text, "1.0 dB");
        }

        function test_shiftRescalesWholeTravel() {
            scene.model = -12;
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.move(dial(), dialX, dialY - 72.5, 0);
            fuzzyCompare(scene.log[0], 0, 1e-9);
            TestEvents.move(dial(), dialX, dialY - 72.5, Qt.ShiftModifier);
            fuzzyCompare(scene.log[1], -7.848, 1e-9);
            TestEvents.release(dial(), dialX, dialY - 72.5);
        }

        function test_previewIgnoresValueWhileDragging() {
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.move(dial(), dialX, dialY - 29);
            fuzzyCompare(knob.previewValue, 4.8, 1e-9);
            scene.model = -10;
            fuzzyCompare(knob.previewValue, 4.8, 1e-9);
            compare(findChild(knob, "readout").text, "4.8 dB");
            TestEvents.release(dial(), dialX, dialY - 29);
            fuzzyCompare(knob.previewValue, 4.8, 1e-9, "kept until value next changes");
            scene.model = -9;
            compare(knob.previewValue, -9);
        }

        function test_doubleClickSendsDefaultUnclamped() {
            scene.model = -12;
            knob.defaultValue = 30;
            TestEvents.doubleClick(dial(), dialX, dialY);
            compare(scene.log, [30]);
            compare(knob.previewValue, 30);
        }

        function test_dragAfterDoubleClickStartsAtDefault() {
            scene.model = -12;
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.release(dial(), dialX, dialY);
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.doubleClickEvent(dial(), dialX, dialY);
            compare(scene.log, [0]);
            // 14.5 px up is a tenth of the scale: 2.4 above the default, not above -12.
            TestEvents.move(dial(), dialX, dialY - 14.5);
            TestEvents.release(dial(), dialX, dialY - 14.5);
            fuzzyCompare(scene.log[1], 2.4, 1e-9);
        }

        function test_wheel_data() {
            return [
                { tag: "up", angle: 120, pixel: 0, mods: 0, sent: [0.24], accepted: true },
                { tag: "down", angle: -120, pixel: 0, mods: 0, sent: [-0.24], accepted: true },
                { tag: "fine", angle: 15, pixel: 0, mods: Qt.ShiftModifier, sent: [0.024], accepted: true },
                { tag: "pixel delta only, up", angle: 0, pixel: 4, mods: 0, sent: [0.24], accepted: true },
                { tag: "no vertical movement", angle: 0, pixel: 0, mods: 0, sent: [], accepted: false },
            ];
        }

        function test_wheel(data) {
            TestEvents.wheel(dial(), dialX, dialY, data.angle, data.pixel, data.mods, data.angle === 0 ? 120 : 0);
            verify(knob.activeFocus);
            compare(scene.log.length, data.sent.length);
            for (let i = 0; i < data.sent.length; ++i)
                fuzzyCompare(scene.log[i], data.sent[i], 1e-12);
        }

        function test_displayOnly() {
            knob.editable = false;
            compare(knob.activeFocusOnTab, false);
            mouseMove(dial(), dialX, dialY);
            compare(knob.hovered, false);
            compare(knob.highlighted, false);
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.move(dial(), dialX, dialY - 50);
            TestEvents.release(dial(), dialX, dialY - 50);
            TestEvents.doubleClick(dial(), dialX, dialY);
            TestEvents.wheel(dial(), dialX, dialY, 120, 0, 0);
            compare(scene.log, []);
            knob.forceActiveFocus();
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Home);
            compare(scene.log, []);
            compare(scene.passedKeys, [Qt.Key_Up, Qt.Key_Home], "keys go on to the parent");
            compare(findChild(knob, "readout").opacity, 0.9);
        }

        function test_tabSkipsDisplayOnlyKnob() {
            knob.forceActiveFocus();
            knob.editable = false;
            verify(!knob.activeFocus, "a knob turned display-only gives up its focus");
            other.forceActiveFocus();
            keyClick(Qt.Key_Backtab);
            verify(!knob.activeFocus);
        }

        function test_editableOffEndsDrag() {
            TestEvents.press(dial(), dialX, dialY);
            TestEvents.move(dial(), dialX, dialY - 10);
            compare(scene.log.length, 1);
            knob.editable = false;
            verify(!knob.dragging);
            TestEvents.move(dial(), dialX, dialY - 40);
            TestEvents.release(dial(), dialX, dialY - 40);
            compare(scene.log.length, 1, "later movements send nothing");
        }

        function colorIs(a, e) {
            const x = Qt.color(a), y = Qt.color(e);
            return Math.abs(x.r - y.r) < 0.003 && Math.abs(x.g - y.g) < 0.003 && Math.abs(x.b - y.b) < 0.003
                && Math.abs(x.a - y.a) < 0.003;
        }

        function test_looks_data() {
            const A = "#24E9F2";
            return [
                { tag: "idle", state: "idle", caption: ["#8A939D", Text.Normal, Font.Medium], border: "#020304" },
                { tag: "hover", state: "hover", caption: [A, Text.Outline, Font.DemiBold], border: A },
                { tag: "tab focus", state: "focus", caption: [A, Text.Outline, Font.DemiBold], border: "#24E9F2" },
                { tag: "dragging", state: "drag", caption: [A, Text.Outline, Font.DemiBold], border: A },
                // A disabled knob keeps its idle look under the pointer and after losing focus.
                { tag: "disabled, then hovered", state: "hover", disable: "before", caption: ["#8A939D", Text.Normal, Font.Medium], border: "#020304" },
                { tag: "hovered, then disabled", state: "hover", disable: "after", caption: ["#8A939D", Text.Normal, Font.Medium], border: "#020304" },
                { tag: "focused, then disabled", state: "focus", disable: "after", caption: ["#8A939D", Text.Normal, Font.Medium], border: "#020304" },
            ];
        }

        function test_looks(data) {
            knob.accentColor = "#FF00FF";
            const accent = data.caption[0] === "#24E9F2" ? "#FF00FF" : data.caption[0];
            const border = (data.state === "focus" && !data.disable) ? Theme.focus : (data.border === "#24E9F2" ? "#FF00FF" : data.border);
            if (data.disable === "before")
                knob.enabled = false;
            if (data.state === "hover") {
                mouseMove(dial(), dialX, dialY);
                mouseMove(dial(), dialX + 1, dialY + 1);
            } else if (data.state === "focus") {
                other.forceActiveFocus();
                keyClick(Qt.Key_Backtab);
            } else if (data.state === "drag")
                TestEvents.press(dial(), dialX, dialY);
            if (data.disable === "after")
                knob.enabled = false;
            if (data.disable)
                wait(120); // any colour animation ends on the idle look
            const title = findChild(knob, "titleLabel");
            tryVerify(() => colorIs(title.color, accent), 500, "caption " + title.color);
            compare(title.style, data.caption[1]);
            compare(title.font.weight, data.caption[2]);
            if (data.caption[1] === Text.Outline)
                tryVerify(() => colorIs(title.styleColor, Qt.rgba(1, 0, 1, 0.34)), 500);
            const box = findChild(knob, "readoutBox");
            tryVerify(() => colorIs(box.border.color, border), 500, "readout border " + box.border.color);
            if (data.state === "drag")
                TestEvents.release(dial(), dialX, dialY);
            knob.accentColor = Theme.accent;
            knob.enabled = true;
        }

        function test_noNonFiniteValue_data() {
            return [
                { tag: "empty range", set: { from: 5, to: 5 } },
                { tag: "log range from 0", set: { logarithmic: true, from: 0, to: 100, decimals: 0, unit: "Hz" } },
                { tag: "log range from below 0", set: { logarithmic: true, from: -10, to: 100, decimals: 0, unit: "Hz" } },
                { tag: "log range below the floor", set: { logarithmic: true, from: -10, to: 0, decimals: 0, unit: "Hz" } },
            ];
        }

        function test_noNonFiniteValue(data) {
            set(data.set);
            scene.model = knob.from;
            TestEvents.press(dial(), dialX, dialY);
            for (const dy of [-10, -80, -200, 50])
                TestEvents.move(dial(), dialX, dialY + dy);
            TestEvents.release(dial(), dialX, dialY + 50);
            knob.forceActiveFocus();
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Down, Qt.ShiftModifier);
            TestEvents.wheel(dial(), dialX, dialY, 120, 0, 0);
            verify(scene.log.length > 0);
            for (const v of scene.log)
                verify(isFinite(v), "sent " + v);
        }

        function test_dialDrawsTheValueArc() {
            premium.value = 12;
            Frames.waitForFrame(premium);
            const box = findChild(premium, "knobBox");
            const image = grabImage(premium);
            // The arc passes the top of the dial (radius 25.9 around the centre of a 74 px square).
            const x = Math.round(box.x + 37), y = Math.round(box.y + 37 - 25.9);
            verify(image.green(x, y) > 150 && image.blue(x, y) > 150 && image.red(x, y) < 120,
                   "accent arc at the top: " + image.pixel(x, y));
            premium.value = -12;
            Frames.waitForFrame(premium);
            const idle = grabImage(premium);
            verify(idle.green(x, y) < 60, "no value arc at the bottom of the scale: " + idle.pixel(x, y));
        }
    }
}
