#pragma once
// Fixture for the layering test: a header that only the wrong include names.
