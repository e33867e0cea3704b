#include "team/alignment.hpp"

#include <functional>
#include <string>
#include <unordered_map>

namespace veradin {

namespace {

// One side's items as the matching sees them: the identity, left empty where the item has
// none or shares it with another item of its matrix (an identity that names two items
// identifies neither), and whether the item is still unmatched.
struct Side {
    std::vector<std::string_view> ids;
    std::vector<bool> open;
};

template <typename Item> Side sideOf(const std::vector<Item>& items) {
    Side side;
    std::unordered_map<std::string_view, std::size_t> count;
    for (const Item& item : items) {
        if (!item.id.empty()) {
            ++count[item.id];
        }
    }
    for (const Item& item : items) {
        const bool unique = !item.id.empty() && count[item.id] == 1;
        side.ids.push_back(unique ? std::string_view(item.id) : std::string_view());
    }
    side.open.assign(items.size(), true);
    return side;
}

void matchByIdentity(Side& yours, Side& theirs, Alignment& alignment) {
    std::unordered_map<std::string_view, std::size_t> byId;
    for (std::size_t t = 0; t < theirs.ids.size(); ++t) {
        if (!theirs.ids[t].empty()) {
            byId.emplace(theirs.ids[t], t);
        }
    }
    for (std::size_t y = 0; y < yours.ids.size(); ++y) {
        if (yours.ids[y].empty()) {
            continue;
        }
        if (const auto found = byId.find(yours.ids[y]); found != byId.end()) {
            alignment.theirs[y] = found->second;
            yours.open[y] = false;
            theirs.open[found->second] = false;
        }
    }
}

using Key = std::function<std::string(std::size_t)>;

// Among the items still open, pairs with equal keys where at least one of the two has no
// identity (two identified items are different items whatever their names). A pair is taken
// only when each is the other's one candidate.
void matchByKey(Side& yours, Side& theirs, const Key& yourKey, const Key& theirKey,
                Alignment& alignment) {
    struct Group {
        std::vector<std::size_t> yours;
        std::vector<std::size_t> theirs;
        std::size_t yoursWithoutId = 0;
        std::size_t theirsWithoutId = 0;
        std::optional<std::size_t> theirOnlyWithoutId;
    };
    std::unordered_map<std::string, Group> groups;
    for (std::size_t y = 0; y < yours.ids.size(); ++y) {
        if (yours.open[y]) {
            Group& group = groups[yourKey(y)];
            group.yours.push_back(y);
            group.yoursWithoutId += yours.ids[y].empty() ? 1 : 0;
        }
    }
    for (std::size_t t = 0; t < theirs.ids.size(); ++t) {
        if (!theirs.open[t]) {
            continue;
        }
        const auto found = groups.find(theirKey(t));
        if (found == groups.end()) {
            continue;
        }
        Group& group = found->second;
        group.theirs.push_back(t);
        if (theirs.ids[t].empty()) {
            ++group.theirsWithoutId;
            group.theirOnlyWithoutId = t;
        }
    }
    for (auto& [key, group] : groups) {
        for (std::size_t y : group.yours) {
            const bool yourId = !yours.ids[y].empty();
            // Your item's candidates: their items without an identity if yours has one,
            // else all of theirs in the group.
            std::optional<std::size_t> candidate;
            if (yourId ? group.theirsWithoutId == 1 : group.theirs.size() == 1) {
                candidate = yourId ? group.theirOnlyWithoutId : group.theirs.front();
            }
            if (!candidate) {
                continue;
            }
            const bool theirId = !theirs.ids[*candidate].empty();
            const std::size_t theirCandidates = theirId ? group.yoursWithoutId : group.yours.size();
            if (theirCandidates == 1) {
                alignment.theirs[y] = *candidate;
                yours.open[y] = false;
                theirs.open[*candidate] = false;
            }
        }
    }
}

Alignment finish(Alignment alignment, const Side& theirs) {
    for (std::size_t t = 0; t < theirs.open.size(); ++t) {
        if (theirs.open[t]) {
            alignment.unmatched.push_back(t);
        }
    }
    return alignment;
}

} // namespace

Alignment alignHypotheses(const Matrix& yours, const Matrix& theirs) {
    Side mine = sideOf(yours.hypotheses);
    Side other = sideOf(theirs.hypotheses);
    Alignment alignment{std::vector<std::optional<std::size_t>>(yours.hypotheses.size()), {}};
    matchByIdentity(mine, other, alignment);
    matchByKey(
        mine, other, [&](std::size_t y) { return yours.hypotheses[y].name; },
        [&](std::size_t t) { return theirs.hypotheses[t].name; }, alignment);
    return finish(std::move(alignment), other);
}

Alignment alignEvidence(const Matrix& yours, const Matrix& theirs) {
    Side mine = sideOf(yours.evidence);
    Side other = sideOf(theirs.evidence);
    Alignment alignment{std::vector<std::optional<std::size_t>>(yours.evidence.size()), {}};
    matchByIdentity(mine, other, alignment);
    // The number's length first, so that no number and name run into another pair's.
    const auto numbered = [](const Evidence& row) {
        return std::to_string(row.number.size()) + ':' + row.number + row.name;
    };
    matchByKey(
        mine, other, [&](std::size_t y) { return numbered(yours.evidence[y]); },
        [&](std::size_t t) { return numbered(theirs.evidence[t]); }, alignment);
    matchByKey(
        mine, other, [&](std::size_t y) { return yours.evidence[y].name; },
        [&](std::size_t t) { return theirs.evidence[t].name; }, alignment);
    return finish(std::move(alignment), other);
}

} // namespace veradin
