import QtQuick
import QtTest
import VelquartStudio

TestCase {
    id: testCase
    name: "Theme"

    function test_members_data() {
        return [
            { tag: "fontFamily", value: "Plus Jakarta Sans" },
            { tag: "displayFamily", value: "Plus Jakarta Sans" },
            { tag: "monoFamily", value: "Plus Jakarta Sans" },
            { tag: "bg", value: "#060A0E" },
            { tag: "background", value: "#060A0E" },
            { tag: "chassis", value: "#0C1116" },
            { tag: "bgRaised", value: "#11171D" },
            { tag: "panel", value: "#11171D" },
            { tag: "panelRaised", value: "#151B22" },
            { tag: "recessed", value: "#040507" },
            { tag: "control", value: "#1A2026" },
            { tag: "controlRaised", value: "#2D343A" },
            { tag: "controlHover", value: "#212A33" },
            { tag: "border", value: "#2B343D" },
            { tag: "borderSoft", value: "#1D252C" },
            { tag: "highlight", value: "#46525C" },
            { tag: "focus", value: "#24E9F2" },
            { tag: "text", value: "#E3E8EE" },
            { tag: "textSoft", value: "#C9D1D8" },
            { tag: "textDim", value: "#8A939D" },
            { tag: "textFaint", value: "#5B6873" },
            { tag: "accent", value: "#24E9F2" },
            { tag: "accentSoft", value: "#7324E9F2" },
            { tag: "accentFaint", value: "#1F24E9F2" },
            { tag: "amber", value: "#FFB200" },
            { tag: "amberSoft", value: "#66FFB200" },
            { tag: "amberFaint", value: "#1FFFB200" },
            { tag: "blue", value: "#69AEEA" },
            { tag: "violet", value: "#A58AE8" },
            { tag: "red", value: "#F36B6B" },
            { tag: "green", value: "#57D49A" },
            { tag: "radiusSmall", value: 5 },
            { tag: "radius", value: 8 },
            { tag: "radiusLarge", value: 10 },
            { tag: "gapXS", value: 4 },
            { tag: "gapS", value: 7 },
            { tag: "gap", value: 10 },
            { tag: "gapL", value: 14 },
            { tag: "textXS", value: 9 },
            { tag: "textS", value: 10 },
            { tag: "textM", value: 11 },
            { tag: "textL", value: 13 },
            { tag: "textXL", value: 16 },
        ];
    }

    function test_members(data) {
        const actual = Theme[data.tag];
        verify(actual !== undefined, data.tag + " exists");
        if (typeof data.value === "string" && data.value.startsWith("#"))
            verify(Qt.colorEqual(actual, data.value), data.tag + " is " + actual + ", expected " + data.value);
        else
            compare(actual, data.value);
    }

    function test_eightDigitColoursAreAlphaFirst() {
        const faint = Theme.amberFaint;
        fuzzyCompare(faint.a, 31 / 255, 1e-6);
        fuzzyCompare(faint.r, 1.0, 1e-6);
        fuzzyCompare(faint.g, 0xB2 / 255, 1e-6);
        fuzzyCompare(faint.b, 0, 1e-6);
        verify(!Qt.colorEqual(faint, Qt.rgba(0x1F / 255, 0xFF / 255, 0xB2 / 255, 0)));
        fuzzyCompare(Theme.accentSoft.a, 0x73 / 255, 1e-6);
        fuzzyCompare(Theme.amberSoft.a, 0x66 / 255, 1e-6);
    }

    function test_sharedValuesStaySeparateMembers() {
        verify(Qt.colorEqual(Theme.focus, Theme.accent));
        verify(Qt.colorEqual(Theme.bgRaised, Theme.panel));
        verify(Qt.colorEqual(Theme.background, Theme.bg));
    }

    function test_membersAreReadOnly() {
        let threw = false;
        try {
            Theme.accent = "#FF0000";
        } catch (e) {
            threw = true;
        }
        verify(threw, "assigning a theme member must fail");
        verify(Qt.colorEqual(Theme.accent, "#24E9F2"));
    }

    Text {
        id: sample
        text: "Plus Jakarta Sans 12.5k"
        font.family: Theme.monoFamily
        font.weight: Font.DemiBold
    }

    function test_embeddedFontIsTheFamily() {
        verify(Qt.fontFamilies().indexOf(Theme.fontFamily) >= 0, "Plus Jakarta Sans is registered");
        // The family actually resolved for a text, not a fallback.
        compare(sample.fontInfo.family, "Plus Jakarta Sans");
        for (const w of [Font.Normal, Font.Medium, Font.DemiBold, Font.Bold]) {
            sample.font.weight = w;
            compare(sample.fontInfo.family, "Plus Jakarta Sans");
            compare(sample.fontInfo.weight, w);
        }
    }
    // Every label of every component is drawn natively with vertical hinting only: full
    // hinting rounds each advance and, with fractional letter spacing, leaves uneven gaps.
    function textsUnder(item, out) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i];
            if (c.hasOwnProperty("textFormat") && c.hasOwnProperty("font") && c.hasOwnProperty("renderType"))
                out.push(c);
            textsUnder(c, out);
        }
        return out;
    }

    function test_labelsKeepTruePositions_data() {
        return [
            { tag: "SoftButton", qml: "SoftButton { text: \"Install update\"; mixerSelect: true; primaryAction: true; checked: true }" },
            { tag: "StudioComboBox", qml: "StudioComboBox { model: [\"P\", \"LS\"] }" },
            { tag: "StudioKnob", qml: "StudioKnob { title: \"GAIN\" }" },
            { tag: "ChannelStrip", qml: "ChannelStrip { height: 340; channelName: \"MIC A\" }" },
            { tag: "KeyControl", qml: "KeyControl { width: 320; key: -3 }" },
            { tag: "ValueField", qml: "ValueField { title: \"FREQ\"; unit: \"Hz\" }" },
            { tag: "ParameterSlider", qml: "ParameterSlider { label: \"LEVEL\" }" },
            { tag: "InputFader", qml: "InputFader { label: \"MIC\" }" },
        ];
    }

    function test_labelsKeepTruePositions(data) {
        const item = Qt.createQmlObject("import QtQuick; import VelquartStudio; " + data.qml, testCase);
        verify(item);
        const texts = textsUnder(item, []);
        verify(texts.length > 0, "the component has labels");
        for (const t of texts) {
            compare(t.renderType, Text.NativeRendering, t.text);
            compare(t.font.hintingPreference, Font.PreferVerticalHinting, t.text);
        }
        item.destroy();
    }
}
