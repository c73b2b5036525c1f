// The small steps both systems' UI drivers are built from.
#pragma once

#include <string>

namespace qxtest::driver_steps {

// Seconds on a clock that never goes back.
double nowSeconds();
void sleepMs(int ms);
// The running test's name, with '/' made '_', so it names a folder.
std::string currentTestName();
// The test's name for its first driver, then "<name>-2", "<name>-3" for the others it starts.
std::string outputFolderName();

}  // namespace qxtest::driver_steps
