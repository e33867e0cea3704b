#pragma once

// Which sources the lead rests on. Rows that go back to one source (the same link) are not
// independent: five reports copied from one origin count five times in the scores. This
// analysis takes out each source with all of its rows and rescores, and scores the matrix
// once more with every source counted once (each of a source's k rows at 1/k of its weight).

#include "score/score_input.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

// The lead below which a source counts as one the lead rests on, as for decisive rows.
inline constexpr double kDecisiveSourceDb = 3.0;

struct DecisiveSource {
    // The link as the source's first row gives it, without surrounding spaces; empty for a
    // row without a link, which is a source of its own.
    std::string source;
    // The source's rows (their places among the matrix's evidence rows), in document order.
    std::vector<std::size_t> evidence;
    // The leading hypothesis without all of those rows, and its lead over the runner-up in
    // decibans (0 with fewer than two hypotheses).
    std::optional<std::size_t> leader;
    double marginDb = 0.0;
    bool changesLeader = false;
    // At least two hypotheses and a lead under kDecisiveSourceDb.
    bool underThreeDb = false;
    bool operator==(const DecisiveSource&) const = default;
};

struct CountedOnce {
    std::optional<std::size_t> leader;
    double marginDb = 0.0;
    bool operator==(const CountedOnce&) const = default;
};

struct DecisiveSourcesResult {
    // The full matrix's leader; none without hypotheses.
    std::optional<std::size_t> leader;
    // How many rows share a source with another row, and how many such sources there are.
    std::size_t sharedRows = 0;
    std::size_t sharedSources = 0;
    CountedOnce countedOnce;
    // Every source of two or more rows, and every single-row source whose removal changes
    // the leader or leaves a lead under kDecisiveSourceDb: those that change the leader
    // first, then by margin, smallest first, then by first row.
    std::vector<DecisiveSource> sources;
    bool operator==(const DecisiveSourcesResult&) const = default;
};

// What two links are compared by: the link without surrounding white space, its scheme and
// host in lower case, and without one trailing slash. Empty for an empty link.
std::string sourceKey(std::string_view link);

// Rows marked as indicators count in nothing here either: they belong to no source. Fails
// only with buildScoreInput's error.
Result<DecisiveSourcesResult, DocumentError> computeDecisiveSources(const Matrix& matrix);

} // namespace veradin
