#include "host_fixture.hpp"
#include "state/shared_state.hpp"
#include "state/state_registry.hpp"

#include <gtest/gtest.h>

namespace veradin {
namespace {

TEST(StateRegistry, FindsEachTypeAndRefusesASecondRegistration) {
    StateRegistry registry;
    EXPECT_EQ(registry.find<Unsaved>(), nullptr);
    auto first = std::make_shared<Unsaved>();
    ASSERT_TRUE(registry.add(first));
    EXPECT_FALSE(registry.add(std::make_shared<Unsaved>()));
    // Compares pointers, so this shows that the very same object is kept.
    EXPECT_EQ(registry.find<Unsaved>(), first); // the first stays
    EXPECT_EQ(registry.find<NativeTheme>(), nullptr);
}

TEST(StateRegistry, SharedStateStartsAsTheHostExpects) {
    StateRegistry registry;
    ASSERT_TRUE(registerSharedState(registry, std::string("/d/a.ach")).ok());
    EXPECT_EQ(registry.find<SettingsStore>()->overridePath, std::nullopt);
    EXPECT_EQ(registry.find<NativeTheme>()->get(), Theme::none);
    EXPECT_TRUE(registry.find<Unsaved>()->load());
    // Must be checked before take(), which is what makes the state ready.
    EXPECT_FALSE(registry.find<PendingOpen>()->isReady());
    EXPECT_EQ(registry.find<PendingOpen>()->take().path, "/d/a.ach");
}

TEST(StateRegistry, RegisteringSharedStateTwiceStopsStartUp) {
    StateRegistry registry;
    ASSERT_TRUE(registerSharedState(registry, std::nullopt).ok());
    EXPECT_EQ(registerSharedState(registry, std::nullopt).error().text,
              "the shared state SettingsStore is registered twice");

    // A single state registered beforehand is enough to fail, and the error names that one.
    StateRegistry partly;
    ASSERT_TRUE(partly.emplace<Unsaved>());
    EXPECT_EQ(registerSharedState(partly, std::nullopt).error().text,
              "the shared state Unsaved is registered twice");

    HeadlessShell shell({});
    ASSERT_TRUE(Host::create(shell, std::nullopt).ok());
}

TEST(SharedState, PendingOpenHandsEachPathOverExactlyOnce) {
    PendingOpen pending(std::string("/first.ach"));
    // True means that the path was kept for a later take(); false leaves it with the caller, as
    // below.
    EXPECT_TRUE(pending.offer("/second.ach")); // not ready: replaces
    auto taken = pending.take();
    EXPECT_TRUE(taken.becameReady);
    EXPECT_EQ(taken.path, "/second.ach");
    EXPECT_TRUE(pending.isReady());
    EXPECT_FALSE(pending.offer("/third.ach")); // ready: the caller sends it on
    auto again = pending.take();
    EXPECT_FALSE(again.becameReady);
    EXPECT_EQ(again.path, std::nullopt);
}

} // namespace
} // namespace veradin
