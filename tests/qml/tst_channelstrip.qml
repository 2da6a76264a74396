import QtQuick
import QtTest
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 400
    height: 360

    property bool ownerSelected: false
    property int requests: 0

    Item { id: sink }

    ChannelStrip {
        id: strip
        x: 20
        y: 10
        height: 330
        selected: scene.ownerSelected
        onSelectedRequested: scene.requests += 1
    }

    TestCase {
        name: "ChannelStrip"
        when: windowShown

        function colorIs(a, e) {
            const x = Qt.color(a), y = Qt.color(e);
            return Math.abs(x.r - y.r) < 0.003 && Math.abs(x.g - y.g) < 0.003 && Math.abs(x.b - y.b) < 0.003
                && Math.abs(x.a - y.a) < 0.003;
        }

        function child(name) { return findChild(strip, name); }

        function init() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 390, 350, TestEvents.heldButtons());
            strip.channelName = "MUSIC";
            strip.accentColor = Theme.accent;
            strip.faderValue = -3;
            strip.trimValue = 0;
            strip.meterLevel = 0.5;
            strip.muted = false;
            scene.ownerSelected = false;
            strip.selected = Qt.binding(() => scene.ownerSelected);
            scene.requests = 0;
            sink.forceActiveFocus();
            mouseMove(scene, 390, 350);
        }

        function test_defaultsAndParts() {
            const fresh = Qt.createQmlObject("import VelquartStudio; ChannelStrip {}", scene);
            compare(fresh.implicitWidth, 132);
            compare(fresh.implicitHeight, 260);
            compare(fresh.channelName, "MUSIC");
            compare(fresh.faderValue, -3);
            compare(fresh.trimValue, 0);
            compare(fresh.meterLevel, 0.5);
            compare(fresh.muted, false);
            compare(fresh.selected, false);
            verify(colorIs(fresh.accentColor, Theme.accent));
            fresh.destroy();

            const knob = child("trimKnob");
            compare(knob.title, "TRIM");
            compare(knob.compact, true);
            compare(knob.from, -12);
            compare(knob.to, 12);
            compare(knob.decimals, 1);
            compare(knob.unit, "dB");
            compare(knob.step, 0);
            const fader = child("channelFader");
            compare(fader.from, -60);
            compare(fader.to, 10);
            compare(fader.step, 0.5);
            compare(fader.defaultValue, 0);
            compare(fader.height, 160);
            compare(child("meter").width, 13);
            const sel = child("selKey"), mute = child("muteKey");
            compare(sel.text, "SEL");
            compare(mute.text, "MUTE");
            verify(sel.compact && mute.compact);
            compare(sel.width, mute.width, "the keys share the row equally");
            fuzzyCompare(sel.width + mute.width + 4, strip.width - 14, 1);
            compare(child("nameLabel").fontInfo.family, "Plus Jakarta Sans");
        }

        function test_readout_data() {
            return [
                { tag: "-60", value: -60, text: "-\u221E dB" },
                { tag: "-59.5", value: -59.5, text: "-\u221E dB" },
                { tag: "-59.4", value: -59.4, text: "-59.4 dB" },
                { tag: "default -3", value: -3, text: "-3.0 dB" },
                { tag: "0", value: 0, text: "0.0 dB" },
                { tag: "6", value: 6, text: "6.0 dB" },
                { tag: "15 outside the range", value: 15, text: "15.0 dB" },
                { tag: "half away from zero", value: -2.25, text: "-2.3 dB" },
                { tag: "no minus zero", value: -0.04, text: "0.0 dB" },
            ];
        }

        function test_readout(data) {
            strip.faderValue = data.value;
            compare(child("faderReadout").text, data.text);
        }

        function test_stateDot_data() {
            return [
                { tag: "0.02 faint", level: 0.02, muted: false, color: "#5B6873" },
                { tag: "0.021 green", level: 0.021, muted: false, color: "#57D49A" },
                { tag: "muted red", level: 0.5, muted: true, color: "#F36B6B" },
                { tag: "muted silent red", level: 0, muted: true, color: "#F36B6B" },
                { tag: "not a number", level: NaN, muted: false, color: "#5B6873" },
            ];
        }

        function test_stateDot(data) {
            strip.meterLevel = data.level;
            strip.muted = data.muted;
            const dot = child("stateDot");
            verify(colorIs(dot.color, data.color), "dot " + dot.color);
            compare(dot.width, 5);
            fuzzyCompare(dot.opacity, 0.85, 1e-9);
        }

        function test_meterFeed_data() {
            return [
                { tag: "half", level: 0.5, muted: false, meter: 0.5, peak: 0.55 },
                { tag: "muted", level: 0.5, muted: true, meter: 0, peak: 0.05 },
                { tag: "capped peak", level: 0.97, muted: false, meter: 0.97, peak: 1 },
                { tag: "negative has no floor", level: -1, muted: false, meter: -1, peak: -0.95 },
            ];
        }

        function test_meterFeed(data) {
            strip.meterLevel = data.level;
            strip.muted = data.muted;
            const meter = child("meter");
            fuzzyCompare(meter.level, data.meter, 1e-9);
            fuzzyCompare(meter.peak, data.peak, 1e-9);
        }

        function test_selKeyTogglesAndEndsTheOwnersBinding() {
            mouseClick(child("selKey"));
            compare(strip.selected, true);
            compare(scene.requests, 0, "SEL does not request selection");
            scene.ownerSelected = true;
            scene.ownerSelected = false;
            compare(strip.selected, true, "the owner's binding is gone");
            mouseClick(child("selKey"));
            compare(strip.selected, false);
            verify(child("selKey").checked === strip.selected);
        }

        function test_muteKeyToggles() {
            mouseClick(child("muteKey"));
            compare(strip.muted, true);
            verify(child("muteKey").checked);
            verify(child("muteKey").danger);
            fuzzyCompare(child("meter").level, 0, 1e-9);
            mouseClick(child("muteKey"));
            compare(strip.muted, false);
            fuzzyCompare(child("meter").peak, 0.55, 1e-9);
        }

        function test_faderPressRequestsSelection() {
            const fader = child("channelFader");
            TestEvents.press(fader, 32, 80);
            compare(scene.requests, 1);
            compare(strip.selected, false, "the owner decides the selection");
            TestEvents.release(fader, 32, 80);
            compare(scene.requests, 1);
        }

        function test_childrensEditsAssignTheValues() {
            const fader = child("channelFader");
            fader.forceActiveFocus();
            keyClick(Qt.Key_Up);
            compare(strip.faderValue, -2.5);
            compare(fader.value, -2.5);
            compare(scene.requests, 1);
            compare(child("faderReadout").text, "-2.5 dB");
            const knob = child("trimKnob");
            knob.forceActiveFocus();
            keyClick(Qt.Key_Up);
            fuzzyCompare(strip.trimValue, 0.24, 1e-12);
            fuzzyCompare(knob.value, 0.24, 1e-12);
            keyClick(Qt.Key_Up);
            fuzzyCompare(strip.trimValue, 0.48, 1e-12, "steps add up through the strip's own value");
        }

        function test_nameLook_data() {
            return [
                { tag: "idle", selected: false, focus: false, color: "#C9D1D8", style: Text.Normal, weight: Font.DemiBold },
                { tag: "selected", selected: true, focus: false, color: "#E3E8EE", style: Text.Normal, weight: Font.DemiBold },
                { tag: "fader highlighted", selected: true, focus: true, color: "#24E9F2", style: Text.Outline, weight: Font.Bold },
            ];
        }

        function test_nameLook(data) {
            scene.ownerSelected = data.selected;
            if (data.focus)
                child("channelFader").forceActiveFocus();
            const name = child("nameLabel");
            tryVerify(() => colorIs(name.color, data.color), 500, "name " + name.color);
            compare(name.style, data.style);
            compare(name.font.weight, data.weight);
            const box = child("faderReadoutBox");
            tryVerify(() => colorIs(box.border.color, data.focus ? Theme.accent : Theme.borderSoft), 500);
            tryVerify(() => colorIs(child("faderReadout").color, data.focus ? Theme.text : Theme.textSoft), 500);
            fuzzyCompare(child("accentBar").opacity, data.selected ? 1 : 0.26, 1e-9);
            const backdrop = child("selectionBackdrop");
            verify(colorIs(backdrop.color, data.selected ? "#151D23" : "transparent"));
            tryCompare(backdrop, "opacity", data.selected ? 1 : 0, 500);
        }

        function test_longNameElides() {
            strip.channelName = "A VERY LONG CHANNEL NAME INDEED";
            const name = child("nameLabel");
            verify(name.truncated);
            verify(name.width < 110);
        }
    }
}
