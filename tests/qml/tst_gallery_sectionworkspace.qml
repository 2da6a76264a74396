import QtQuick
import QtQuick.Window
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit

// Review pictures of the section workspace's rack pages (Mic to Sub) after a readback, and
// of the Main page with a muted strip. Runs only when T388_GALLERY_DIR names a folder;
// asserts nothing about pixels.
TestCase {
    id: testCase
    name: "GallerySectionWorkspace"
    when: windowShown

    property string folder: Gallery.folder

    EngineHarness {
        id: harness
    }

    Component {
        id: windowComponent
        Window {
            property var studioEngine: harness.engine
            property int selectedSection: 1
            property alias workspace: workspace
            width: 1400
            height: 720
            visible: true
            color: Theme.bg
            SectionWorkspace {
                id: workspace
                anchors.fill: parent
                engine: harness.engine
                sectionIndex: parent.Window.window ? parent.Window.window.selectedSection : 1
            }
        }
    }

    function initTestCase() {
        if (folder.length === 0)
            return
        verify(Gallery.makePath(folder + "/workspace"), "create " + folder)
    }

    function init() {
        if (folder.length === 0)
            skip("set T388_GALLERY_DIR to write the gallery")
    }

    function test_rackPages() {
        harness.hydrate()
        const win = createTemporaryObject(windowComponent, testCase)
        const names = ["mic", "reverb", "echo", "main", "surround", "center", "sub"]
        for (let i = 0; i < names.length; ++i) {
            win.selectedSection = i + 1
            // The effect fields animate for as long as they are shown.
            if (names[i] === "reverb" || names[i] === "echo")
                wait(400)
            else
                GalleryKit.settle(testCase, win.workspace)
            GalleryKit.save(testCase, folder + "/workspace", findChild(win.workspace, "lowerRack"),
                            "rack_" + (i + 1) + "_" + names[i] + ".png")
        }
        win.selectedSection = 4
        const faders = findChild(findChild(win.workspace, "mainRack"), "faderPanel")
        findChild(findChild(faders, "mixerRow"), "channel1").setMuted(true)
        GalleryKit.settle(testCase, win.workspace)
        GalleryKit.save(testCase, folder + "/workspace", findChild(win.workspace, "lowerRack"), "rack_4_main_muted.png")
    }
}
