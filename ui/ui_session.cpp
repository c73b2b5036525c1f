#include "ui/ui_session.h"

// The interface is not drawn yet: a session opens nothing and ends at once.
int runUi() { return 0; }
