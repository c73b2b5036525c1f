#pragma once

namespace online {

// The network libraries' program-wide start and end, bracketing each UI session.

// Starts the socket layer and libcurl's global state (all features); once at the start of each
// UI session, before any request. Results are not tested. Does nothing while started.
void netInit();
// Ends libcurl's global state, then the socket layer; once at the end of each UI session, after
// every worker has been stopped and joined (no other thread may be inside libcurl then). Does
// nothing unless started, so that libcurl's own count of starts stays balanced.
void netShutdown();
// Whether the libraries are started: from netInit to netShutdown.
bool netStarted();
// How many times netInit has started them in this process.
int netStarts();

}  // namespace online
