import QtQuick
import QtTest
import VelquartStudio

Item {
    id: scene
    width: 400
    height: 300

    StudioPanel {
        id: card
        x: 10
        y: 10
        width: 200
        height: 120
        Text { id: content; objectName: "userContent"; text: "content"; x: 20; y: 20 }
    }

    TestCase {
        name: "StudioPanel"
        when: windowShown

        function colorIs(actual, expected) {
            return Qt.colorEqual(actual, expected);
        }

        function init() {
            card.inset = false;
            card.accentTop = false;
            card.accentColor = Theme.accent;
            card.radius = 14;
            card.width = 200;
        }

        function test_looks_data() {
            return [
                { tag: "raised", set: {}, border: "#252F36", stops: ["#1B232A", "#171E24", "#141A20", "#10161B"],
                  crown: "#FFFFFF", crownOpacity: 0.045, edge: "#09FFFFFF", shade: 0.38 },
                { tag: "raised, accent crown (preset panel)", set: { accentTop: true, accentColor: "#FFB200" },
                  border: "#252F36", stops: ["#1B232A", "#171E24", "#141A20", "#10161B"],
                  crown: "#FFB200", crownOpacity: 0.11, edge: "#09FFFFFF", shade: 0.38 },
                { tag: "accent colour without accentTop", set: { accentColor: "#FF0000" },
                  border: "#252F36", stops: ["#1B232A", "#171E24", "#141A20", "#10161B"],
                  crown: "#FFFFFF", crownOpacity: 0.045, edge: "#09FFFFFF", shade: 0.38 },
                { tag: "inset", set: { inset: true }, border: "#020304", stops: ["#040507", "#050709", "#05080A", "#040507"],
                  crown: "#FFFFFF", crownOpacity: 0.018, edge: "#10000000", shade: 0.30 },
                { tag: "inset with accent crown", set: { inset: true, accentTop: true },
                  border: "#020304", stops: ["#040507", "#050709", "#05080A", "#040507"],
                  crown: "#24E9F2", crownOpacity: 0.018, edge: "#10000000", shade: 0.30 },
            ];
        }

        function test_looks(data) {
            for (const k in data.set)
                card[k] = data.set[k];
            compare(card.radius, 14);
            compare(card.border.width, 1);
            verify(colorIs(card.border.color, data.border), "border " + card.border.color);
            const positions = [0, 0.22, 0.56, 1];
            compare(card.gradient.stops.length, 4);
            for (let i = 0; i < 4; ++i) {
                fuzzyCompare(card.gradient.stops[i].position, positions[i], 1e-9);
                verify(colorIs(card.gradient.stops[i].color, data.stops[i]), "stop " + i + " " + card.gradient.stops[i].color);
            }
            const crown = findChild(card, "crownLine");
            verify(colorIs(crown.color, data.crown), "crown " + crown.color);
            fuzzyCompare(crown.opacity, data.crownOpacity, 1e-9);
            const edge = findChild(card, "innerEdge");
            verify(colorIs(edge.border.color, data.edge), "edge " + edge.border.color);
            verify(colorIs(edge.color, "transparent"));
            const shade = findChild(card, "bottomShade");
            verify(colorIs(shade.color, "#000000"));
            fuzzyCompare(shade.opacity, data.shade, 1e-9);
        }

        function test_geometry_data() {
            return [
                { tag: "radius 14", radius: 14, crownMargin: 18, edgeRadius: 13, shadeMargin: 21 },
                { tag: "radius 2", radius: 2, crownMargin: 6, edgeRadius: 2, shadeMargin: 9 },
                { tag: "radius 0", radius: 0, crownMargin: 4, edgeRadius: 2, shadeMargin: 7 },
            ];
        }

        function test_geometry(data) {
            card.radius = data.radius;
            const crown = findChild(card, "crownLine");
            compare(crown.x, data.crownMargin);
            compare(crown.y, 1);
            compare(crown.width, card.width - 2 * data.crownMargin);
            compare(crown.height, 1);
            const edge = findChild(card, "innerEdge");
            compare(edge.x, 1);
            compare(edge.y, 1);
            compare(edge.width, card.width - 2);
            compare(edge.height, card.height - 2);
            compare(edge.radius, data.edgeRadius);
            const shade = findChild(card, "bottomShade");
            compare(shade.x, data.shadeMargin);
            compare(shade.width, card.width - 2 * data.shadeMargin);
            compare(shade.y + shade.height, card.height - 2);
        }

        function test_userContentStacksAbove() {
            const kids = card.children;
            compare(kids[kids.length - 1].objectName, "userContent");
            compare(card.clip, false);
        }

        function test_narrowCardLinesDrawNothing() {
            card.width = 30;
            verify(findChild(card, "crownLine").width <= 0);
            verify(findChild(card, "bottomShade").width <= 0);
        }
    }
}
