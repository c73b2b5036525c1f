/*
 * Checks what an App holds straight after construction, before SDL or the systems are loaded. One
 * test puts the App's whole lifetime between two looks at SDL's state, and the other compares its
 * collections with a fresh list from makeCollections.
 */
#include "ui/session/app.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "library/collections.h"

namespace {

using namespace ui;

// runUi builds the App before SDL starts and destroys it after SDL has quit, also when the
// window never opened: neither may touch SDL.
TEST(AppRecord, IsBuiltAndDestroyedWithoutSdl) {
    // SDL_WasInit(0) gives the mask of all initialised subsystems, so 0 means none is up. Asserted
    // first, so that the same check at the end can only fail because of the App.
    ASSERT_EQ(SDL_WasInit(0), 0u);
    {
        // The inner scope ends the App's life before the last check, which therefore covers the
        // destructor too.
        App app;
        EXPECT_EQ(app.window, nullptr);
        EXPECT_EQ(app.renderer, nullptr);
        for (TTF_Font* font : app.fonts) EXPECT_EQ(font, nullptr);
        EXPECT_EQ(app.theme.name, builtInTheme().name);
        EXPECT_EQ(app.backgroundTint, app.theme.bgTop);
        EXPECT_FALSE(app.lastDrawnView.has_value());
        EXPECT_TRUE(app.crashReports);
        EXPECT_FALSE(app.usageStats);
        EXPECT_FLOAT_EQ(app.avgFrameMs, 16.6f);
        EXPECT_EQ(app.perfText[0], '\0');
        EXPECT_EQ(app.storeCatalog.rfind("https://", 0), 0u);
        EXPECT_EQ(app.storeCatalog.substr(app.storeCatalog.size() - 13), "/store-pc.ini");
        EXPECT_TRUE(app.textCache.empty());
    }
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(AppRecord, CollectionsAreThereBeforeTheSystemsLoad) {
    App app;
    const std::vector<library::System> expected = library::makeCollections();
    ASSERT_EQ(expected.size(), app.collections.size());
    // Collections have negative ids; collectionIndexOfId turns them into places in the list.
    for (int id = -1; id >= -5; --id) {
        const library::System& collection = app.collections[library::collectionIndexOfId(id)];
        EXPECT_TRUE(collection.isCollection);
        EXPECT_EQ(collection.name, expected[library::collectionIndexOfId(id)].name);
    }
    EXPECT_EQ(app.collections[library::kContinueCollection].name, "Continue");
}

}  // namespace
