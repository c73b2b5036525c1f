#pragma once
// The account in a UI session: its start (a sync when signed in, else the first-run sign-in)
// and, once a frame, its scheduled sync, its jobs' results and the merge of what a sync pulled.
namespace ui {

class App;

// At start-up: reads account.ini and hands the synced settings to the account; then a sync when
// signed in, or, unless the user said never or not yet, the first-run sign-in, which runs
// unasked behind the QR overlay's first-run prompt.
void startAccount(App& app);

// Once a frame, in this order: the scheduled sync; a finished job's message as the toast (the
// unasked sign-in keeps quiet about an unreachable or unready service), the sync after a
// sign-in and the Drive link it handed out, taken by the cloud saves while they have none; the
// pulled play records and settings merged, with the home shelf rebuilt when they
// changed something.
void collectAccountResults(App& app);

}  // namespace ui
