#pragma once

#include <initializer_list>

// Every timer of the device link in one place, in milliseconds.
//
// The running program always uses the defaults below. In-process tests may install
// scaled values with setLinkTimingsForTesting() before they open a link; the values are
// read each time a timer is armed, so a change applies to the next timer started.
struct LinkTimings
{
    // Transport: the Bluetooth serial port is polled this often.
    int serialPollMs = 25;

    // Probing: delay before the first probe and between probes.
    int usbFirstProbeMs = 60;
    int usbNextProbeMs = 120;
    int btFirstProbeMs = 250;
    int btLastPortFirstProbeMs = 500; // the port that reached Live last time gets longer
    int btNextProbeMs = 220;

    // Answer time-outs of the connect stages.
    int probeAnswerMs = 1350;
    int handshakeAnswerMs = 2200;
    int readBlockAnswerMs = 2600;

    // Pause between an accepted read block and the next read request.
    int readBlockPauseMs = 35;

    // Live: heartbeat period and the silence after which the link is dropped.
    int heartbeatIntervalMs = 3200;
    int heartbeatSilenceMs = 12000;

    // Preset operations: answer time-outs and pauses.
    int presetHandshakeAnswerMs = 3000;
    int presetReadBlockAnswerMs = 2600;
    int presetStoreAnswerMs = 3500;
    int presetInitVolumeAnswerMs = 2200;
    int presetRecallPauseMs = 80;
    int presetReadBlockPauseMs = 35;
    int presetStoreBeginPauseMs = 80; // Save and Upload: begin to first chunk

    // The same timings with every value multiplied by factor (each at least 1 ms).
    LinkTimings scaled(double factor) const
    {
        LinkTimings t = *this;
        for (int *v :
             {&t.serialPollMs, &t.usbFirstProbeMs, &t.usbNextProbeMs, &t.btFirstProbeMs, &t.btLastPortFirstProbeMs,
              &t.btNextProbeMs, &t.probeAnswerMs, &t.handshakeAnswerMs, &t.readBlockAnswerMs, &t.readBlockPauseMs,
              &t.heartbeatIntervalMs, &t.heartbeatSilenceMs, &t.presetHandshakeAnswerMs, &t.presetReadBlockAnswerMs,
              &t.presetStoreAnswerMs, &t.presetInitVolumeAnswerMs, &t.presetRecallPauseMs, &t.presetReadBlockPauseMs,
              &t.presetStoreBeginPauseMs}) {
            const double ms = *v * factor;
            *v = ms < 1.0 ? 1 : int(ms + 0.5);
        }
        return t;
    }
};

namespace linktimings_detail {
inline LinkTimings &current()
{
    static LinkTimings timings;
    return timings;
}
} // namespace linktimings_detail

// The timings in force.
inline const LinkTimings &linkTimings()
{
    return linktimings_detail::current();
}

// In-process tests only: replace the timings (LinkTimings() restores the defaults).
// Call it on the GUI thread while no link is open.
inline void setLinkTimingsForTesting(const LinkTimings &timings)
{
    linktimings_detail::current() = timings;
}
