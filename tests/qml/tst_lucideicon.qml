import QtQuick
import QtTest
import QtQuick.Shapes
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 400
    height: 300

    readonly property var precisionNames: ["play", "pause", "skip-back", "skip-forward", "volume-x",
                                           "bluetooth", "usb", "cable", "upload", "download"]
    readonly property string defaultGlyph: "M22 12 A10 10 0 1 1 2 12 A10 10 0 1 1 22 12 M13 12 A1 1 0 1 1 11 12 A1 1 0 1 1 13 12"
    readonly property var lineTable: ({
        "music-2": "M12 18V2l7 4 M12 18 A4 4 0 1 1 4 18 A4 4 0 1 1 12 18",
        "mic-2": "m11 7.601-5.994 8.19a1 1 0 0 0 .1 1.298l.817.818a1 1 0 0 0 1.314.087L15.09 12 M16.5 21.174C15.5 20.5 14.372 20 13 20c-2.058 0-3.928 2.356-6 2-2.072-.356-2.775-3.369-1.5-4.5 M21 7 A5 5 0 1 1 11 7 A5 5 0 1 1 21 7",
        "mic-vocal": "m11 7.601-5.994 8.19a1 1 0 0 0 .1 1.298l.817.818a1 1 0 0 0 1.314.087L15.09 12 M16.5 21.174C15.5 20.5 14.372 20 13 20c-2.058 0-3.928 2.356-6 2-2.072-.356-2.775-3.369-1.5-4.5 M21 7 A5 5 0 1 1 11 7 A5 5 0 1 1 21 7",
        "sparkles": "M11.017 2.814a1 1 0 0 1 1.966 0l1.051 5.558a2 2 0 0 0 1.594 1.594l5.558 1.051a1 1 0 0 1 0 1.966l-5.558 1.051a2 2 0 0 0-1.594 1.594l-1.051 5.558a1 1 0 0 1-1.966 0l-1.051-5.558a2 2 0 0 0-1.594-1.594l-5.558-1.051a1 1 0 0 1 0-1.966l5.558-1.051a2 2 0 0 0 1.594-1.594z M20 2v4 M22 4h-4 M6 20 A2 2 0 1 1 2 20 A2 2 0 1 1 6 20",
        "repeat-2": "m2 9 3-3 3 3 M13 18H7a2 2 0 0 1-2-2V6 m17 9-3 3-3-3 M11 6h6a2 2 0 0 1 2 2v10",
        "repeat": "m17 2 4 4-4 4 M3 11v-1a4 4 0 0 1 4-4h14 m-14 15-4-4 4-4 M21 13v1a4 4 0 0 1-4 4H3",
        "speaker": "M6 2h12a2 2 0 0 1 2 2v16a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2 M12 6h.01 M16 14 A4 4 0 1 1 8 14 A4 4 0 1 1 16 14 M12 14h.01",
        "waves": "M2 6c.6.5 1.2 1 2.5 1C7 7 7 5 9.5 5c2.6 0 2.4 2 5 2 2.5 0 2.5-2 5-2 1.3 0 1.9.5 2.5 1 M2 12c.6.5 1.2 1 2.5 1 2.5 0 2.5-2 5-2 2.6 0 2.4 2 5 2 2.5 0 2.5-2 5-2 1.3 0 1.9.5 2.5 1 M2 18c.6.5 1.2 1 2.5 1 2.5 0 2.5-2 5-2 2.6 0 2.4 2 5 2 2.5 0 2.5-2 5-2 1.3 0 1.9.5 2.5 1",
        "radio-tower": "M4.9 16.1C1 12.2 1 5.8 4.9 1.9 M7.8 4.7a6.14 6.14 0 0 0-.8 7.5 M14 9 A2 2 0 1 1 10 9 A2 2 0 1 1 14 9 M16.2 4.8c2 2 2.26 5.11.8 7.47 M19.1 1.9a9.96 9.96 0 0 1 0 14.1 M9.5 18h5 m-6.5 4 4-11 4 11",
        "audio-waveform": "M2 13a2 2 0 0 0 2-2V7a2 2 0 0 1 4 0v13a2 2 0 0 0 4 0V4a2 2 0 0 1 4 0v13a2 2 0 0 0 4 0v-4a2 2 0 0 1 2-2",
        "activity": "M22 12h-2.48a2 2 0 0 0-1.93 1.46l-2.35 8.36a.25.25 0 0 1-.48 0L9.24 2.18a.25.25 0 0 0-.48 0l-2.35 8.36A2 2 0 0 1 4.49 12H2",
        "sliders-horizontal": "M10 5H3 M12 19H3 M14 3v4 M16 17v4 M21 12h-9 M21 19h-5 M21 5h-7 M8 10v4 M8 12H3",
        "settings-2": "M14 17H5 M19 7h-9 M20 17 A3 3 0 1 1 14 17 A3 3 0 1 1 20 17 M10 7 A3 3 0 1 1 4 7 A3 3 0 1 1 10 7",
        "plug": "M12 22v-5 M15 8V2 M17 8a1 1 0 0 1 1 1v4a4 4 0 0 1-4 4h-4a4 4 0 0 1-4-4V9a1 1 0 0 1 1-1z M9 8V2",
        "rotate-ccw": "M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8 M3 3v5h5",
        "chevron-left": "m15 18-6-6 6-6",
        "chevron-right": "m9 18 6-6-6-6",
        "chevron-down": "m6 9 6 6 6-6"
    })
    // Paths per precision layer and which of them fill.
    readonly property var precisionCounts: ({ "bluetooth": 1, "usb": 7, "cable": 7, "upload": 3, "download": 3,
                                              "play": 1, "pause": 2, "skip-back": 2, "skip-forward": 2, "volume-x": 3 })
    readonly property var fillable: ({ "play": [0], "pause": [0, 1], "skip-back": [0], "skip-forward": [1] })

    Rectangle {
        id: well
        x: 0
        y: 0
        width: 400
        height: 300
        color: "#000000"
    }

    LucideIcon {
        id: icon
        x: 10
        y: 10
    }

    LucideIcon {
        id: big
        x: 100
        y: 10
        width: 96
        height: 96
        color: "#FFFFFF"
    }

    LucideIcon {
        id: ring
        x: 220
        y: 10
        width: 24
        height: 24
        color: "#FFFFFF"
    }

    LucideIcon {
        id: oblong
        x: 260
        y: 10
        width: 24
        height: 12
        color: "#FFFFFF"
    }

    TestCase {
        id: testCase
        name: "LucideIcon"
        when: windowShown

        function drawings(item) {
            const result = [];
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "drawing")
                    result.push(item.children[i]);
            }
            return result;
        }

        function shapePaths(shape) {
            const result = [];
            for (let i = 0; i < shape.data.length; ++i) {
                if (shape.data[i].strokeWidth !== undefined && shape.data[i].fillColor !== undefined)
                    result.push(shape.data[i]);
            }
            return result;
        }

        // The paths the icon draws: the slots that hold path data. The others must draw nothing.
        function drawnPaths(item) {
            const shapes = drawings(item);
            compare(shapes.length, 1, "one drawing");
            const all = shapePaths(shapes[0]);
            const drawn = all.filter(p => p.pathElements[0].path !== "");
            for (const p of all.filter(p => p.pathElements[0].path === "")) {
                verify(Qt.colorEqual(p.strokeColor, "transparent"), "an empty slot strokes nothing");
                verify(Qt.colorEqual(p.fillColor, "transparent"), "an empty slot fills nothing");
            }
            return drawn;
        }

        function drawnPathData(item) {
            return drawnPaths(item).map(p => p.pathElements[0].path);
        }

        function cleanup() {
            icon.name = "circle-dot";
            icon.filled = false;
            icon.color = Theme.textSoft;
            icon.strokeWidth = 1.8;
            big.name = "circle-dot";
            big.filled = false;
        }

        function test_defaults() {
            compare(icon.name, "circle-dot");
            verify(Qt.colorEqual(icon.color, Theme.textSoft));
            compare(icon.strokeWidth, 1.8);
            compare(icon.filled, false);
            compare(icon.width, 16);
            compare(icon.height, 16);
            compare(icon.precisionIcon, false);
            compare(icon.pathData, scene.defaultGlyph);
            compare(drawnPathData(icon), [scene.defaultGlyph]);
        }

        function test_lineTable_data() {
            return Object.keys(scene.lineTable).map(n => ({ tag: n, name: n }));
        }

        function test_lineTable(data) {
            icon.name = data.name;
            compare(icon.precisionIcon, false);
            compare(icon.pathData, scene.lineTable[data.name]);
            compare(drawnPathData(icon), [scene.lineTable[data.name]]);
        }

        function test_precisionLayers_data() {
            return scene.precisionNames.map(n => ({ tag: n, name: n }));
        }

        function test_precisionLayers(data) {
            icon.name = data.name;
            compare(icon.precisionIcon, true);
            compare(icon.pathData, scene.defaultGlyph);
            const paths = drawnPaths(icon);
            compare(paths.length, scene.precisionCounts[data.name]);
            verify(drawnPathData(icon).indexOf(scene.defaultGlyph) < 0, "no default glyph under a precision drawing");
            const fills = scene.fillable[data.name] || [];
            for (let pass = 0; pass < 2; ++pass) {
                icon.filled = pass === 1;
                for (let i = 0; i < paths.length; ++i) {
                    const p = paths[i];
                    verify(Qt.colorEqual(p.strokeColor, icon.color));
                    compare(p.strokeWidth, icon.strokeWidth);
                    compare(p.capStyle, ShapePath.RoundCap);
                    compare(p.joinStyle, ShapePath.RoundJoin);
                    const expectFill = icon.filled && fills.indexOf(i) >= 0;
                    verify(Qt.colorEqual(p.fillColor, expectFill ? icon.color : "transparent"),
                           data.name + " path " + (i + 1) + " fill " + p.fillColor);
                }
            }
        }

        function test_namesWithoutRowDrawTheDefaultGlyph_data() {
            return [
                { tag: "circle-dot", name: "circle-dot" },
                { tag: "empty", name: "" },
                { tag: "capital Play", name: "Play" },
                { tag: "trailing blank", name: "play " },
                { tag: "leading blank", name: " music-2" },
                { tag: "unplug", name: "unplug" },
                { tag: "file-down", name: "file-down" },
                { tag: "other case", name: "Chevron-Down" },
            ];
        }

        function test_namesWithoutRowDrawTheDefaultGlyph(data) {
            icon.name = data.name;
            compare(icon.precisionIcon, false);
            compare(icon.pathData, scene.defaultGlyph);
            compare(drawnPathData(icon), [scene.defaultGlyph]);
        }

        // A name switched from a longer drawing to a shorter one leaves nothing of the longer.
        function test_switchingNameDrawsOnlyThatName() {
            const sequence = ["music-2", "play", "pause", "music-2", "volume-x", "", "cable", "chevron-down", "usb",
                              "bluetooth"];
            for (const n of sequence) {
                icon.name = n;
                const drawn = drawnPathData(icon);
                if (scene.precisionNames.indexOf(n) >= 0)
                    compare(drawn.length, scene.precisionCounts[n], n);
                else
                    compare(drawn, [scene.lineTable[n] || scene.defaultGlyph], n);
            }
            icon.name = "music-2";
            compare(drawnPathData(icon), [scene.lineTable["music-2"]]);
        }

        function test_fallbackFillFollowsFilledAndColor() {
            icon.name = "speaker";
            const path = drawnPaths(icon)[0];
            verify(Qt.colorEqual(path.fillColor, "transparent"));
            icon.filled = true;
            verify(Qt.colorEqual(path.fillColor, icon.color));
            icon.color = "#FF0000";
            verify(Qt.colorEqual(path.fillColor, "#FF0000"));
            verify(Qt.colorEqual(path.strokeColor, "#FF0000"));
        }

        function test_scaleAndPlacement_data() {
            return [
                { tag: "16 px", w: 16, h: 16, scale: 16 / 24 },
                { tag: "24 px", w: 24, h: 24, scale: 1 },
                { tag: "12 px", w: 12, h: 12, scale: 0.5 },
                { tag: "24 x 12", w: 24, h: 12, scale: 0.5 },
                { tag: "zero width", w: 0, h: 20, scale: 0 },
            ];
        }

        function test_scaleAndPlacement(data) {
            icon.width = data.w;
            icon.height = data.h;
            compare(drawings(icon).length, 1);
            for (const layer of drawings(icon)) {
                fuzzyCompare(layer.scale, data.scale, 1e-9);
                compare(layer.width, 24);
                compare(layer.height, 24);
                // Centred: the box centre is the item centre.
                fuzzyCompare(layer.x + 12, data.w / 2, 1e-9);
                fuzzyCompare(layer.y + 12, data.h / 2, 1e-9);
            }
            icon.width = 16;
            icon.height = 16;
        }

        function litPixels(image, x0, y0, w, h, threshold) {
            let n = 0;
            for (let y = y0; y < y0 + h; ++y)
                for (let x = x0; x < x0 + w; ++x)
                    if (image.red(x, y) > threshold)
                        ++n;
            return n;
        }

        function test_ringIsAntialiased() {
            ring.name = "circle-dot";
            Frames.waitForFrame(ring);
            const image = grabImage(ring);
            let partial = 0, full = 0;
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < image.width; ++x) {
                    const v = image.red(x, y);
                    if (v > 24 && v < 232)
                        ++partial;
                    else if (v >= 232)
                        ++full;
                }
            }
            // A 1.8 px ring of radius 10: its edges must be blended, not stair-stepped.
            verify(partial >= 40, "partially covered pixels: " + partial);
            verify(partial + full >= 80, "the ring is drawn: " + (partial + full));
        }

        function test_oblongItemDrawsCentredSquare() {
            oblong.name = "circle-dot";
            Frames.waitForFrame(oblong);
            const image = grabImage(oblong);
            // The 12 px ring lies in x 6 to 18; the 6 px side margins stay dark.
            compare(litPixels(image, 0, 0, 5, 12, 40), 0);
            compare(litPixels(image, 19, 0, 5, 12, 40), 0);
            verify(litPixels(image, 6, 0, 12, 12, 40) > 10);
        }

        function test_geometryAtLargeScale_data() {
            // Box coordinates that must be lit (x, y) and must stay dark (dx, dy); scale 4.
            return [
                { tag: "cable cord reaches y 3", name: "cable", x: 15.5, y: 3.1, dx: 15.5, dy: 1.4 },
                { tag: "cable cord reaches y 21", name: "cable", x: 8.5, y: 20.9, dx: 8.5, dy: 22.6 },
                { tag: "speaker dot", name: "speaker", x: 12, y: 6, dx: 12, dy: 8.5 },
                { tag: "speaker centre dot", name: "speaker", x: 12, y: 14, dx: 12, dy: 12 },
                { tag: "chevron-down point", name: "chevron-down", x: 12, y: 15, dx: 12, dy: 11 },
                { tag: "chevron-left point", name: "chevron-left", x: 9, y: 12, dx: 13, dy: 12 },
                { tag: "chevron-right point", name: "chevron-right", x: 15, y: 12, dx: 11, dy: 12 },
                { tag: "rotate-ccw arc bottom", name: "rotate-ccw", x: 12, y: 21, dx: 12, dy: 12 },
                { tag: "mic-2 head right", name: "mic-2", x: 21, y: 7, dx: 16, dy: 7 },
                { tag: "play hollow", name: "play", x: 5, y: 12, dx: 10, dy: 12 },
                { tag: "usb circle", name: "usb", x: 11, y: 7, dx: 8, dy: 4 },
            ];
        }

        function test_geometryAtLargeScale(data) {
            big.name = data.name;
            Frames.waitForFrame(big);
            const image = grabImage(big);
            verify(image.red(Math.round(data.x * 4), Math.round(data.y * 4)) > 128,
                   data.name + " lit at " + data.x + "," + data.y);
            verify(image.red(Math.round(data.dx * 4), Math.round(data.dy * 4)) < 60,
                   data.name + " dark at " + data.dx + "," + data.dy);
        }

        function test_filledPlayIsSolid() {
            big.name = "play";
            big.filled = true;
            Frames.waitForFrame(big);
            let image = grabImage(big);
            verify(image.red(40, 48) > 200, "play interior filled");
            big.name = "skip-back";
            Frames.waitForFrame(big);
            image = grabImage(big);
            verify(image.red(64, 48) > 200, "skip-back triangle filled");
            big.name = "volume-x";
            Frames.waitForFrame(big);
            image = grabImage(big);
            verify(image.red(6 * 4, 12 * 4) < 60, "speaker outline stays hollow");
        }
    }
}
