#pragma once
// The pieces of the Store screen that its drawing, its input and their tests share.
#include <cstdint>
#include <string>

#include "store/store_catalog.h"
#include "ui/session/frame_input.h"

namespace ui {

class App;

// Rows of the list on one page.
inline constexpr int kStoreRows = 8;
// How long a first Y waits for the second that removes the module.
inline constexpr uint32_t kStoreRemoveMs = 3000;

enum class StoreBadge { Update, Installed, Get };

inline StoreBadge storeBadge(bool update, bool installed) {
    return update ? StoreBadge::Update : installed ? StoreBadge::Installed : StoreBadge::Get;
}
inline const char* storeBadgeLabel(StoreBadge badge) {
    return badge == StoreBadge::Update      ? "Update"
           : badge == StoreBadge::Installed ? "Installed"
                                            : "Get";
}

// Where the module comes from, in the details panel.
std::string storeSourceLine(const store::StoreModule& module);
// The line under "The Store catalog is missing": why the last refresh brought none ("Couldn't
// get the list of emulators: the server's certificate isn't trusted by cacert.pem."), why the
// one downloaded couldn't be saved ("It couldn't be saved: the data folder is read-only."), or
// where to get it.
std::string missingCatalogLine(int catalogWriteError, const std::string& catalogFailure);
// The host of an https download address; any other text as it stands.
std::string downloadHost(const std::string& address);
// Where the list's page must end: above the hint row, the progress lines standing above it,
// and the toast over it.
int storeListFloor(App& app);
// Keeps the selection inside a list of `count` rows and the page around it: a selection above
// the page becomes its first row, one below it its last.
void clampStoreView(int32_t& selection, int32_t& scroll, int count);
// The selection after the frame's moves: down and up by one, R and L by a page, held inside
// the list.
int32_t movedStoreSelection(int32_t selection, int count, const FrameInput& input);
// The Store screen's input at the tick `now`: back, moves, and install, check or remove of the
// selected module.
void storeInputAt(App& app, const FrameInput& input, uint32_t now);

}  // namespace ui
