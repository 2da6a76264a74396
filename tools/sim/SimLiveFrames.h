#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the simulated processor keeps of a live-control frame: the frame's values written
// to their places in the 939-byte active memory, so that a later read block gives them
// back as a processor's memory does. The simulator keeps its own tables of those places,
// taken from the frame formats and the memory layout, and shares nothing with the studio
// it stands in for.
namespace t388sim {

// Image byte of a device address (addresses 8 to 150 and 152 to 239), -1 for the others.
int imageByteOfAddress(int address);

// Writes the values one live-control frame carries (its command code and the argument
// bytes between the code and the checksum) into the active memory. A frame whose values
// have no known place (mute, the player keys, an unknown section or selector, a band the
// section lacks, an argument count that does not fit the command) changes nothing and
// gives false. Values are kept as sent; the processor does not clamp them again.
bool applyLiveFrame(QByteArray &memory, quint8 command, const QByteArray &arguments);

} // namespace t388sim
