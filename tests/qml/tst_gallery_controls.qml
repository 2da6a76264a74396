import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit

// Review pictures of the value controls in their states. Runs only when
// T388_GALLERY_DIR names a folder; asserts nothing about pixels.
Item {
    id: scene
    width: 1400
    height: 900

    Rectangle {
        id: away
        x: 1380
        y: 0
        width: 20
        height: 20
        color: "transparent"
        activeFocusOnTab: false
    }

    Rectangle {
        id: faderStage
        x: 0
        y: 0
        width: 90
        height: 180
        color: Theme.bg
        StudioFader { id: stageFader; anchors.centerIn: parent }
    }

    Rectangle {
        id: knobStage
        x: 100
        y: 0
        width: 120
        height: 134
        color: Theme.bg
        StudioKnob { id: stageKnob; anchors.centerIn: parent }
    }

    Rectangle {
        id: comboStage
        x: 240
        y: 0
        width: 150
        height: 50
        color: Theme.bg
        StudioComboBox { id: stageCombo; anchors.centerIn: parent; width: 110; height: 30 }
    }

    Rectangle {
        id: openSheet
        x: 400
        y: 0
        width: 580
        height: 300
        color: Theme.bg
        visible: false
        Text {
            x: 12; y: 10
            text: "StudioComboBox open: three entries; eight (scrolls) at the third, at the last"
            color: Theme.text
            font.family: Theme.displayFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        StudioComboBox { id: openShort; x: 20; y: 40; width: 100; height: 28; model: ["P", "LS", "HS"]; value: "LS" }
        StudioComboBox {
            id: openLong; x: 220; y: 40; width: 130; height: 28
            model: ["Bypass", "LP Bessel 12", "LP Butter 12", "LP Bessel 18", "LP Butter 18", "LP Bessel 24", "LP Butter 24", "LP LR 24"]
            value: "LP Butter 12"
        }
        StudioComboBox {
            id: openLast; x: 400; y: 40; width: 130; height: 28
            model: openLong.model
            value: "LP LR 24"
        }
    }

    Rectangle {
        id: liveSheet
        x: 0
        y: 320
        width: 1000
        height: 420
        color: Theme.bg
        visible: false

        Text {
            x: 12; y: 10
            text: "LevelMeter: 0, 0.3, 0.5, 0.85, 0.97, owner peak 0.9 over 0.4 · ChannelStrip: default, selected, muted, fader focused, narrow name"
            color: Theme.text
            font.family: Theme.displayFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        Row {
            x: 14; y: 44; spacing: 18
            Repeater {
                model: [0, 0.3, 0.5, 0.85, 0.97]
                LevelMeter { level: modelData }
            }
            LevelMeter { level: 0.4; peak: 0.9 }
        }
        Row {
            x: 200; y: 44; spacing: 10
            ChannelStrip { height: 340 }
            ChannelStrip { height: 340; channelName: "MIC A"; selected: true; meterLevel: 0.85; faderValue: 4.5; trimValue: -3.6 }
            ChannelStrip { height: 340; channelName: "FX"; muted: true; faderValue: -60; accentColor: Theme.violet }
            ChannelStrip { id: focusedStrip; height: 340; channelName: "MUSIC"; meterLevel: 0.97; faderValue: 0 }
            ChannelStrip { height: 340; channelName: "A VERY LONG CHANNEL NAME"; meterLevel: 0.01; faderValue: -59.4 }
        }
    }

    GalleryBoard {
        id: board
        x: 0
        y: 0
        visible: false
    }

    TestCase {
        id: testCase
        name: "GalleryControls"
        when: windowShown

        property string folder: Gallery.folder

        function initTestCase() {
            if (folder.length > 0) {
                verify(Gallery.makePath(folder + "/cells"));
            }
        }

        function init() {
            if (folder.length === 0)
                skip("set T388_GALLERY_DIR to write the gallery");
        }

        function clearPointer(item) {
            mouseMove(item, item.width / 2, item.height / 2);
            mouseMove(away, 5, 5);
            away.forceActiveFocus();
        }

        // Shoots one stage per (case, state) and writes the board as one sheet.
        function sheet(file, title, stage, control, cases, states, apply, enter, leave) {
            const rows = [];
            for (let i = 0; i < cases.length; ++i) {
                apply(cases[i]);
                const images = [];
                for (let s = 0; s < states.length; ++s) {
                    clearPointer(control);
                    enter(states[s]);
                    GalleryKit.settle(testCase, stage);
                    const path = GalleryKit.save(testCase, folder, stage, "cells/" + file + "-" + i + "-" + s + ".png");
                    images.push(Gallery.fileUrl(path));
                    leave(states[s]);
                }
                rows.push({ label: cases[i].label, images: images });
            }
            board.title = title;
            board.columns = states;
            board.cellWidth = stage.width + 10;
            board.cellHeight = stage.height + 4;
            board.labelWidth = 200;
            board.rows = rows;
            board.visible = true;
            tryVerify(() => board.allLoaded(), 5000);
            Frames.waitForFrame(board);
            GalleryKit.save(testCase, folder, board, file + ".png");
            board.visible = false;
            board.rows = [];
        }

        function test_faders() {
            const cases = [
                { label: "at -60 (from)", set: { value: -60 } },
                { label: "at -6", set: { value: -6 } },
                { label: "at 10 (to)", set: { value: 10 } },
                { label: "violet accent at 0", set: { value: 0, accentColor: Theme.violet } },
                { label: "disabled at -6 (no pointer or focus look)", set: { value: -6, enabled: false } },
            ];
            sheet("controls-fader", "StudioFader: idle, hover preview, active (focus), dragging", faderStage, stageFader,
                  cases, ["idle", "hover", "active", "dragging"],
                  c => { stageFader.accentColor = Theme.accent; stageFader.enabled = true; for (const k in c.set) stageFader[k] = c.set[k]; },
                  s => {
                      if (s === "hover") mouseMove(stageFader, 24, 80);
                      else if (s === "active") stageFader.forceActiveFocus();
                      else if (s === "dragging") TestEvents.press(stageFader, 24, 80);
                  },
                  s => { if (s === "dragging") TestEvents.release(stageFader, 24, 80); });
        }

        function test_knobs() {
            const base = { compact: false, premium: false, editable: true, logarithmic: false, from: -12, to: 12,
                           decimals: 1, unit: "dB", valuePrefix: "", title: "GAIN", step: 0, accentColor: Theme.accent,
                           enabled: true };
            const cases = [
                { label: "standard at 0 dB", set: { value: 0 } },
                { label: "compact TRIM at -3.6", set: { compact: true, title: "TRIM", value: -3.6 } },
                { label: "premium at 6 dB", set: { premium: true, title: "LEVEL", value: 6 } },
                { label: "logarithmic 1000 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz", title: "FREQ", value: 1000 } },
                { label: "logarithmic 12500 Hz", set: { logarithmic: true, from: 20, to: 20000, decimals: 0, unit: "Hz", title: "FREQ", value: 12500 } },
                { label: "ratio 1:3 (compact)", set: { compact: true, title: "RATIO", from: 1, to: 100, decimals: 0, unit: "", valuePrefix: "1:", value: 3 } },
                { label: "display-only (GATE)", set: { compact: true, title: "GATE", from: -80, to: 0, decimals: 0, editable: false, value: -50 } },
                { label: "violet BODY", set: { compact: true, title: "BODY", from: -6, to: 6, accentColor: Theme.violet, value: 2.4 } },
                { label: "disabled (no pointer or focus look)", set: { value: 3, enabled: false } },
            ];
            sheet("controls-knob", "StudioKnob: idle, hover, focus (Tab), dragging", knobStage, stageKnob,
                  cases, ["idle", "hover", "focus", "dragging"],
                  c => { for (const k in base) stageKnob[k] = base[k]; for (const k in c.set) stageKnob[k] = c.set[k]; },
                  s => {
                      const box = findChild(stageKnob, "knobBox");
                      if (s === "hover") mouseMove(box, 32, 32);
                      else if (s === "focus") { if (stageKnob.editable) stageKnob.forceActiveFocus(); }
                      else if (s === "dragging") TestEvents.press(box, 32, 32);
                  },
                  s => { if (s === "dragging") TestEvents.release(findChild(stageKnob, "knobBox"), 32, 32); });
        }

        function test_comboBoxes() {
            const cases = [
                { label: "P / LS / HS showing LS", model: ["P", "LS", "HS"], value: "LS", enabled: true },
                { label: "value not in the list", model: ["P", "LS", "HS"], value: "BELL", enabled: true },
                { label: "long entry elided", model: ["Bypass", "HP Butter 12", "HP Bessel 24"], value: "HP Bessel 24", enabled: true },
                { label: "disabled", model: ["P", "LS", "HS"], value: "HS", enabled: false },
                { label: "cyan accent", model: ["P", "LS", "HS"], value: "P", enabled: true, accent: Theme.accent },
            ];
            sheet("controls-combobox", "StudioComboBox: idle, hover, focus", comboStage, stageCombo,
                  cases, ["idle", "hover", "focus"],
                  c => {
                      stageCombo.model = c.model;
                      stageCombo.value = c.value;
                      stageCombo.enabled = c.enabled;
                      stageCombo.accentColor = c.accent || Theme.amber;
                      stageCombo.width = c.label === "long entry elided" ? 80 : 110;
                  },
                  s => {
                      if (s === "hover") mouseMove(stageCombo, 30, 10);
                      else if (s === "focus") stageCombo.forceActiveFocus();
                  },
                  s => {});
        }

        function test_comboBoxOpen() {
            openSheet.visible = true;
            openShort.popup.open();
            openLong.popup.open();
            openLast.popup.open();
            tryVerify(() => openShort.popup.opened && openLong.popup.opened && openLast.popup.opened, 2000);
            GalleryKit.settle(testCase, openSheet);
            GalleryKit.save(testCase, folder, openSheet.Window.contentItem, "controls-combobox-open.png");
            openShort.popup.close();
            openLong.popup.close();
            openLast.popup.close();
            openSheet.visible = false;
        }

        function test_meterAndStrips() {
            liveSheet.visible = true;
            findChild(focusedStrip, "channelFader").forceActiveFocus();
            GalleryKit.settle(testCase, liveSheet);
            GalleryKit.save(testCase, folder, liveSheet, "controls-meter-strip.png");
            liveSheet.visible = false;
        }
    }
}
