// Fixture for the layering test: the store reaching across to its sibling, the tools.
#include "online/web_request.h"
#include "tools/zip_writer.h"
