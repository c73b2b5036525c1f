/*
 * Run compares these strings with a job's kind, and they form part of its cache keys.
 */
#include "tools/scrape_job.h"

namespace tools {

const char* const boxartsKind = "Named_Boxarts";
const char* const snapsKind = "Named_Snaps";
const char* const titlesKind = "Named_Titles";
const char* const thumbKinds[3] = {boxartsKind, snapsKind, titlesKind};

}  // namespace tools
