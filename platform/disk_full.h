#pragma once

namespace platform {

// Whether a failed write's errno says the disk (or the user's share of it) has no room: ENOSPC,
// EDQUOT where the system has it, and EFBIG, which a file size limit gives in the same place.
bool isDiskFullError(int error);

}  // namespace platform
