#pragma once
// Fixture for the layering test: a header of the folder itself.
