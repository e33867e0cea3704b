#pragma once

// The comparison of several analysts' copies of one matrix: who rated each cell how, where
// they disagree, each analyst's scores, the team's scores (the mean of the analysts' weights
// of evidence), and which disagreements would change the team's conclusion. Analyst 0 is
// yours; analyst i + 1 is copies[i]. Hypotheses and rows are yours unless said otherwise.
// The scores come from the score engine, unchanged.

#include "document/model.hpp"
#include "document/result.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veradin {

struct TeamCopy {
    std::string label;
    Matrix matrix;
};

// One analyst's answer for a cell: none when their copy lacks the row or the hypothesis
// ("missing"), else their cell (not applicable included).
using AnalystRating = std::optional<CellValue>;

struct OnlyIn {
    std::size_t analyst = 0;
    // Their indices.
    std::vector<std::size_t> hypotheses;
    std::vector<std::size_t> evidence;
    bool operator==(const OnlyIn&) const = default;
};

struct TeamCell {
    std::size_t evidence = 0;
    std::size_t hypothesis = 0;
    std::vector<AnalystRating> ratings; // per analyst
    bool disputed = false;
    bool operator==(const TeamCell&) const = default;
};

struct TeamOption {
    CellValue rating;
    // The team's leader and its lead over the runner-up when every analyst who has the cell
    // rates it so; the lead is 0 with fewer than two hypotheses.
    std::optional<std::size_t> leader;
    double marginDb = 0.0;
    bool operator==(const TeamOption&) const = default;
};

struct MatterCell {
    std::size_t evidence = 0;
    std::size_t hypothesis = 0;
    // One per rating some analyst gave the cell, by level, not applicable last.
    std::vector<TeamOption> options;
    bool operator==(const MatterCell&) const = default;
};

struct TeamScores {
    // Per hypothesis: the mean of the absolute weights of the analysts who have it.
    std::vector<double> weights;
    // Highest first, by the engine's ordering rules; ties by your hypothesis order.
    std::vector<std::size_t> order;
    std::optional<std::size_t> leader;
    bool operator==(const TeamScores&) const = default;
};

struct TeamComparison {
    std::vector<std::string> analysts;
    // hypotheses[h][a]: the index in analyst a's matrix of your hypothesis h.
    std::vector<std::vector<std::optional<std::size_t>>> hypotheses;
    std::vector<std::vector<std::optional<std::size_t>>> evidence;
    // Only copies that have items matching none of yours.
    std::vector<OnlyIn> onlyIn;
    // Every cell of your matrix, row by row.
    std::vector<TeamCell> cells;
    // Per analyst: their leader as your hypothesis (none when it is not one of yours), and
    // their absolute weight of each of your hypotheses (none when they lack it).
    std::vector<std::optional<std::size_t>> leaders;
    std::vector<std::vector<std::optional<double>>> weights;
    TeamScores team;
    // The disputed cells whose outcome changes the team's leader or brings its lead under
    // kTeamLeadDb: those that change the leader first, then by the largest fall of the
    // leader's lead, then by row and hypothesis.
    std::vector<MatterCell> matter;
    // The share of your cells that are not disputed (NaN for a matrix without cells), and
    // per analyst the share of the cells you both have that you rated alike.
    double agreementOverall = 0.0;
    std::vector<double> agreementWithYou;
    bool operator==(const TeamComparison&) const = default;
};

// The lead under which a disagreement matters, as for decisive evidence.
inline constexpr double kTeamLeadDb = 3.0;

// Whether the ratings of one cell are disputed: two analysts two or more levels apart, or one
// not applicable and another rated. Missing ratings take no part.
bool isDisputed(std::span<const AnalystRating> ratings);

// Fails when a matrix breaks the value-count rule, with the engine's message after the
// analyst's label ("bob: matrix ...").
Result<TeamComparison, std::string> compareCopies(const TeamCopy& yours,
                                                  std::span<const TeamCopy> copies);

} // namespace veradin
