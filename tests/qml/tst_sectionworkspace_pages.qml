import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Which page each section shows: the section page with its rack page, or the System page.
SectionWorkspaceTestCase {
    name: "SectionWorkspacePages"

    function test_pages_data() {
        return [
            { tag: "0", section: 0, outer: 0, rack: 0 }, { tag: "1", section: 1, outer: 0, rack: 0 },
            { tag: "2", section: 2, outer: 0, rack: 1 }, { tag: "3", section: 3, outer: 0, rack: 2 },
            { tag: "4", section: 4, outer: 0, rack: 3 }, { tag: "5", section: 5, outer: 0, rack: 4 },
            { tag: "6", section: 6, outer: 0, rack: 5 }, { tag: "7", section: 7, outer: 0, rack: 6 },
            { tag: "8", section: 8, outer: 1, rack: 6 }, { tag: "9", section: 9, outer: 0, rack: 6 },
            { tag: "-1", section: -1, outer: 0, rack: 0 },
        ]
    }

    function test_pages(data) {
        const rig = makeRig(data.section)
        compare(findChild(rig.ws, "workspaceStack").currentIndex, data.outer)
        compare(findChild(rig.ws, "lowerStack").currentIndex, data.rack)
        compare(findChild(rig.ws, "sectionPage").visible, data.outer === 0)
        compare(findChild(rig.ws, "systemWorkspace").visible, data.outer === 1)
        const pages = ["micRack", "reverbRack", "echoRack", "mainRack", "surroundRack", "centerRack", "subRack"]
        for (let i = 0; i < pages.length; ++i)
            compare(rackPage(rig.ws, pages[i]).visible, data.outer === 0 && i === data.rack, pages[i])
    }
}
