#include "team/comparison.hpp"

#include "score/score_engine.hpp"
#include "score/weight_tally.hpp"
#include "score/weights.hpp"
#include "team/alignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace veradin {

namespace {

// A rating's level for the dispute rule and the order of options; not applicable after all.
int level(const CellValue& value) {
    return value ? static_cast<int>(*value) : static_cast<int>(ratingCount);
}

struct AnalystScores {
    std::vector<double> absolute;
    std::optional<std::size_t> leader;
    std::vector<WeightTally> tallies;
    // Per row of their matrix: whether the engine counts it (indicator rows it does not),
    // and the row's grade sum.
    std::vector<bool> counted;
    std::vector<std::size_t> gradeSums;
};

Result<AnalystScores, std::string> scoreAnalyst(const TeamCopy& copy) {
    auto built = buildScoreInput(copy.matrix);
    if (!built) {
        return copy.label + ": " + built.error().display();
    }
    const ScoreInput& input = built.value();
    AnalystScores scores;
    scores.tallies = weightTallies(input);
    scores.absolute = decibansOf(scores.tallies);
    const std::vector<std::size_t> order = orderByWeight(relativeScores(scores.tallies));
    if (!order.empty()) {
        scores.leader = order.front();
    }
    scores.counted.assign(copy.matrix.evidence.size(), false);
    for (const ScoreRow& row : input.rows) {
        scores.counted[row.evidence] = true;
    }
    for (const Evidence& row : copy.matrix.evidence) {
        scores.gradeSums.push_back(gradeSum(row.credibility, row.relevance));
    }
    return scores;
}

struct Outcome {
    std::optional<std::size_t> leader;
    double margin = 0.0;
    // The former leader's weight less the best of the others' (negative once overtaken).
    double formerLead = 0.0;
};

// Who leads the team's weights with the weight of hypothesis h taken as `changed`, and by
// how much, by the engine's ordering rules (the higher weight, on equal weights the lower
// index). Only h moves, so the others keep their places in `order`, the team's ranking.
Outcome outcomeOf(const TeamScores& team, std::size_t h, double changed) {
    const std::vector<double>& weights = team.weights;
    const std::size_t former = team.order.front();
    const auto weight = [&](std::size_t j) { return j == h ? changed : weights[j]; };
    const auto before = [&](std::size_t x, std::size_t y) {
        return weight(x) > weight(y) || (weight(x) == weight(y) && x < y);
    };
    // The best of the others in their order, skipping `skip` (and h).
    const auto bestOther = [&](std::size_t skip) -> std::optional<std::size_t> {
        for (std::size_t j : team.order) {
            if (j != h && j != skip) {
                return j;
            }
        }
        return std::nullopt;
    };
    const std::size_t first = *bestOther(h);
    const auto second = bestOther(first);
    Outcome outcome;
    if (before(h, first)) {
        outcome.leader = h;
        outcome.margin = changed - weights[first];
    } else {
        outcome.leader = first;
        const std::size_t runnerUp = !second || before(h, *second) ? h : *second;
        outcome.margin = weights[first] - weight(runnerUp);
    }
    // The former leader against the best of the rest, h included.
    std::size_t rival = h;
    if (former == h) {
        rival = first;
    } else if (const auto other = bestOther(former); other && before(*other, h)) {
        rival = *other;
    }
    outcome.formerLead = weight(former) - weight(rival);
    return outcome;
}

// The disputed cells whose outcome changes the team's leader or brings its lead under
// kTeamLeadDb. Each rating some analyst gave the cell is tried for every analyst who has
// it: their column's tally loses their own cell and gains that rating, exactly as the
// engine would count the changed matrix, and the team's weight follows.
void findWhatMatters(const std::vector<AnalystScores>& scores,
                     const std::vector<WeightTally>& teamTallies,
                     const std::vector<std::size_t>& teamCounts, TeamComparison& result) {
    const TeamScores& team = result.team;
    if (team.order.size() < 2) {
        return;
    }
    const std::size_t leader = *team.leader;
    const double baseMargin = team.weights[team.order[0]] - team.weights[team.order[1]];
    struct Ranked {
        MatterCell cell;
        bool changesLeader = false;
        double fall = 0.0;
    };
    std::vector<Ranked> found;
    std::vector<CellValue> options;
    for (const TeamCell& cell : result.cells) {
        if (!cell.disputed) {
            continue;
        }
        options.clear();
        for (const AnalystRating& rating : cell.ratings) {
            if (rating && std::find(options.begin(), options.end(), *rating) == options.end()) {
                options.push_back(*rating);
            }
        }
        std::sort(options.begin(), options.end(),
                  [](const CellValue& x, const CellValue& y) { return level(x) < level(y); });
        const std::size_t h = cell.hypothesis;
        Ranked ranked{MatterCell{cell.evidence, h, {}}, false,
                      -std::numeric_limits<double>::infinity()};
        bool matters = false;
        for (const CellValue& option : options) {
            WeightTally tally = teamTallies[h];
            for (std::size_t a = 0; a < cell.ratings.size(); ++a) {
                const AnalystRating& rating = cell.ratings[a];
                const std::size_t row = result.evidence[cell.evidence][a].value_or(0);
                if (!rating || *rating == option || !scores[a].counted[row]) {
                    continue;
                }
                const std::size_t sum = scores[a].gradeSums[row];
                if (*rating) {
                    tally.remove(**rating, sum);
                }
                if (option) {
                    tally.add(*option, sum);
                }
            }
            const double changed = tally.decibans() / static_cast<double>(teamCounts[h]);
            const Outcome outcome = outcomeOf(team, h, changed);
            ranked.cell.options.push_back(TeamOption{option, outcome.leader, outcome.margin});
            const bool changes = outcome.leader != leader;
            ranked.changesLeader = ranked.changesLeader || changes;
            matters =
                matters || changes || (baseMargin >= kTeamLeadDb && outcome.margin < kTeamLeadDb);
            ranked.fall = std::max(ranked.fall, baseMargin - outcome.formerLead);
        }
        if (matters) {
            found.push_back(std::move(ranked));
        }
    }
    // Found in row and hypothesis order, which breaks the remaining ties.
    std::stable_sort(found.begin(), found.end(), [](const Ranked& x, const Ranked& y) {
        if (x.changesLeader != y.changesLeader) {
            return x.changesLeader;
        }
        return x.fall > y.fall;
    });
    for (Ranked& ranked : found) {
        result.matter.push_back(std::move(ranked.cell));
    }
}

} // namespace

