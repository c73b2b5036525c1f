#pragma once
// The network libraries' program-wide start and end, bracketing each UI session.

// Starts the socket layer and libcurl's global state (all features); once at the start of each
// UI session, before any request. Results are not tested.
void netInit();
// Ends libcurl's global state, then the socket layer; once at the end of each UI session, after
// every worker has been stopped and joined (no other thread may be inside libcurl then).
void netShutdown();
