#include "team/comparison.hpp"

#include "score/score_engine.hpp"
#include "score/weights.hpp"
#include "team/alignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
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
};

Result<AnalystScores, std::string> scoreAnalyst(const TeamCopy& copy) {
    auto input = buildScoreInput(copy.matrix);
    if (!input) {
        return copy.label + ": " + input.error().display();
    }
    AnalystScores scores;
    scores.absolute = weightOfEvidence(input.value());
    const std::vector<std::size_t> order = orderByWeight(relativeScores(scores.absolute));
    if (!order.empty()) {
        scores.leader = order.front();
    }
    return scores;
}

// The copies lined up with yours, each analyst's engine scores, and what the team analysis
// needs to rescore one cell.
class Team {
  public:
    Team(std::vector<const TeamCopy*> analysts, std::vector<AnalystScores> scores)
        : analysts_(std::move(analysts)), scores_(std::move(scores)) {}

    std::size_t size() const { return analysts_.size(); }
    const Matrix& matrix(std::size_t a) const { return analysts_[a]->matrix; }
    double weight(std::size_t a, std::size_t theirHypothesis) const {
        return scores_[a].absolute[theirHypothesis];
    }
    const AnalystScores& scores(std::size_t a) const { return scores_[a]; }

    // Analyst a's weight of their hypothesis `column` had they rated their row `row` so,
    // from the engine: the column alone is rescored, which gives the column's sum exactly
    // as scoring the whole matrix does.
    double weightWith(std::size_t a, std::size_t column, std::size_t row, const CellValue& value) {
        Single& single = singleColumn(a, column);
        const std::size_t at = single.inputRow[row];
        if (at == kLeftOut) {
            // A row the engine does not count (an indicator): its rating changes nothing.
            return weightOfEvidence(single.input).front();
        }
        CellValue& cell = single.input.rows[at].values.front();
        const CellValue kept = cell;
        cell = value;
        const double weight = weightOfEvidence(single.input).front();
        cell = kept;
        return weight;
    }

  private:
    static constexpr std::size_t kLeftOut = static_cast<std::size_t>(-1);

    // The engine's input for one analyst's column alone, and where each of their rows is in
    // it (kLeftOut for a row the engine leaves out).
    struct Single {
        ScoreInput input;
        std::vector<std::size_t> inputRow;
    };

    Single& singleColumn(std::size_t a, std::size_t column) {
        const auto key = std::make_pair(a, column);
        auto found = singles_.find(key);
        if (found != singles_.end()) {
            return found->second;
        }
        // The column as a matrix of its own, every row kept whole but for its other values.
        const Matrix& full = matrix(a);
        Matrix alone;
        alone.name = full.name;
        alone.hypotheses.push_back(full.hypotheses[column]);
        alone.evidence.reserve(full.evidence.size());
        for (const Evidence& row : full.evidence) {
            Evidence copy = row;
            copy.values = {row.values[column]};
            alone.evidence.push_back(std::move(copy));
        }
        Single single;
        // One value per row by construction, so this cannot fail.
        if (auto input = buildScoreInput(alone)) {
            single.input = std::move(input).value();
        }
        single.inputRow.assign(full.evidence.size(), kLeftOut);
        for (std::size_t at = 0; at < single.input.rows.size(); ++at) {
            single.inputRow[single.input.rows[at].evidence] = at;
        }
        return singles_.emplace(key, std::move(single)).first->second;
    }

    std::vector<const TeamCopy*> analysts_;
    std::vector<AnalystScores> scores_;
    std::map<std::pair<std::size_t, std::size_t>, Single> singles_;
};

// The team's weight of hypothesis h: the analysts' weights summed in analyst order over those
// who have it, divided by their number. `weightOf(a)` gives analyst a's weight.
template <typename WeightOf>
double teamMean(const TeamComparison& result, std::size_t h, WeightOf weightOf) {
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t a = 0; a < result.hypotheses[h].size(); ++a) {
        if (result.hypotheses[h][a]) {
            sum = sum + weightOf(a);
            ++count;
        }
    }
    return sum / static_cast<double>(count);
}

struct Outcome {
    std::optional<std::size_t> leader;
    double margin = 0.0;
    // The former leader's weight less the best of the others' (negative once overtaken).
    double formerLead = 0.0;
};

Outcome outcomeOf(const std::vector<double>& weights, std::optional<std::size_t> former) {
    Outcome outcome;
    const std::vector<std::size_t> order = orderByWeight(weights);
    if (order.empty()) {
        return outcome;
    }
    outcome.leader = order.front();
    if (order.size() < 2) {
        return outcome;
    }
    outcome.margin = weights[order[0]] - weights[order[1]];
    const std::size_t best = order[0] == *former ? order[1] : order[0];
    outcome.formerLead = weights[*former] - weights[best];
    return outcome;
}

class MatterAnalysis {
  public:
    MatterAnalysis(Team& team, TeamComparison& result) : team_(team), result_(result) {
        const TeamScores& scores = result_.team;
        leader_ = scores.leader;
        if (scores.order.size() >= 2) {
            baseMargin_ = scores.weights[scores.order[0]] - scores.weights[scores.order[1]];
        }
        double scale = 0.0;
        std::size_t rows = 0;
        for (std::size_t a = 0; a < team_.size(); ++a) {
            for (double w : team_.scores(a).absolute) {
                scale = std::max(scale, std::fabs(w));
            }
            rows = std::max(rows, team_.matrix(a).evidence.size());
        }
        // Far above the rounding of any sum of this many cells (the engine's or the
        // estimate's): an estimate this close to a boundary is settled by the engine.
        tolerance_ = 16.0 * static_cast<double>(rows + team_.size() + 16) *
                     std::numeric_limits<double>::epsilon() * (scale + 64.0);
        contributions_ = CellContributions::make();
    }

