// The Store on a data folder mounted read-only: the catalog it downloads can't be saved, and it
// keeps the cause for the Store screen instead of looking as if there were no catalog to get.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "store/store.h"
#include "tests/support/linux/read_only_folder.h"
#include "tests/support/store_sources.h"
#include "tests/support/waits.h"

namespace {

class StoreReadOnlyTest : public storetest::StoreSourcesTest {};

TEST_F(StoreReadOnlyTest, ACatalogThatCantBeSavedKeepsItsCause) {
    const std::string catalog =
        "[emu]\nname=Emu\nkind=github\nsource=owner/emu\n"
        "dest=sdmc:/emulators/emu/emu\n";
    sources_->onSite("/store-pc.ini", {200, catalog});
    store::Store store;
    {
        qxtest::ReadOnlyFolder readOnly(data());
        if (readOnly.refused()) GTEST_SKIP() << readOnly.why();
        ASSERT_TRUE(readOnly.mounted()) << readOnly.why();
        store.refresh(sources_->site() + "/store-pc.ini");
        ASSERT_TRUE(qxtest::takeWhenRaised(store.finished));
    }
    EXPECT_FALSE(store.catalogChanged.load());
    EXPECT_EQ(store.catalogWriteError.load(), EROFS);
    EXPECT_FALSE(store.load());

    // Writable again: the next refresh saves it and the cause is gone.
    store.refresh(sources_->site() + "/store-pc.ini");
    ASSERT_TRUE(qxtest::takeWhenRaised(store.finished));
    EXPECT_TRUE(store.catalogChanged.load());
    EXPECT_EQ(store.catalogWriteError.load(), 0);
    EXPECT_TRUE(store.load());
}

}  // namespace