bool isDisputed(std::span<const AnalystRating> ratings) {
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    bool notApplicable = false;
    bool rated = false;
    for (const AnalystRating& rating : ratings) {
        if (!rating) {
            continue;
        }
        if (!*rating) {
            notApplicable = true;
            continue;
        }
        rated = true;
        lowest = std::min(lowest, level(*rating));
        highest = std::max(highest, level(*rating));
    }
    return (notApplicable && rated) || (rated && highest - lowest >= 2);
}

Result<TeamComparison, std::string> compareCopies(const TeamCopy& yours,
                                                  std::span<const TeamCopy> copies) {
    std::vector<const TeamCopy*> analysts{&yours};
    for (const TeamCopy& copy : copies) {
        analysts.push_back(&copy);
    }
    std::vector<AnalystScores> scores;
    for (const TeamCopy* analyst : analysts) {
        auto scored = scoreAnalyst(*analyst);
        if (!scored) {
            return std::move(scored).takeError();
        }
        scores.push_back(std::move(scored).value());
    }

    const Matrix& mine = yours.matrix;
    const std::size_t n = analysts.size();
    const std::size_t hypothesisCount = mine.hypotheses.size();
    const std::size_t rowCount = mine.evidence.size();
    TeamComparison result;
    result.hypotheses.assign(hypothesisCount, std::vector<std::optional<std::size_t>>(n));
    result.evidence.assign(rowCount, std::vector<std::optional<std::size_t>>(n));
    for (std::size_t a = 0; a < n; ++a) {
        result.analysts.push_back(analysts[a]->label);
        if (a == 0) {
            for (std::size_t h = 0; h < hypothesisCount; ++h) {
                result.hypotheses[h][0] = h;
            }
            for (std::size_t e = 0; e < rowCount; ++e) {
                result.evidence[e][0] = e;
            }
            continue;
        }
        const Alignment columns = alignHypotheses(mine, analysts[a]->matrix);
        const Alignment rows = alignEvidence(mine, analysts[a]->matrix);
        for (std::size_t h = 0; h < hypothesisCount; ++h) {
            result.hypotheses[h][a] = columns.theirs[h];
        }
        for (std::size_t e = 0; e < rowCount; ++e) {
            result.evidence[e][a] = rows.theirs[e];
        }
        if (!columns.unmatched.empty() || !rows.unmatched.empty()) {
            result.onlyIn.push_back(OnlyIn{a, columns.unmatched, rows.unmatched});
        }
    }

    // Each analyst's scores of your hypotheses.
    for (std::size_t a = 0; a < n; ++a) {
        std::vector<std::optional<double>> weights(hypothesisCount);
        std::optional<std::size_t> leader;
        for (std::size_t h = 0; h < hypothesisCount; ++h) {
            if (const auto column = result.hypotheses[h][a]) {
                weights[h] = scores[a].absolute[*column];
                if (scores[a].leader == column) {
                    leader = h;
                }
            }
        }
        result.weights.push_back(std::move(weights));
        result.leaders.push_back(leader);
    }
    // The team's tally of each of your hypotheses: every analyst's cells of it counted
    // together, so that equal sums are equal doubles as in the engine, and its mean.
    std::vector<WeightTally> teamTallies(hypothesisCount);
    std::vector<std::size_t> teamCounts(hypothesisCount, 0);
    for (std::size_t a = 0; a < n; ++a) {
        const Matrix& theirs = analysts[a]->matrix;
        std::vector<std::optional<std::size_t>> yoursOf(theirs.hypotheses.size());
        for (std::size_t h = 0; h < hypothesisCount; ++h) {
            if (const auto column = result.hypotheses[h][a]) {
                yoursOf[*column] = h;
                ++teamCounts[h];
            }
        }
        for (std::size_t row = 0; row < theirs.evidence.size(); ++row) {
            if (!scores[a].counted[row]) {
                continue;
            }
            const std::vector<CellValue>& values = theirs.evidence[row].values;
            for (std::size_t column = 0; column < values.size(); ++column) {
                if (yoursOf[column] && values[column]) {
                    teamTallies[*yoursOf[column]].add(*values[column], scores[a].gradeSums[row]);
                }
            }
        }
    }
    for (std::size_t h = 0; h < hypothesisCount; ++h) {
        result.team.weights.push_back(teamTallies[h].decibans() /
                                      static_cast<double>(teamCounts[h]));
    }
    result.team.order = orderByWeight(result.team.weights);
    if (!result.team.order.empty()) {
        result.team.leader = result.team.order.front();
    }

    // The cells, and how far the analysts agree.
    std::size_t agreed = 0;
    std::vector<std::size_t> shared(n, 0);
    std::vector<std::size_t> alike(n, 0);
    result.cells.reserve(rowCount * hypothesisCount);
    for (std::size_t e = 0; e < rowCount; ++e) {
        for (std::size_t h = 0; h < hypothesisCount; ++h) {
            TeamCell cell{e, h, std::vector<AnalystRating>(n), false};
            const CellValue& own = mine.evidence[e].values.at(h);
            for (std::size_t a = 0; a < n; ++a) {
                const auto row = result.evidence[e][a];
                const auto column = result.hypotheses[h][a];
                if (!row || !column) {
                    continue;
                }
                const CellValue& theirs = analysts[a]->matrix.evidence[*row].values[*column];
                cell.ratings[a] = theirs;
                ++shared[a];
                alike[a] += theirs == own ? 1 : 0;
            }
            cell.disputed = isDisputed(cell.ratings);
            agreed += cell.disputed ? 0 : 1;
            result.cells.push_back(std::move(cell));
        }
    }
    result.agreementOverall =
        static_cast<double>(agreed) / static_cast<double>(rowCount * hypothesisCount);
    for (std::size_t a = 0; a < n; ++a) {
        result.agreementWithYou.push_back(
            a == 0 ? 1.0 : static_cast<double>(alike[a]) / static_cast<double>(shared[a]));
    }

    findWhatMatters(scores, teamTallies, teamCounts, result);
    return result;
}

} // namespace veradin
