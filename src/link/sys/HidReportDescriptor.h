#pragma once

#include <QByteArray>

namespace t388sys {

// Report sizes of a HID report descriptor, counted as Windows counts them: the largest
// report of the kind in bytes plus one for the report-ID byte (0 when the device has no
// report of that kind).
struct HidReportLengths
{
    int input = 65;
    int output = 65;
    bool numbered = false; // the device uses report IDs, so reads start with the ID
    bool known = false;    // false: the descriptor was missing or malformed (65/65 apply)
};

// Walks the descriptor's items, adding report size x report count of every Input and
// Output main item to the report of the current report ID.
HidReportLengths parseHidReportDescriptor(const QByteArray &descriptor);

} // namespace t388sys
