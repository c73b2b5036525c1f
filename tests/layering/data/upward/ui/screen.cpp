// Fixture for the layering test: the interface using what lies below it, and a test helper.
#include "library/system.h"
#include "online/web_request.h"
#include "store/store.h"
#include "tests/support/test_folders.h"
