// For tests: checks of whole files wait while held (a cancel still ends
// them), so that what is shown before one has ended can be looked at.
#pragma once

namespace kvfd::sources {

void HoldEncodingChecks(bool held);

}  // namespace kvfd::sources