    void run() {
        if (result_.team.order.size() < 2) {
            return;
        }
        struct Ranked {
            MatterCell cell;
            bool changesLeader = false;
            double fall = 0.0;
        };
        std::vector<Ranked> found;
        for (const TeamCell& cell : result_.cells) {
            if (!cell.disputed) {
                continue;
            }
            const std::vector<CellValue> options = optionsOf(cell);
            const bool candidate =
                std::any_of(options.begin(), options.end(),
                            [&](const CellValue& option) { return mayMatter(cell, option); });
            if (!candidate) {
                continue;
            }
            Ranked ranked{MatterCell{cell.evidence, cell.hypothesis, {}}, false,
                          -std::numeric_limits<double>::infinity()};
            bool matters = false;
            for (const CellValue& option : options) {
                const Outcome outcome = exactOutcome(cell, option);
                ranked.cell.options.push_back(TeamOption{option, outcome.leader, outcome.margin});
                const bool changes = outcome.leader != leader_;
                ranked.changesLeader = ranked.changesLeader || changes;
                matters = matters || changes ||
                          (baseMargin_ >= kTeamLeadDb && outcome.margin < kTeamLeadDb);
                ranked.fall = std::max(ranked.fall, baseMargin_ - outcome.formerLead);
            }
            if (matters) {
                found.push_back(std::move(ranked));
            }
        }
        std::stable_sort(found.begin(), found.end(), [](const Ranked& x, const Ranked& y) {
            if (x.changesLeader != y.changesLeader) {
                return x.changesLeader;
            }
            return x.fall > y.fall;
        });
        for (Ranked& ranked : found) {
            result_.matter.push_back(std::move(ranked.cell));
        }
    }

  private:
    // The distinct ratings the analysts gave the cell, by level, not applicable last.
    static std::vector<CellValue> optionsOf(const TeamCell& cell) {
        std::vector<CellValue> options;
        for (const AnalystRating& rating : cell.ratings) {
            if (rating && std::find(options.begin(), options.end(), *rating) == options.end()) {
                options.push_back(*rating);
            }
        }
        std::sort(options.begin(), options.end(),
                  [](const CellValue& x, const CellValue& y) { return level(x) < level(y); });
        return options;
    }

    double contribution(std::size_t a, std::size_t row, const CellValue& value) const {
        const Evidence& evidence = team_.matrix(a).evidence[row];
        if (!value || evidence.indicator) {
            return 0.0;
        }
        return contributions_.decibans[ratingIndex(*value)] *
               rowFactor(evidence.credibility, evidence.relevance);
    }

    // A quick estimate of the option's team weights from each analyst's change of one cell,
    // to pass over options that are clearly far from changing anything. Whatever is within
    // the tolerance of a boundary, or beyond it, is decided by exactOutcome.
    bool mayMatter(const TeamCell& cell, const CellValue& option) const {
        const std::size_t h = cell.hypothesis;
        double changed = result_.team.weights[h];
        double delta = 0.0;
        std::size_t count = 0;
        for (std::size_t a = 0; a < cell.ratings.size(); ++a) {
            count += result_.hypotheses[h][a] ? 1 : 0;
            const AnalystRating& rating = cell.ratings[a];
            if (rating && *rating != option) {
                const std::size_t row = *result_.evidence[cell.evidence][a];
                delta += contribution(a, row, option) - contribution(a, row, *rating);
            }
        }
        changed += delta / static_cast<double>(count);

        // The best two of the other hypotheses keep their weights.
        const std::vector<std::size_t>& order = result_.team.order;
        std::optional<std::size_t> best;
        std::optional<std::size_t> second;
        for (std::size_t j : order) {
            if (j == h) {
                continue;
            }
            if (!best) {
                best = j;
            } else {
                second = j;
                break;
            }
        }
        const double bestWeight = result_.team.weights[*best];
        if (std::fabs(changed - bestWeight) <= tolerance_) {
            return true;
        }
        const bool hLeads = changed > bestWeight;
        const std::size_t leader = hLeads ? h : *best;
        if (leader != *leader_) {
            return true;
        }
        if (baseMargin_ < kTeamLeadDb) {
            return false;
        }
        double margin = 0.0;
        if (hLeads) {
            margin = changed - bestWeight;
        } else {
            margin =
                bestWeight - (second ? std::max(changed, result_.team.weights[*second]) : changed);
        }
        return margin < kTeamLeadDb + tolerance_;
    }

    Outcome exactOutcome(const TeamCell& cell, const CellValue& option) {
        const std::size_t h = cell.hypothesis;
        std::vector<double> weights = result_.team.weights;
        weights[h] = teamMean(result_, h, [&](std::size_t a) {
            const std::size_t column = *result_.hypotheses[h][a];
            const AnalystRating& rating = cell.ratings[a];
            if (rating && *rating != option) {
                return team_.weightWith(a, column, *result_.evidence[cell.evidence][a], option);
            }
            return team_.weight(a, column);
        });
        return outcomeOf(weights, leader_);
    }

    Team& team_;
    TeamComparison& result_;
    std::optional<std::size_t> leader_;
    double baseMargin_ = 0.0;
    double tolerance_ = 0.0;
    CellContributions contributions_;
};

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
    for (std::size_t h = 0; h < hypothesisCount; ++h) {
        result.team.weights.push_back(
            teamMean(result, h, [&](std::size_t a) { return *result.weights[a][h]; }));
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

    Team team(std::move(analysts), std::move(scores));
    MatterAnalysis(team, result).run();
    return result;
}

} // namespace veradin
