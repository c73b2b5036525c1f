// Fetches one cheat file under a small file-size limit, so that writing it comes up short the
// way a full disk would. Usage: cheat_fetch_limited <app> <data> <base> <art> <title> <dest>
// <limit bytes>. The exit code is fetchCheats' result.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "online/github_bases.h"
#include "platform/path_mapping.h"
#include "tools/cheat_files.h"

using namespace tools;

int main(int argc, char** argv) {
    if (argc != 8) return 100;
    platform::platformSetFoldersForTest(argv[1], argv[2]);
    online::setGithubRawBase(argv[3]);
    // Past the limit write() fails with EFBIG instead of the process being killed.
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[7], nullptr, 10);
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 101;
    return tools::fetchCheats(argv[4], argv[5], argv[6]);
}
