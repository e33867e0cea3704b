// Lining up two copies: by identity whatever happened to order and names, by name where a
// side has no identity, and never by a guess.

#include "team/alignment.hpp"
#include "team_fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using namespace veradin;
using namespace veradin::team_test;
using Index = std::optional<std::size_t>;

TEST(Alignment, FollowsIdentitiesThroughReorderingRenamingAndRemoval) {
    const Matrix yours = matrix(
        {hypothesis("Attack", "h-a"), hypothesis("Bluff", "h-b"), hypothesis("Exercise", "h-c")},
        {row("1", "Troops", {E, E, E}, "r-1"), row("2", "Leave", {E, E, E}, "r-2"),
         row("3", "Denial", {E, E, E}, "r-3")});
    // Theirs: hypotheses reordered and one renamed; row 2 removed, row 3 renamed and moved
    // first, a row of their own added that carries yours's old name of row 2.
    const Matrix theirs = matrix(
        {hypothesis("Exercise", "h-c"), hypothesis("Feint", "h-a"), hypothesis("Bluff", "h-b")},
        {row("3", "Public denial", {E, E, E}, "r-3"), row("1", "Troops", {E, E, E}, "r-1"),
         row("2", "Leave", {E, E, E}, "r-new")});

    const Alignment columns = alignHypotheses(yours, theirs);
    EXPECT_EQ(columns.theirs, (std::vector<Index>{1, 2, 0}));
    EXPECT_TRUE(columns.unmatched.empty());

    // Both rows named "Leave" carry different identities: they are different rows.
    const Alignment rows = alignEvidence(yours, theirs);
    EXPECT_EQ(rows.theirs, (std::vector<Index>{1, std::nullopt, 0}));
    EXPECT_EQ(rows.unmatched, (std::vector<std::size_t>{2}));
}

TEST(Alignment, FallsBackToExactNamesWhereEitherSideHasNoIdentity) {
    struct Case {
        const char* what;
        Matrix yours;
        Matrix theirs;
        std::vector<Index> expected;
        std::vector<std::size_t> unmatched;
    };
    const std::vector<Case> cases = {
        {"number and name, in another order",
         matrix({}, {row("1", "A", {}), row("2", "B", {})}),
         matrix({}, {row("2", "B", {}), row("1", "A", {})}),
         {1, 0},
         {}},
        {"renumbered: the name alone",
         matrix({}, {row("1", "A", {}), row("2", "B", {})}),
         matrix({}, {row("7", "B", {}), row("8", "A", {})}),
         {1, 0},
         {}},
        {"two of theirs with the name: only the exact number decides",
         matrix({}, {row("1", "A", {})}),
         matrix({}, {row("5", "A", {}), row("1", "A", {})}),
         {1},
         {0}},
        {"two of theirs with the name and neither number: no guess",
         matrix({}, {row("1", "A", {})}),
         matrix({}, {row("5", "A", {}), row("6", "A", {})}),
         {std::nullopt},
         {0, 1}},
        {"names differ in letter case or space: no match",
         matrix({}, {row("1", "A", {}), row("2", "B", {})}),
         matrix({}, {row("1", "a", {}), row("2", "B ", {})}),
         {std::nullopt, std::nullopt},
         {0, 1}},
        {"an identity on one side only still matches by name",
         matrix({}, {row("1", "A", {}, "mine")}),
         matrix({}, {row("1", "A", {})}),
         {0},
         {}},
        {"an identity shared by two of theirs identifies neither",
         matrix({}, {row("1", "A", {}, "x"), row("2", "B", {}, "y")}),
         matrix({},
                {row("1", "Other", {}, "x"), row("2", "Another", {}, "x"), row("3", "B", {}, "y")}),
         {std::nullopt, 2},
         {0, 1}},
    };
    for (const Case& c : cases) {
        const Alignment rows = alignEvidence(c.yours, c.theirs);
        EXPECT_EQ(rows.theirs, c.expected) << c.what;
        EXPECT_EQ(rows.unmatched, c.unmatched) << c.what;
    }

    const Alignment columns =
        alignHypotheses(matrix({hypothesis("A"), hypothesis("B"), hypothesis("B")}, {}),
                        matrix({hypothesis("B"), hypothesis("A"), hypothesis("C")}, {}));
    EXPECT_EQ(columns.theirs, (std::vector<Index>{1, std::nullopt, std::nullopt}));
    EXPECT_EQ(columns.unmatched, (std::vector<std::size_t>{0, 2}));
}

} // namespace
