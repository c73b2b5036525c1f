#include "ui/session/app.h"

#include <cstddef>

#include "online/web_service.h"

namespace ui {

std::string defaultStoreCatalog() {
    return online::siteBase() + "/store-pc.ini";
}

App::App() = default;

// Members go in reverse order of declaration; nothing here may touch SDL.
App::~App() = default;

std::array<library::System, library::kCollectionCount> App::initialCollections() {
    std::vector<library::System> made = library::makeCollections();
    std::array<library::System, library::kCollectionCount> collections;
    for (std::size_t i = 0; i < collections.size() && i < made.size(); ++i) {
        collections[i] = std::move(made[i]);
    }
    return collections;
}

}  // namespace ui
