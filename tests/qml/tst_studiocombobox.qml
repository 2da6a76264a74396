import QtQuick
import QtTest
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 400
    height: 400

    // The owner: a band whose type the list shows and writes back.
    property string bandType: "LS"
    property bool writeBack: true
    property var log: []

    Item {
        id: sink
    }

    StudioComboBox {
        id: combo
        x: 20
        y: 20
        width: 90
        height: 28
        model: ["P", "LS", "HS"]
        value: scene.bandType
        onValueEdited: (v) => {
            scene.log.push(v);
            if (scene.writeBack)
                scene.bandType = v;
        }
    }

    TestCase {
        name: "StudioComboBox"
        when: windowShown

        readonly property var lpTypes: ["Bypass", "LP Bessel 12", "LP Butter 12", "LP Bessel 18", "LP Butter 18",
                                        "LP Bessel 24", "LP Butter 24", "LP LR 24"]

        function colorIs(a, e) {
            const x = Qt.color(a), y = Qt.color(e);
            return Math.abs(x.r - y.r) < 0.003 && Math.abs(x.g - y.g) < 0.003 && Math.abs(x.b - y.b) < 0.003
                && Math.abs(x.a - y.a) < 0.003;
        }

        function init() {
            combo.popup.close();
            combo.enabled = true;
            combo.accentColor = Theme.amber;
            combo.model = ["P", "LS", "HS"];
            scene.writeBack = true;
            scene.bandType = "LS";
            mouseMove(combo, 5, 5);
            mouseMove(scene, 390, 390);
            sink.forceActiveFocus();
            scene.log = [];
        }

        function test_settings() {
            compare(combo.implicitHeight, 34);
            compare(combo.leftPadding, 6);
            compare(combo.rightPadding, 21);
            compare(combo.topPadding, 0);
            compare(combo.bottomPadding, 0);
            verify(combo.hoverEnabled);
            verify(colorIs(combo.accentColor, Theme.amber));
            const content = findChild(combo, "content") || combo.contentItem;
            compare(content.font.family, Theme.monoFamily);
            compare(content.fontInfo.family, "Plus Jakarta Sans");
            compare(content.font.pixelSize, 9);
            compare(content.font.weight, Font.Bold);
            compare(content.elide, Text.ElideRight);
            compare(combo.indicator.x, combo.width - 17);
            compare(combo.indicator.width, 12);
        }

        function test_showsOwnersValue_data() {
            return [
                { tag: "LS", value: "LS", shown: "LS", index: 1 },
                { tag: "empty", value: "", shown: "P", index: 0 },
                { tag: "not in the list", value: "BELL", shown: "P", index: 0 },
                { tag: "other case", value: "hs", shown: "P", index: 0 },
                { tag: "with blanks", value: " HS", shown: "P", index: 0 },
            ];
        }

        function test_showsOwnersValue(data) {
            scene.bandType = data.value;
            compare(combo.currentIndex, data.index);
            compare(combo.displayText, data.shown);
            compare(combo.value, data.value, "value keeps its text");
            compare(scene.log, [], "nothing is reported for an outside change");
        }

        function test_pickWithKeysReportsOnce() {
            combo.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(scene.log, ["HS"]);
            compare(combo.displayText, "HS");
            // The owner turns to another band whose type is "P".
            scene.bandType = "P";
            compare(combo.displayText, "P");
            compare(scene.log, ["HS"]);
        }

        function test_pickInPopup() {
            mouseClick(combo);
            verify(combo.popup.visible);
            const list = combo.popup.contentItem;
            tryVerify(() => list.count === 3, 1000);
            compare(combo.popup.height, 102);
            compare(combo.popup.width, 124);
            compare(combo.popup.y, combo.height + 4);
            tryVerify(() => list.itemAtIndex(2) !== null, 1000);
            const entry = list.itemAtIndex(2);
            compare(entry.height, 30);
            compare(entry.width, 116);
            mouseClick(entry);
            tryVerify(() => !combo.popup.visible, 1000);
            compare(scene.log, ["HS"]);
            compare(combo.displayText, "HS");
            compare(scene.bandType, "HS");
        }

        function test_neverWritesValueAndFollowsAfterPick() {
            scene.writeBack = false;
            combo.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(scene.log, ["HS"]);
            compare(combo.value, "LS", "the control never writes its value");
            compare(combo.displayText, "HS", "the pick shows until value or model changes");
            scene.bandType = "P";
            compare(combo.displayText, "P");
            scene.bandType = "LS";
            compare(combo.displayText, "LS");
        }

        function test_modelAndValueChangeTogether() {
            // A crossover inspector switching from its high-pass edge to its low-pass edge.
            const hp = ["Bypass", "HP Butter 12", "HP Butter 18", "HP Butter 24", "HP LR 24", "HP Bessel 12", "HP Bessel 18", "HP Bessel 24"];
            const lp = hp.map(t => t.replace("HP", "LP"));
            combo.model = hp;
            scene.bandType = "HP Butter 24";
            compare(combo.displayText, "HP Butter 24");
            combo.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(combo.displayText, "HP LR 24");
            scene.bandType = "LP Bessel 18";
            combo.model = lp;
            compare(combo.displayText, "LP Bessel 18");
            scene.log = [];
        }

        function test_eightEntriesScroll() {
            combo.model = lpTypes;
            scene.bandType = "LP LR 24";
            mouseClick(combo);
            verify(combo.popup.visible);
            tryCompare(combo.popup, "height", 224, 1000);
            const list = combo.popup.contentItem;
            compare(list.contentHeight, 254);
            verify(list.clip);
            combo.popup.close();
        }

        function test_delegatesOnlyWhileOpen() {
            const list = combo.popup.contentItem;
            compare(list.model, null);
            mouseClick(combo);
            tryVerify(() => list.count === 3, 1000);
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
            compare(list.model, null);
        }

        function test_dismissEmitsNothing() {
            mouseClick(combo);
            verify(combo.popup.visible);
            keyClick(Qt.Key_Escape);
            tryVerify(() => !combo.popup.visible, 1000);
            compare(scene.log, []);
            compare(combo.displayText, "LS");
        }

        function test_looks_data() {
            const A = "#FFB200";
            return [
                { tag: "idle", state: "idle", border: "#1D252C", stops: ["#111518", "#0B0F12", "#050709"], line: 0.07, chevron: ["#8A939D", 0] },
                { tag: "hovered", state: "hover", border: "#6B5B24", stops: ["#1D1D15", "#0B0F12", "#050709"], line: 0.07, chevron: [A, 0] },
                { tag: "focused", state: "focus", border: A, stops: ["#111518", "#0B0F12", "#050709"], line: 0.40, chevron: ["#8A939D", 0] },
                { tag: "open", state: "open", border: A, stops: ["#0E100C", "#080A0B", "#050709"], line: 0.40, chevron: [A, 180] },
            ];
        }

        function test_looks(data) {
            if (data.state === "hover")
                mouseMove(combo, 30, 10);
            else if (data.state === "focus")
                combo.forceActiveFocus();
            else if (data.state === "open") {
                combo.popup.open();
                mouseMove(scene, 390, 390);
            }
            const bg = combo.background;
            verify(colorIs(bg.border.color, data.border), "border " + bg.border.color);
            compare(bg.radius, 6);
            for (let i = 0; i < 3; ++i)
                verify(colorIs(bg.gradient.stops[i].color, data.stops[i]), "stop " + i + " " + bg.gradient.stops[i].color);
            const line = findChild(bg, "accentLine");
            fuzzyCompare(line.opacity, data.line, 1e-9);
            verify(colorIs(line.color, combo.accentColor));
            compare(line.x, 5);
            compare(line.width, combo.width - 10);
            const divider = findChild(bg, "divider");
            compare(divider.x + divider.width, combo.width - 18);
            const chevron = findChild(combo.indicator, "chevron");
            tryVerify(() => colorIs(chevron.color, data.chevron[0]), 500, "chevron " + chevron.color);
            tryCompare(chevron, "rotation", data.chevron[1], 500);
            compare(chevron.name, "chevron-down");
            compare(chevron.strokeWidth, 1.8);
            verify(colorIs(combo.contentItem.color, combo.accentColor));
            combo.popup.close();
        }

        function test_highlightedEntry() {
            combo.accentColor = "#24E9F2";
            mouseClick(combo);
            const list = combo.popup.contentItem;
            tryVerify(() => list.itemAtIndex(2) !== null, 1000);
            mouseMove(list.itemAtIndex(0), 20, 10);
            tryCompare(combo, "highlightedIndex", 0, 500);
            const hi = list.itemAtIndex(0);
            verify(hi.highlighted);
            verify(colorIs(hi.contentItem.color, "#24E9F2"));
            compare(hi.contentItem.font.weight, Font.Bold);
            verify(colorIs(hi.background.color, Theme.amberFaint), "the highlight stays amber");
            compare(hi.background.border.width, 1);
            verify(colorIs(hi.background.border.color, Theme.amberSoft));
            const lo = list.itemAtIndex(2);
            verify(!lo.highlighted);
            verify(colorIs(lo.contentItem.color, Theme.textSoft));
            compare(lo.contentItem.font.weight, Font.Medium);
            verify(colorIs(lo.background.color, "transparent"));
            compare(lo.background.border.width, 0);
            combo.popup.close();
            combo.accentColor = Theme.amber;
        }

        // Index of the first entry the open list shows (entries 32 px apart), and how much of
        // it the list's top edge cuts.
        function firstVisible(list) {
            return Math.floor(list.contentY / 32);
        }

        function entryWhollyShown(list, index) {
            const top = index * 32 - list.contentY;
            return top >= 0 && top + 30 <= list.height;
        }

        function openList() {
            mouseClick(combo);
            tryVerify(() => combo.popup.opened, 1000);
            const list = combo.popup.contentItem;
            tryCompare(combo.popup, "height", Math.min(list.contentHeight + 8, 224), 1000);
            return list;
        }

        // The list opens at its top unless the current entry needs it to scroll, and then only
        // as far as that entry; every entry stays reachable.
        function test_opensWithCurrentEntryShown_data() {
            return [
                { tag: "first entry", value: "Bypass", first: 0, contentY: 0 },
                { tag: "third entry", value: "LP Butter 12", first: 0, contentY: 0 },
                { tag: "sixth entry", value: "LP Bessel 24", first: 0, contentY: 0 },
                { tag: "seventh entry", value: "LP Butter 24", first: 0, contentY: 6 },
                { tag: "last entry", value: "LP LR 24", first: 1, contentY: 38 },
                { tag: "value not in the list", value: "BELL", first: 0, contentY: 0 },
            ];
        }

        function test_opensWithCurrentEntryShown(data) {
            combo.model = lpTypes;
            scene.bandType = data.value;
            const list = openList();
            compare(list.height, 216);
            fuzzyCompare(list.contentY, data.contentY, 0.5);
            compare(firstVisible(list), data.first);
            verify(entryWhollyShown(list, combo.currentIndex), "the current entry shows whole");
            const indicator = findChild(combo.popup.background, "scrollIndicator");
            verify(indicator.visible, "the list shows it scrolls");
            // The indicator stands in the gutter right of the entries and tracks the list.
            verify(indicator.x >= list.x + list.width && indicator.x + indicator.width < combo.popup.width - 1);
            compare(indicator.y, 6 + Math.round(212 * list.contentY / 254));
            // Every entry can be reached: the wheel takes the list to either end.
            for (let i = 0; i < 4; ++i) {
                TestEvents.wheel(list, 40, 100, -120);
                tryVerify(() => !list.moving, 2000);
            }
            verify(entryWhollyShown(list, 7), "last entry reached, contentY " + list.contentY);
            for (let i = 0; i < 4; ++i) {
                TestEvents.wheel(list, 40, 100, 120);
                tryVerify(() => !list.moving, 2000);
            }
            verify(entryWhollyShown(list, 0), "first entry reached, contentY " + list.contentY);
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
        }

        function test_reopenStartsAfresh() {
            combo.model = lpTypes;
            scene.bandType = "Bypass";
            let list = openList();
            list.positionViewAtEnd();
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
            list = openList();
            compare(list.contentY, 0);
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
        }

        function test_keysScrollTheOpenList() {
            combo.model = lpTypes;
            scene.bandType = "Bypass";
            const list = openList();
            for (let i = 0; i < 7; ++i)
                keyClick(Qt.Key_Down);
            compare(combo.highlightedIndex, 7);
            tryVerify(() => entryWhollyShown(list, 7), 1000, "contentY " + list.contentY);
            for (let i = 0; i < 7; ++i)
                keyClick(Qt.Key_Up);
            tryVerify(() => entryWhollyShown(list, 0), 1000, "contentY " + list.contentY);
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
        }

        function test_shortListShowsNoScrolling() {
            const list = openList();
            compare(list.contentY, 0);
            verify(!findChild(combo.popup.background, "scrollIndicator").visible);
            combo.popup.close();
            tryVerify(() => !combo.popup.visible, 1000);
        }

        // A disabled list keeps its idle face under the pointer, whenever it was disabled.
        function test_disabledShowsNoHoverFace_data() {
            return [{ tag: "hovered then disabled", hoverFirst: true }, { tag: "disabled then hovered", hoverFirst: false }];
        }

        function test_disabledShowsNoHoverFace(data) {
            if (data.hoverFirst) {
                mouseMove(combo, 30, 10);
                verify(combo.hovered);
                combo.enabled = false;
            } else {
                combo.enabled = false;
                mouseMove(combo, 30, 10);
                mouseMove(combo, 32, 11);
            }
            const bg = combo.background;
            const chevron = findChild(combo.indicator, "chevron");
            verify(colorIs(bg.border.color, Theme.borderSoft), "border " + bg.border.color);
            verify(colorIs(bg.gradient.stops[0].color, "#111518"), "stop 0 " + bg.gradient.stops[0].color);
            // The chevron's colour animation ends on the idle colour.
            tryVerify(() => colorIs(chevron.color, Theme.textDim), 2000, "chevron " + chevron.color);
            verify(colorIs(combo.contentItem.color, Theme.textFaint));
        }

        function test_disabled() {
            combo.enabled = false;
            verify(colorIs(combo.contentItem.color, Theme.textFaint));
            mouseClick(combo);
            verify(!combo.popup.visible);
            compare(scene.log, []);
        }
    }
}
