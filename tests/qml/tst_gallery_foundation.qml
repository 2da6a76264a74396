import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit

// Review pictures of the theme, icons, keys and panels. Runs only when T388_GALLERY_DIR
// names a folder; asserts nothing about pixels.
Item {
    id: scene
    width: 1280
    height: 900

    readonly property var iconNames: ["music-2", "mic-2", "mic-vocal", "sparkles", "repeat-2", "repeat", "speaker",
        "waves", "radio-tower", "audio-waveform", "activity", "sliders-horizontal", "settings-2", "plug",
        "rotate-ccw", "chevron-left", "chevron-right", "chevron-down", "play", "pause", "skip-back",
        "skip-forward", "volume-x", "bluetooth", "usb", "cable", "upload", "download", "circle-dot",
        "unplug", "file-down"]

    // Key configurations as their owners set them.
    readonly property var keyCases: [
        { label: "standard", flags: { text: "Apply" } },
        { label: "standard neon", flags: { text: "NEON", neonAccent: true } },
        { label: "compact (RESET BAND) 74x23", flags: { text: "RESET BAND", compact: true }, w: 74, h: 23 },
        { label: "compact checked (Mic A) 58x27", flags: { text: "Mic A", compact: true, checked: true }, w: 58, h: 27 },
        { label: "compact amber (EQ RESET) 80x28", flags: { text: "EQ RESET", compact: true, amber: true }, w: 80, h: 28 },
        { label: "compact amber neon", flags: { text: "EQ RESET", compact: true, amber: true, neonAccent: true }, w: 80, h: 28 },
        { label: "SEL checked", flags: { text: "SEL", compact: true, checked: true }, w: 64, h: 26 },
        { label: "MUTE danger", flags: { text: "MUTE", compact: true, danger: true }, w: 64, h: 26 },
        { label: "MUTE danger checked", flags: { text: "MUTE", compact: true, danger: true, checked: true }, w: 64, h: 26 },
        { label: "context highlighted", flags: { text: "INPUT1", compact: true, contextHighlighted: true }, w: 58, h: 25 },
        { label: "source key (mixer) 58x25", flags: { text: "INPUT1", compact: true, mixerSelect: true }, w: 58, h: 25 },
        { label: "source key lit", flags: { text: "INPUT1", compact: true, mixerSelect: true, checked: true, contextHighlighted: true }, w: 58, h: 25 },
        { label: "transport skip-back", flags: { iconName: "skip-back", transport: true, toolbar: true, iconOnly: true }, w: 27, h: 30 },
        { label: "transport play (accentIcon)", flags: { iconName: "play", transport: true, toolbar: true, iconOnly: true, accentIcon: true }, w: 31, h: 30 },
        { label: "transport pause (playing)", flags: { iconName: "pause", transport: true, toolbar: true, iconOnly: true, accentIcon: true, checked: true, neonAccent: true }, w: 31, h: 30 },
        { label: "transport mute (muted)", flags: { iconName: "volume-x", transport: true, toolbar: true, iconOnly: true, checked: true, danger: true }, w: 27, h: 30 },
        { label: "link switch BT", flags: { text: "BT", iconName: "bluetooth", compact: true, toolbar: true, mixerSelect: true }, w: 48, h: 26, r: 5 },
        { label: "link switch USB (checked)", flags: { text: "USB", iconName: "usb", compact: true, toolbar: true, mixerSelect: true, checked: true }, w: 48, h: 26, r: 5 },
        { label: "Connect (primary)", flags: { text: "Connect", iconName: "cable", compact: true, toolbar: true, mixerSelect: true, primaryAction: true }, w: 94, h: 30 },
        { label: "Disconnect (primary, lit)", flags: { text: "Disconnect", iconName: "unplug", compact: true, toolbar: true, mixerSelect: true, primaryAction: true, checked: true }, w: 94, h: 30 },
        { label: "About i", flags: { text: "i", compact: true, toolbar: true }, w: 32, h: 30 },
        { label: "Support", flags: { text: "Support", iconName: "file-down", compact: true, toolbar: true }, w: 94, h: 30 },
        { label: "Install (mixer, primary, checked) 174x34", flags: { text: "Install update", mixerSelect: true, primaryAction: true, checked: true }, w: 174, h: 34 },
        { label: "key control arrow", flags: { iconName: "chevron-left", transport: true, iconOnly: true, accentIcon: true }, w: 34, h: 34 },
        { label: "key control arrow disabled", flags: { iconName: "chevron-right", transport: true, iconOnly: true, accentIcon: true }, w: 34, h: 34, disabled: true },
    ]
    readonly property var keyFlags: ["checked", "compact", "danger", "amber", "iconOnly", "neonAccent", "iconFilled",
                                     "transport", "accentIcon", "toolbar", "contextHighlighted", "mixerSelect",
                                     "primaryAction"]

    Rectangle {
        id: stage
        x: 0
        y: 0
        width: 200
        height: 56
        color: Theme.bg

        SoftButton {
            id: stageKey
            anchors.centerIn: parent
        }
    }

    Rectangle {
        id: away
        x: 1200
        y: 0
        width: 20
        height: 20
        color: "transparent"
    }

    Rectangle {
        id: iconSheet
        x: 0
        y: 80
        width: iconGrid.width + 24
        height: iconGrid.height + 60
        color: Theme.bg

        Text {
            x: 12
            y: 10
            text: "LucideIcon: 12, 16, 24 px, 24 px filled, 24 px accent, 24 px at 4x"
            color: Theme.text
            font.family: Theme.displayFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }

        Grid {
            id: iconGrid
            x: 12
            y: 44
            columns: 4
            columnSpacing: 16
            rowSpacing: 6

            Repeater {
                model: scene.iconNames
                Row {
                    spacing: 10
                    Text {
                        width: 110
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 10
                    }
                    LucideIcon { name: modelData; width: 12; height: 12; anchors.verticalCenter: parent.verticalCenter }
                    LucideIcon { name: modelData; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                    LucideIcon { id: icon24; name: modelData; width: 24; height: 24; anchors.verticalCenter: parent.verticalCenter }
                    LucideIcon { name: modelData; width: 24; height: 24; filled: true; anchors.verticalCenter: parent.verticalCenter }
                    LucideIcon { name: modelData; width: 24; height: 24; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    ShaderEffectSource {
                        // The zoom renders the icon again, multisampled like its own layer.
                        sourceItem: icon24
                        samples: 4
                        width: 96
                        height: 96
                        smooth: false
                    }
                }
            }
        }
    }

    Rectangle {
        id: panelSheet
        x: 0
        y: 80
        visible: false
        width: 4 * 260 + 5 * 16
        height: 240
        color: Theme.bg

        Text {
            x: 16
            y: 10
            text: "StudioPanel looks"
            color: Theme.text
            font.family: Theme.displayFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }

        Row {
            x: 16
            y: 44
            spacing: 16
            Repeater {
                model: [
                    { label: "raised", inset: false, accentTop: false, accent: Theme.accent },
                    { label: "raised, accent crown", inset: false, accentTop: true, accent: Theme.accent },
                    { label: "raised, amber crown (presets)", inset: false, accentTop: true, accent: Theme.amber },
                    { label: "inset", inset: true, accentTop: false, accent: Theme.accent },
                ]
                StudioPanel {
                    width: 260
                    height: 170
                    inset: modelData.inset
                    accentTop: modelData.accentTop
                    accentColor: modelData.accent
                    Text {
                        x: 14
                        y: 11
                        text: modelData.label.toUpperCase()
                        color: Theme.text
                        font.family: Theme.monoFamily
                        font.pixelSize: Theme.textXS
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.9
                    }
                    Rectangle {
                        x: 1
                        y: 35
                        width: parent.width - 2
                        height: 1
                        color: Theme.borderSoft
                        opacity: 0.72
                    }
                    Text {
                        x: 14
                        y: 50
                        text: "Plus Jakarta Sans 12.5k Hz"
                        color: Theme.amber
                        font.family: Theme.monoFamily
                        font.pixelSize: Theme.textM
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }

    GalleryBoard {
        id: keyBoard
        x: 0
        y: 80
        visible: false
        title: "SoftButton: every owner's key in every interaction state"
        columns: ["idle", "hover", "focused", "pressed", "pressed, pointer out"]
        cellWidth: 200
    }

    TestCase {
        id: testCase
        name: "GalleryFoundation"
        when: windowShown

        property string folder: Gallery.folder

        function initTestCase() {
            if (folder.length === 0)
                return;
            verify(Gallery.makePath(folder), "create " + folder);
        }

        function init() {
            if (folder.length === 0)
                skip("set T388_GALLERY_DIR to write the gallery");
        }

        function test_icons() {
            iconSheet.visible = true;
            Frames.waitForFrame(iconSheet);
            GalleryKit.save(testCase, folder, iconSheet, "foundation-icons.png");
            iconSheet.visible = false;
        }

        function test_panels() {
            panelSheet.visible = true;
            Frames.waitForFrame(panelSheet);
            GalleryKit.save(testCase, folder, panelSheet, "foundation-panels.png");
            panelSheet.visible = false;
        }

        function configure(c) {
            for (const f of scene.keyFlags)
                stageKey[f] = false;
            stageKey.text = "";
            stageKey.iconName = "";
            stageKey.enabled = !c.disabled;
            stageKey.opacity = c.disabled ? 0.38 : 1;
            for (const f in c.flags)
                stageKey[f] = c.flags[f];
            stageKey.width = c.w || stageKey.implicitWidth;
            stageKey.height = c.h || stageKey.implicitHeight;
            stageKey.radius = c.r || (stageKey.transport ? 6 : 7);
        }

        function shoot(state, file) {
            // Clear a hover left behind by an earlier release, then set up the state.
            mouseMove(stageKey, 2, 2);
            mouseMove(away, 5, 5);
            away.forceActiveFocus();
            if (state === "hover") {
                mouseMove(stageKey, stageKey.width / 2, stageKey.height / 2);
            } else if (state === "focused") {
                stageKey.forceActiveFocus();
            } else if (state === "pressed") {
                mousePress(stageKey, stageKey.width / 2, stageKey.height / 2);
            } else if (state === "pressed, pointer out") {
                mousePress(stageKey, stageKey.width / 2, stageKey.height / 2);
                mouseMove(away, 5, 5, -1, Qt.LeftButton);
            }
            GalleryKit.settle(testCase, stage);
            const result = Gallery.fileUrl(GalleryKit.save(testCase, folder, stage, "cells/" + file));
            if (state === "pressed")
                mouseRelease(stageKey, stageKey.width / 2, stageKey.height / 2);
            else if (state === "pressed, pointer out")
                mouseRelease(away, 5, 5);
            return result;
        }

        function test_keys() {
            const rows = [];
            verify(Gallery.makePath(folder + "/cells"));
            for (let i = 0; i < scene.keyCases.length; ++i) {
                const c = scene.keyCases[i];
                configure(c);
                const images = [];
                for (let s = 0; s < keyBoard.columns.length; ++s)
                    images.push(shoot(keyBoard.columns[s], "softbutton-" + i + "-" + s + ".png"));
                rows.push({ label: c.label, images: images });
            }
            keyBoard.rows = rows;
            keyBoard.visible = true;
            tryVerify(() => keyBoard.allLoaded(), 5000, "all cells loaded");
            Frames.waitForFrame(keyBoard);
            GalleryKit.save(testCase, folder, keyBoard, "foundation-softbutton.png");
            keyBoard.visible = false;
        }
    }
}
