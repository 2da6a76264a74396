import QtQuick
import QtTest
import VelquartStudio

Item {
    id: scene
    width: 200
    height: 220

    LevelMeter {
        id: meter
        x: 20
        y: 20
    }

    Timer {
        id: sampler
        property var record: null
        interval: 1
        repeat: true
        onTriggered: record()
    }

    TestCase {
        name: "LevelMeter"
        when: windowShown

        function colorIs(a, e) {
            const x = Qt.color(a), y = Qt.color(e);
            return Math.abs(x.r - y.r) < 0.003 && Math.abs(x.g - y.g) < 0.003 && Math.abs(x.b - y.b) < 0.003
                && Math.abs(x.a - y.a) < 0.003;
        }

        function fill() { return findChild(meter, "fill"); }
        function peakLine() { return findChild(meter, "peakLine"); }

        function settle(level) {
            meter.level = level;
            tryVerify(() => Math.abs(meter.displayLevel - level) < 1e-9, 2000, "display level settles");
        }

        function init() {
            meter.peak = Qt.binding(() => Math.min(1.0, meter.displayLevel + 0.07));
            meter.normalColor = Theme.accent;
            settle(0);
        }

        function test_defaults() {
            compare(meter.implicitWidth, 12);
            compare(meter.implicitHeight, 170);
            compare(meter.level, 0);
            verify(colorIs(meter.normalColor, Theme.accent));
            const well = findChild(meter, "well");
            compare(well.radius, 4);
            verify(colorIs(well.color, "#06090B"));
            compare(well.border.width, 1);
            verify(colorIs(well.border.color, Theme.borderSoft));
            const guides = findChild(meter, "guides");
            compare(guides.count, 5);
            const ys = [2, 43.5, 85, 126.5, 168];
            for (let i = 0; i < 5; ++i) {
                compare(guides.itemAt(i).y, ys[i]);
                compare(guides.itemAt(i).x, 2);
                compare(guides.itemAt(i).width, 8);
                fuzzyCompare(guides.itemAt(i).opacity, 0.055, 1e-9);
            }
        }

        function test_halfLevelGeometry() {
            settle(0.5);
            compare(fill().height, 83);
            compare(fill().y, 85);
            compare(fill().x, 2);
            compare(fill().width, 8);
            tryVerify(() => Math.abs(peakLine().y - 73.1) < 1e-6, 2000, "peak line at " + peakLine().y);
            compare(peakLine().x, -2);
            compare(peakLine().width, 16);
            fuzzyCompare(peakLine().opacity, 0.9, 1e-9);
            verify(colorIs(peakLine().color, "#D8FEFB"));
        }

        function test_fillLimits_data() {
            return [
                { tag: "zero", level: 0, height: 2 },
                { tag: "below zero", level: -0.5, height: 2 },
                { tag: "full", level: 1, height: 166 },
                { tag: "above full", level: 1.7, height: 166 },
            ];
        }

        function test_fillLimits(data) {
            settle(data.level);
            compare(fill().height, data.height);
        }

        function test_levelColours_data() {
            return [
                { tag: "0.82 normal", level: 0.82, color: "#24E9F2" },
                { tag: "0.8201 amber", level: 0.8201, color: "#FFB200" },
                { tag: "0.94 amber", level: 0.94, color: "#FFB200" },
                { tag: "0.9401 red", level: 0.9401, color: "#F36B6B" },
            ];
        }

        function test_levelColours(data) {
            settle(data.level);
            const stops = fill().gradient.stops;
            verify(colorIs(stops[0].color, data.color), "top " + stops[0].color);
            verify(colorIs(stops[1].color, data.color));
            fuzzyCompare(stops[1].position, 0.22, 1e-9);
            verify(colorIs(stops[2].color, "#2A817B"));
        }

        function test_normalColour() {
            meter.normalColor = "#FF00FF";
            settle(0.3);
            verify(colorIs(fill().gradient.stops[0].color, "#FF00FF"));
        }

        function test_peakColoursAndPlaces_data() {
            return [
                { tag: "0.82", peak: 0.82, color: "#D8FEFB", y: 0.18 * 170 },
                { tag: "0.83", peak: 0.83, color: "#FFB200", y: 0.17 * 170 },
                { tag: "0.94", peak: 0.94, color: "#FFB200", y: 0.06 * 170 },
                { tag: "0.95", peak: 0.95, color: "#F36B6B", y: 0.05 * 170 },
                { tag: "above 1", peak: 1.4, color: "#F36B6B", y: 1 },
                { tag: "below 0", peak: -1, color: "#D8FEFB", y: 170 },
            ];
        }

        function test_peakColoursAndPlaces(data) {
            meter.peak = data.peak;
            verify(colorIs(peakLine().color, data.color), "peak colour " + peakLine().color);
            tryVerify(() => Math.abs(peakLine().y - data.y) < 1e-6, 2000, "peak y " + peakLine().y);
            compare(meter.displayLevel, 0, "an owner's peak moves independently of the fill");
        }

        function test_smoothedRiseChangesColourOnTheWay() {
            const samples = [];
            // Colours are copied as text: a colour read from a property follows it later.
            sampler.record = () => samples.push([meter.displayLevel, fill().gradient.stops[0].color.toString()]);
            sampler.start();
            meter.level = 1;
            verify(meter.displayLevel < 0.5, "the display level glides");
            tryCompare(meter, "displayLevel", 1, 2000);
            sampler.stop();
            verify(samples.length > 5, "glided in steps: " + samples.length);
            for (const [level, color] of samples) {
                const expected = level > 0.94 ? Theme.red : (level > 0.82 ? Theme.amber : Theme.accent);
                verify(colorIs(color, expected), "colour at " + level + " is " + color);
            }
            verify(samples.some(s => s[0] > 0.82 && s[0] <= 0.94) || samples.length < 20,
                   "the glide passes the amber zone");
            // Falling glides too.
            meter.level = 0;
            verify(meter.displayLevel > 0.5);
            tryCompare(meter, "displayLevel", 0, 2000);
        }

        function test_notANumberDrawsAsZero() {
            meter.level = NaN;
            meter.peak = NaN;
            wait(50);
            compare(fill().height, 2);
            verify(isFinite(peakLine().y));
            // The meter recovers with the next real level.
            meter.peak = Qt.binding(() => Math.min(1.0, meter.displayLevel + 0.07));
            meter.level = 0.5;
            tryCompare(meter, "displayLevel", 0.5, 2000);
            compare(fill().height, 83);
        }
    }
}
