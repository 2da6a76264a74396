import QtQuick
import QtTest
import VelquartStudio

Item {
    id: scene
    width: 400
    height: 200

    readonly property var flagNames: ["checked", "compact", "danger", "amber", "iconOnly", "neonAccent", "iconFilled",
                                      "transport", "accentIcon", "toolbar", "contextHighlighted", "mixerSelect",
                                      "primaryAction"]

    SoftButton {
        id: key
        x: 20
        y: 20
        text: "KEY"
    }

    SoftButton {
        id: other
        x: 120
        y: 20
        text: "OTHER"
    }

    // Centres its key by arithmetic, as a layout does: an odd width lands on a half pixel.
    Item {
        id: holder
        x: 10
        y: 120
        width: 200
        height: 60

        SoftButton {
            id: centred
            x: (holder.width - width) / 2
            y: (holder.height - height) / 2
            transport: true
            iconOnly: true
            iconName: "play"
        }
    }

    SignalSpy {
        id: clickSpy
        target: key
        signalName: "clicked"
    }

    TestCase {
        id: testCase
        name: "SoftButton"
        when: windowShown

        function reset() {
            for (const f of scene.flagNames)
                key[f] = false;
            key.text = "KEY";
            key.iconName = "";
            key.enabled = true;
            key.width = Qt.binding(() => key.implicitWidth);
            key.height = Qt.binding(() => key.implicitHeight);
            key.radius = Qt.binding(() => key.transport ? 6 : 7);
        }

        function init() {
            reset();
            // Qt 6.4 keeps a released key hovered until the pointer moves over it again.
            mouseMove(key, 2, 2);
            mouseMove(scene, 390, 190);
            scene.forceActiveFocus();
            clickSpy.clear();
        }

        function set(flags) {
            for (const f in flags)
                key[f] = flags[f];
        }

        // Equal to 8-bit precision (animated colours end on a 16-bit value).
        function colorIs(actual, expected) {
            const a = Qt.color(actual), e = Qt.color(expected);
            const near = (x, y) => Math.abs(x - y) <= 0.6 / 255;
            return near(a.r, e.r) && near(a.g, e.g) && near(a.b, e.b) && near(a.a, e.a);
        }

        function rgba(c, a) {
            const base = Qt.color(c);
            return Qt.rgba(base.r, base.g, base.b, a);
        }

        function label() { return findChild(key, "label"); }
        function icon() { return findChild(key, "icon"); }
        function overlay(n) { return findChild(key, n); }

        // Puts the key into an interaction state; returns a function that ends it.
        function enter(state) {
            switch (state) {
            case "hover":
                mouseMove(key, 10, 10);
                break;
            case "focus":
                key.forceActiveFocus();
                break;
            case "press":
                mousePress(key, 10, 10);
                break;
            case "pressOut":
                mousePress(key, 10, 10);
                mouseMove(scene, 390, 190, -1, Qt.LeftButton);
                break;
            }
        }

        function leave(state) {
            if (state === "press")
                mouseRelease(key, 10, 10);
            else if (state === "pressOut")
                mouseRelease(scene, 390, 190);
        }

        function test_sizes_data() {
            return [
                { tag: "default", flags: {}, w: 70, h: 30, r: 7, icon: 16 },
                { tag: "compact", flags: { compact: true }, w: 52, h: 26, r: 7, icon: 14 },
                { tag: "transport", flags: { transport: true }, w: 29, h: 28, r: 6, icon: 15 },
                { tag: "transport wins", flags: { transport: true, compact: true }, w: 29, h: 28, r: 6, icon: 15 },
                { tag: "compact bluetooth", flags: { compact: true, iconName: "bluetooth" }, w: 52, h: 26, r: 7, icon: 15 },
                { tag: "default bluetooth", flags: { iconName: "bluetooth" }, w: 70, h: 30, r: 7, icon: 16 },
            ];
        }

        function test_sizes(data) {
            set(data.flags);
            compare(key.implicitWidth, data.w);
            compare(key.implicitHeight, data.h);
            compare(key.radius, data.r);
            compare(key.opticalIconSize, data.icon);
            key.iconName = key.iconName || "play";
            compare(icon().width, data.icon);
            compare(icon().height, data.icon);
            compare(key.activeFocusOnTab, true);
            compare(key.clip, false);
        }

        function test_strokes_data() {
            return [
                { tag: "usb transport", flags: { iconName: "usb", transport: true }, stroke: 1.82 },
                { tag: "usb toolbar", flags: { iconName: "usb", toolbar: true }, stroke: 1.82 },
                { tag: "bluetooth", flags: { iconName: "bluetooth", compact: true }, stroke: 1.92 },
                { tag: "cable", flags: { iconName: "cable" }, stroke: 1.88 },
                { tag: "unplug", flags: { iconName: "unplug", toolbar: true }, stroke: 1.88 },
                { tag: "transport", flags: { iconName: "play", transport: true }, stroke: 1.90 },
                { tag: "toolbar", flags: { iconName: "file-down", toolbar: true }, stroke: 1.90 },
                { tag: "other", flags: { iconName: "chevron-left" }, stroke: 1.95 },
            ];
        }

        function test_strokes(data) {
            set(data.flags);
            fuzzyCompare(key.opticalStroke, data.stroke, 1e-9);
            fuzzyCompare(icon().strokeWidth, data.stroke, 1e-9);
        }

        function test_derived() {
            compare(key.mixerLit, false);
            compare(key.activeAccent, false);
            verify(colorIs(key.resolvedAccent, Theme.accent));
            fuzzyCompare(key.activeBorderAlpha, 0.54, 1e-9);
            set({ amber: true, neonAccent: true });
            verify(colorIs(key.resolvedAccent, Theme.amber));
            fuzzyCompare(key.activeBorderAlpha, 0.44, 1e-9);
            compare(key.activeAccent, true);
            compare(key.mixerLit, false);
            set({ mixerSelect: true, checked: true });
            compare(key.mixerLit, true);
        }

        function test_content() {
            // Icon and label visibility and the row spacing.
            compare(icon().visible, false);
            compare(label().visible, true);
            compare(findChild(key, "content").spacing, 5);
            key.iconName = "play";
            compare(icon().visible, true);
            compare(icon().name, "play");
            key.iconOnly = true;
            compare(label().visible, false);
            compare(findChild(key, "content").spacing, 0);
            key.iconOnly = false;
            key.text = "";
            compare(label().visible, false);
            compare(findChild(key, "content").spacing, 0);
            key.iconName = "";
            compare(icon().visible, false);
            // Label font: the embedded family, hinted, native rendering.
            key.text = "A long label that is wider than the key";
            compare(label().font.family, Theme.fontFamily);
            compare(label().fontInfo.family, "Plus Jakarta Sans");
            compare(label().font.pixelSize, Theme.textS);
            key.compact = true;
            compare(label().font.pixelSize, 10);
            compare(label().renderType, Text.NativeRendering);
            fuzzyCompare(label().font.letterSpacing, 0.12, 0.02);
            compare(label().elide, Text.ElideNone);
            verify(label().width > key.width, "a long label is not clipped to the key");
        }

        function test_iconFilled() {
            key.iconName = "play";
            key.iconFilled = true;
            compare(icon().filled, true);
            key.toolbar = true;
            compare(icon().filled, false);
        }

        function test_clickSources_data() {
            return [
                { tag: "left click", action: "click", clicks: 1 },
                { tag: "Space", action: Qt.Key_Space, clicks: 1 },
                { tag: "Return", action: Qt.Key_Return, clicks: 1 },
                { tag: "Enter", action: Qt.Key_Enter, clicks: 1 },
                { tag: "Tab key", action: Qt.Key_A, clicks: 0 },
                { tag: "double click", action: "double", clicks: 2 },
                { tag: "right button", action: "right", clicks: 0 },
                { tag: "middle button", action: "middle", clicks: 0 },
                { tag: "release outside", action: "outside", clicks: 0 },
            ];
        }

        function test_clickSources(data) {
            if (typeof data.action === "number") {
                key.forceActiveFocus();
                keyClick(data.action);
            } else if (data.action === "click") {
                mouseClick(key);
                verify(key.activeFocus, "a click leaves the key focused");
            } else if (data.action === "double") {
                mouseDoubleClickSequence(key);
            } else if (data.action === "right" || data.action === "middle") {
                mouseClick(key, 10, 10, data.action === "right" ? Qt.RightButton : Qt.MiddleButton);
                verify(!key.activeFocus, "other buttons give no focus");
            } else if (data.action === "outside") {
                mousePress(key, 10, 10);
                mouseMove(scene, 390, 190, -1, Qt.LeftButton);
                mouseRelease(scene, 390, 190);
                verify(key.activeFocus, "the focus taken at the press stays");
            }
            compare(clickSpy.count, data.clicks);
        }

        function test_keysActOnlyWithFocus() {
            other.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(clickSpy.count, 0);
            key.forceActiveFocus();
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Return);
            compare(clickSpy.count, 3);
        }

        function test_disabledKeyEmitsNothing() {
            key.forceActiveFocus();
            key.enabled = false;
            verify(!key.activeFocus);
            mouseClick(key);
            keyClick(Qt.Key_Space);
            compare(clickSpy.count, 0);
        }

        function test_focusOnPressAndTabChain() {
            mousePress(key, 5, 5);
            verify(key.activeFocus, "focus is taken at the press, before the click");
            compare(clickSpy.count, 0);
            mouseRelease(key, 5, 5);
            compare(clickSpy.count, 1);
            keyClick(Qt.Key_Tab);
            verify(other.activeFocus, "Tab moves to the next key");
            keyClick(Qt.Key_Backtab);
            verify(key.activeFocus, "Shift+Tab comes back");
        }

        function test_pressTravel() {
            const shift = key.transform[0];
            compare(shift.y, 0);
            mousePress(key, 10, 10);
            tryCompare(shift, "y", 1, 500);
            mouseMove(scene, 390, 190, -1, Qt.LeftButton);
            compare(shift.y, 1, "still pressed outside the key");
            mouseRelease(scene, 390, 190);
            tryCompare(shift, "y", 0, 500);
            key.forceActiveFocus();
            keyPress(Qt.Key_Space);
            wait(80);
            compare(shift.y, 0, "keyboard activation does not move the key");
            keyRelease(Qt.Key_Space);
        }

        function test_iconColour_data() {
            return [
                { tag: "mixer lit", flags: { mixerSelect: true, checked: true, primaryAction: true, danger: true }, c: "#021012" },
                { tag: "primary", flags: { primaryAction: true, danger: true, amber: true }, c: "#24E9F2" },
                { tag: "danger", flags: { danger: true, checked: true }, c: "#FFD8D8" },
                { tag: "mixer danger unlit", flags: { mixerSelect: true, danger: true }, c: "#FFD8D8" },
                { tag: "checked", flags: { checked: true }, c: "#24E9F2" },
                { tag: "neon amber", flags: { neonAccent: true, amber: true }, c: "#FFB200" },
                { tag: "accentIcon", flags: { accentIcon: true, toolbar: true }, c: "#24E9F2" },
                { tag: "toolbar", flags: { toolbar: true }, c: "#C3CFD5" },
                { tag: "idle", flags: {}, c: "#D5DDE1" },
            ];
        }

        function test_iconColour(data) {
            key.iconName = "play";
            set(data.flags);
            verify(colorIs(icon().color, data.c), "icon " + icon().color + " expected " + data.c);
        }

        function test_label_data() {
            const outline = rgba("#24E9F2", 0.32);
            return [
                // mixer-select keys
                { tag: "mixer lit", flags: { mixerSelect: true, checked: true, danger: true }, c: "#021012", w: Font.Bold },
                { tag: "mixer primary", flags: { mixerSelect: true, primaryAction: true }, c: "#9EF9FB", w: Font.Bold },
                { tag: "mixer idle", flags: { mixerSelect: true }, c: "#EFF5F7", w: Font.Medium },
                { tag: "mixer focused", flags: { mixerSelect: true }, focus: true, c: "#EFF5F7", w: Font.Medium },
                { tag: "mixer ignores danger, amber, context", flags: { mixerSelect: true, danger: true, amber: true, contextHighlighted: true }, c: "#EFF5F7", w: Font.Medium },
                // standard keys
                { tag: "danger checked", flags: { danger: true, checked: true }, c: "#FFD8D8", w: Font.DemiBold },
                { tag: "context", flags: { contextHighlighted: true }, c: "#24E9F2", w: Font.DemiBold, outline: outline },
                { tag: "context amber", flags: { contextHighlighted: true, amber: true }, c: "#FFB200", w: Font.DemiBold, outline: rgba("#FFB200", 0.32) },
                { tag: "amber active", flags: { amber: true, checked: true }, c: "#FFB200", w: Font.DemiBold },
                { tag: "checked", flags: { checked: true }, c: "#EEF5F6", w: Font.DemiBold },
                { tag: "neon", flags: { neonAccent: true }, c: "#DDF9F6", w: Font.DemiBold },
                { tag: "toolbar", flags: { toolbar: true }, c: "#D2DADF", w: Font.Medium },
                { tag: "idle", flags: {}, c: "#D8DFE4", w: Font.Medium },
                { tag: "focused", flags: {}, focus: true, c: "#D8DFE4", w: Font.DemiBold },
                { tag: "primary standard", flags: { primaryAction: true }, c: "#D8DFE4", w: Font.Bold },
            ];
        }

        function test_label(data) {
            set(data.flags);
            if (data.focus)
                key.forceActiveFocus();
            tryVerify(() => colorIs(label().color, data.c), 500, "label " + label().color + " expected " + data.c);
            compare(label().font.weight, data.w);
            if (data.outline) {
                compare(label().style, Text.Outline);
                tryVerify(() => colorIs(label().styleColor, data.outline), 500, "outline " + label().styleColor + " expected " + data.outline);
            } else {
                compare(label().style, Text.Normal);
                tryVerify(() => colorIs(label().styleColor, "transparent"), 500);
            }
        }

        function test_labelColourFadesIconJumps() {
            wait(120);
            key.iconName = "play";
            key.checked = true;
            verify(colorIs(icon().color, Theme.accent), "the icon colour changes at once");
            verify(!colorIs(label().color, "#EEF5F6"), "the label colour is still fading");
            tryVerify(() => colorIs(label().color, "#EEF5F6"), 500);
        }

        // Face: border, three gradient stops, and (name, opacity, colour) of the overlays that show.
        function test_face_data() {
            const A = "#24E9F2";
            return [
                { tag: "mixer idle", flags: { mixerSelect: true }, state: "idle",
                  border: "#34434C", stops: ["#263139", "#141C21", "#060A0D"],
                  shown: { mixerTopHighlight: [0.17, "#FFFFFF"], mixerBottomLip: [0.68, "#000000"], mixerDropShadow: [0.62, "#000000"] } },
                { tag: "mixer hover", flags: { mixerSelect: true }, state: "hover",
                  border: "#566772", stops: ["#303B43", "#141C21", "#060A0D"] },
                { tag: "mixer focus", flags: { mixerSelect: true }, state: "focus",
                  border: "#60737D", stops: ["#263139", "#141C21", "#060A0D"] },
                { tag: "mixer pressed", flags: { mixerSelect: true }, state: "press",
                  border: "#60737D", stops: ["#12191E", "#141C21", "#060A0D"],
                  shown: { mixerTopHighlight: [0.17, "#FFFFFF"], mixerBottomLip: [0.26, "#000000"] }, hidden: ["mixerDropShadow"] },
                { tag: "mixer lit", flags: { mixerSelect: true, checked: true }, state: "hover",
                  border: "#7BFAFD", stops: ["#6AF7F9", "#31E0E5", "#14B4BC"],
                  shown: { mixerTopHighlight: [0.62, "#E7FFFF"], mixerBottomLip: [0.52, "#08717A"] } },
                { tag: "install key pressed", flags: { mixerSelect: true, checked: true, primaryAction: true }, state: "press",
                  border: "#7BFAFD", stops: ["#45E6EA", "#31E0E5", "#14B4BC"],
                  shown: { mixerTopHighlight: [0.62, "#E7FFFF"], mixerBottomLip: [0.26, "#08717A"] }, hidden: ["mixerDropShadow"] },
                { tag: "mixer primary focused", flags: { mixerSelect: true, primaryAction: true }, state: "focus",
                  border: "#259BA3", stops: ["#284149", "#122128", "#070C10"],
                  shown: { mixerTopHighlight: [0.24, "#8FE8EA"] } },
                { tag: "mixer primary pressed", flags: { mixerSelect: true, primaryAction: true }, state: "press",
                  border: "#259BA3", stops: ["#15262C", "#122128", "#070C10"] },
                { tag: "mixer ignores standard flags", flags: { mixerSelect: true, danger: true, amber: true, toolbar: true, transport: true, neonAccent: true }, state: "idle",
                  border: "#34434C", stops: ["#263139", "#141C21", "#060A0D"],
                  hidden: ["accentHalo", "accentUnderline", "standardInnerRing", "standardTopHighlight", "standardBottomShade"] },
                { tag: "standard idle", flags: {}, state: "idle",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"],
                  shown: { standardInnerRing: [1, "transparent"], standardTopHighlight: [0.10, "#FFFFFF"], standardBottomShade: [0.50, "#000000"] },
                  hidden: ["mixerTopHighlight", "mixerBottomLip", "mixerDropShadow", "accentHalo", "accentUnderline"], ring: "#12FFFFFF" },
                { tag: "standard hover", flags: {}, state: "hover",
                  border: "#3B4851", stops: ["#343E45", "#283139", "#080C10"],
                  shown: { standardTopHighlight: [0.13, "#FFFFFF"] } },
                { tag: "toolbar idle", flags: { toolbar: true }, state: "idle",
                  border: "#263139", stops: ["#252E35", "#1A2228", "#080C10"],
                  shown: { standardTopHighlight: [0.08, "#FFFFFF"] }, ring: "#0EFFFFFF" },
                { tag: "toolbar hover", flags: { toolbar: true }, state: "hover",
                  border: "#46545E", stops: ["#313A42", "#283139", "#080C10"] },
                { tag: "standard focus", flags: {}, state: "focus",
                  border: A, stops: ["#2C353C", "#222A30", "#080C10"] },
                { tag: "standard pressed", flags: {}, state: "press",
                  border: A, stops: ["#171D22", "#283139", "#080C10"],
                  shown: { standardBottomShade: [0.18, "#000000"], standardTopHighlight: [0.13, "#FFFFFF"] } },
                { tag: "standard pressed, pointer out", flags: {}, state: "pressOut",
                  border: A, stops: ["#171D22", "#222A30", "#080C10"] },
                { tag: "danger", flags: { danger: true }, state: "idle",
                  border: "#71323A", stops: ["#31181E", "#231218", "#070507"] },
                { tag: "danger focused", flags: { danger: true }, state: "focus",
                  border: A, stops: ["#31181E", "#231218", "#070507"] },
                { tag: "mute key muted", flags: { danger: true, checked: true, toolbar: true, transport: true }, state: "idle",
                  border: "#71323A", stops: ["#31181E", "#231218", "#070507"],
                  shown: { standardTopHighlight: [0.22, A], accentHalo: [0.075, "transparent"], accentUnderline: [0.30, A] },
                  ring: rgba(A, 0.16) },
                { tag: "checked", flags: { checked: true }, state: "idle",
                  border: rgba(A, 0.54), stops: ["#193B40", "#132D32", "#080C10"],
                  shown: { standardTopHighlight: [0.22, A], accentUnderline: [0.20, A] }, hidden: ["accentHalo"], ring: rgba(A, 0.16) },
                { tag: "neon like checked", flags: { neonAccent: true }, state: "hover",
                  border: rgba(A, 0.54), stops: ["#193B40", "#132D32", "#080C10"] },
                { tag: "amber checked", flags: { checked: true, amber: true, toolbar: true }, state: "idle",
                  border: rgba("#FFB200", 0.44), stops: ["#2B2818", "#18170E", "#080C10"],
                  shown: { standardTopHighlight: [0.18, "#FFB200"], accentHalo: [0.055, "transparent"], accentUnderline: [0.16, "#FFB200"] },
                  ring: rgba("#FFB200", 0.13) },
                { tag: "amber transport underline", flags: { neonAccent: true, amber: true, transport: true }, state: "idle",
                  border: rgba("#FFB200", 0.44), stops: ["#2B2818", "#18170E", "#080C10"],
                  shown: { accentUnderline: [0.30, "#FFB200"] } },
                { tag: "amber focused", flags: { amber: true }, state: "focus",
                  border: "#FFB200", stops: ["#2C353C", "#222A30", "#080C10"] },
                { tag: "primary ignored on standard", flags: { primaryAction: true }, state: "idle",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"] },
            ];
        }

        function test_face(data) {
            set(data.flags);
            enter(data.state);
            tryVerify(() => colorIs(key.border.color, data.border), 500,
                      "border " + key.border.color + " expected " + data.border);
            compare(key.border.width, 1);
            for (let i = 0; i < 3; ++i)
                verify(colorIs(key.gradient.stops[i].color, data.stops[i]),
                       "stop " + i + " " + key.gradient.stops[i].color + " expected " + data.stops[i]);
            const shown = data.shown || {};
            for (const n in shown) {
                const o = overlay(n);
                verify(o.visible, n + " shows");
                fuzzyCompare(o.opacity, shown[n][0], 1e-9);
                const fill = (n === "accentHalo" || n === "standardInnerRing") ? o.color : o.color;
                verify(colorIs(fill, shown[n][1]), n + " colour " + fill + " expected " + shown[n][1]);
            }
            for (const n of (data.hidden || []))
                verify(!overlay(n).visible, n + " hidden");
            if (data.ring)
                verify(colorIs(overlay("standardInnerRing").border.color, data.ring), "ring " + overlay("standardInnerRing").border.color);
            leave(data.state);
        }

        function test_overlayGeometry_data() {
            return [
                { tag: "radius 7, 70 wide", radius: 7, width: 70, ring: 6, underline: 54 },
                { tag: "radius 6", radius: 6, width: 29, ring: 5, underline: 13 },
                { tag: "radius 4, 20 wide", radius: 4, width: 20, ring: 3, underline: 10 },
                { tag: "radius 2", radius: 2, width: 40, ring: 3, underline: 24 },
            ];
        }

        function test_overlayGeometry(data) {
            key.checked = true;
            key.toolbar = true;
            key.radius = data.radius;
            key.width = data.width;
            const ring = overlay("standardInnerRing");
            compare(ring.radius, data.ring);
            compare(ring.x, 1);
            compare(ring.width, data.width - 2);
            const halo = overlay("accentHalo");
            compare(halo.x, -1);
            compare(halo.y, -1);
            compare(halo.width, data.width + 2);
            compare(halo.height, key.height + 2);
            compare(halo.radius, data.radius + 1);
            const line = overlay("accentUnderline");
            compare(line.width, data.underline);
            compare(line.x + line.width / 2, data.width / 2);
            compare(line.y + line.height, key.height - 2);
            const top = overlay("standardTopHighlight");
            compare(top.x, 5);
            compare(top.y, 1);
            compare(top.width, data.width - 10);
            const shade = overlay("standardBottomShade");
            compare(shade.x, 4);
            compare(shade.y + shade.height, key.height - 1);
            key.checked = false;
            key.mixerSelect = true;
            const lip = overlay("mixerBottomLip");
            compare(lip.x, 3);
            compare(lip.height, 2);
            compare(lip.y + lip.height, key.height - 1);
            const drop = overlay("mixerDropShadow");
            compare(drop.x, 5);
            compare(drop.y, key.height);
            compare(drop.height, 2);
            compare(overlay("mixerTopHighlight").x, 5);
            compare(overlay("mixerTopHighlight").y, 1);
        }

        function test_borderAnimatesFillJumps() {
            wait(120);
            mouseMove(key, 10, 10);
            verify(colorIs(key.gradient.stops[0].color, "#343E45"), "the fill changes at once");
            verify(!colorIs(key.border.color, "#3B4851"), "the border is still fading");
            tryVerify(() => colorIs(key.border.color, "#3B4851"), 500);
        }

        // A disabled key keeps the face of its flags: no hover, press or focus look, whether
        // the pointer came before or after it was disabled (the key control's arrow at its end).
        function test_disabledShowsNoPointerFace_data() {
            return [
                { tag: "standard, hovered then disabled", flags: {}, order: "hoverFirst",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"], top: 0.10 },
                { tag: "standard, disabled then hovered", flags: {}, order: "disableFirst",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"], top: 0.10 },
                { tag: "key control arrow, hovered then disabled", order: "hoverFirst",
                  flags: { transport: true, iconOnly: true, accentIcon: true, iconName: "chevron-right" },
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"], top: 0.10 },
                { tag: "toolbar, disabled then hovered", flags: { toolbar: true }, order: "disableFirst",
                  border: "#263139", stops: ["#252E35", "#1A2228", "#080C10"], top: 0.08 },
                { tag: "mixer, hovered then disabled", flags: { mixerSelect: true }, order: "hoverFirst",
                  border: "#34434C", stops: ["#263139", "#141C21", "#060A0D"] },
                { tag: "standard, pressed then disabled", flags: {}, order: "pressFirst",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"], top: 0.10, shade: 0.50 },
                { tag: "standard, focused then disabled", flags: {}, order: "focusFirst",
                  border: "#11171C", stops: ["#2C353C", "#222A30", "#080C10"], top: 0.10 },
            ];
        }

        function test_disabledShowsNoPointerFace(data) {
            set(data.flags);
            if (data.order === "hoverFirst") {
                mouseMove(key, 10, 10);
                key.enabled = false;
            } else if (data.order === "disableFirst") {
                key.enabled = false;
                mouseMove(key, 10, 10);
                mouseMove(key, 12, 11);
            } else if (data.order === "pressFirst") {
                mousePress(key, 10, 10);
                key.enabled = false;
            } else if (data.order === "focusFirst") {
                key.forceActiveFocus();
                key.enabled = false;
            }
            tryVerify(() => colorIs(key.border.color, data.border), 500,
                      "border " + key.border.color + " expected " + data.border);
            // The border animation has ended on the idle colour and stays there.
            wait(120);
            verify(colorIs(key.border.color, data.border), "border " + key.border.color);
            for (let i = 0; i < 3; ++i)
                verify(colorIs(key.gradient.stops[i].color, data.stops[i]),
                       "stop " + i + " " + key.gradient.stops[i].color + " expected " + data.stops[i]);
            if (data.top !== undefined)
                fuzzyCompare(overlay("standardTopHighlight").opacity, data.top, 1e-9);
            if (data.shade !== undefined)
                fuzzyCompare(overlay("standardBottomShade").opacity, data.shade, 1e-9);
            compare(key.transform[0].y, 0, "no press travel");
            compare(label().font.weight, Font.Medium, "no focus weight");
            if (data.order === "pressFirst")
                mouseRelease(key, 10, 10);
            compare(clickSpy.count, 0);
        }

        // Odd widths and heights centred by the owner still draw on whole pixels.
        function test_wholePixelPlacement_data() {
            return [
                { tag: "transport 27 x 30", w: 27, h: 30 },
                { tag: "transport 31 x 30", w: 31, h: 30 },
                { tag: "implicit 29 x 28", w: 0, h: 0 },
                { tag: "odd height 34 x 25", w: 34, h: 25 },
                { tag: "even 34 x 34", w: 34, h: 34 },
            ];
        }

        function test_wholePixelPlacement(data) {
            centred.width = data.w || centred.implicitWidth;
            centred.height = data.h || centred.implicitHeight;
            const corner = centred.mapToItem(scene, 0, 0);
            compare(corner.x, Math.round(corner.x), "left edge on a whole pixel");
            compare(corner.y, Math.round(corner.y), "top edge on a whole pixel");
            verify(Math.abs(corner.x - (holder.x + (holder.width - centred.width) / 2)) <= 0.5, "still centred");
            // The press travel adds to the snap.
            mousePress(centred, 5, 5);
            tryCompare(centred.transform[0], "y", 1, 500);
            compare(centred.mapToItem(scene, 0, 0).y, corner.y + 1);
            mouseRelease(centred, 5, 5);
            tryCompare(centred.transform[0], "y", 0, 500);
        }

        // Labels keep their fractional letter spacing at true positions: the key sets no
        // hinting of its own, so the application's vertical hinting applies.
        function test_labelHinting() {
            compare(label().font.hintingPreference, Font.PreferVerticalHinting);
            compare(label().renderType, Text.NativeRendering);
            // Qt keeps letter spacing in 1/64 px.
            fuzzyCompare(label().font.letterSpacing, 0.12, 1 / 64);
        }
    }
}
