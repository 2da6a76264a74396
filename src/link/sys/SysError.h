#pragma once

#include <QString>

namespace t388sys {

// The system's message text for an errno value, trimmed; "Windows error %1" when the
// system has no text of its own for the code (the link's texts keep that wording).
QString systemErrorText(int code);

} // namespace t388sys
