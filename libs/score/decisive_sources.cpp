#include "score/decisive_sources.hpp"

#include "score/decisive_rows.hpp"
#include "score/score_engine.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>

namespace veradin {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

void lowerAscii(std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') {
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
        }
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

struct SourceRows {
    std::string source;
    // Positions in the score input (indicators are not there), in document order.
    std::vector<std::size_t> rows;
};

// The sources in the order of their first rows; every row without a link is one of its own.
std::vector<SourceRows> groupBySource(const Matrix& matrix, const ScoreInput& input) {
    std::vector<SourceRows> sources;
    std::unordered_map<std::string, std::size_t> byKey;
    for (std::size_t row = 0; row < input.rows.size(); ++row) {
        const std::string_view link = matrix.evidence[input.rows[row].evidence].link;
        std::string key = sourceKey(link);
        if (!key.empty()) {
            const auto [found, added] = byKey.try_emplace(std::move(key), sources.size());
            if (!added) {
                sources[found->second].rows.push_back(row);
                continue;
            }
        }
        sources.push_back(SourceRows{std::string(trimmed(link)), {row}});
    }
    return sources;
}

// Each source counted once: every row of a source with k rows at 1/k of its weight. The
// counts are scaled by D / k, D the least common multiple of the sizes, so that the sums stay
// exact and sources equal once counted tie. D stays small unless the shared sources come in
// very many sizes; should it outgrow the counts, the rows of each size are summed apart and
// their sums divided by the size, smallest size first.
CountedOnce countedOnce(const ScoreInput& input, const std::vector<SourceRows>& sources) {
    const std::size_t hypothesisCount = input.hypothesisCount;
    std::vector<std::int64_t> share(input.rows.size(), 1);
    // A cell adds at most 8 units, times D / k <= D.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 8 /
                               static_cast<std::int64_t>(std::max<std::size_t>(1, share.size()));
    std::int64_t common = 1;
    bool exact = true;
    for (const SourceRows& source : sources) {
        const auto size = static_cast<std::int64_t>(source.rows.size());
        for (std::size_t row : source.rows) {
            share[row] = size;
        }
        const std::int64_t factor = size / std::gcd(common, size);
        exact = exact && common <= limit / factor;
        if (exact) {
            common *= factor;
        }
    }
    if (exact) {
        std::vector<WeightTally> tallies(hypothesisCount);
        for (std::size_t row = 0; row < input.rows.size(); ++row) {
            addRow(input.rows[row], tallies, common / share[row]);
        }
        return CountedOnce{leaderOf(decibansOf(tallies)),
                           leadMargin(tallies) / static_cast<double>(common)};
    }
    std::map<std::int64_t, std::vector<WeightTally>> bySize;
    for (std::size_t row = 0; row < input.rows.size(); ++row) {
        addRow(input.rows[row], bySize.try_emplace(share[row], hypothesisCount).first->second);
    }
    std::vector<double> sums(hypothesisCount, 0.0);
    for (const auto& [size, tallies] : bySize) {
        for (std::size_t h = 0; h < hypothesisCount; ++h) {
            sums[h] = tallies[h].decibans() / static_cast<double>(size) + sums[h];
        }
    }
    return CountedOnce{leaderOf(sums), leadMargin(sums)};
}

} // namespace

std::string sourceKey(std::string_view link) {
    std::string key(trimmed(link));
    // A scheme is a letter, then letters, digits, '+', '-' or '.', then ':'.
    std::size_t colon = 0;
    if (!key.empty() && isAlpha(key[0])) {
        colon = 1;
        while (colon < key.size() && isSchemeChar(key[colon])) {
            ++colon;
        }
    }
    if (colon > 0 && colon < key.size() && key[colon] == ':') {
        lowerAscii(key, 0, colon);
        if (key.compare(colon + 1, 2, "//") == 0) {
            // The authority runs to the path, query or fragment; its host follows any user
            // name, which keeps its case.
            const std::size_t start = colon + 3;
            const std::size_t end = std::min(key.find_first_of("/?#", start), key.size());
            const std::size_t at = std::string_view(key).substr(start, end - start).rfind('@');
            lowerAscii(key, at == std::string_view::npos ? start : start + at + 1, end);
        }
    }
    if (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    return key;
}

Result<DecisiveSourcesResult, DocumentError> computeDecisiveSources(const Matrix& matrix) {
    auto built = buildScoreInput(matrix);
    if (!built) {
        return std::move(built).takeError();
    }
    const ScoreInput& input = built.value();
    const std::size_t hypothesisCount = input.hypothesisCount;
    const std::vector<SourceRows> sources = groupBySource(matrix, input);

    DecisiveSourcesResult result;
    const std::vector<WeightTally> full = weightTallies(input);
    result.leader = leaderOf(decibansOf(full));
    for (const SourceRows& source : sources) {
        if (source.rows.size() >= 2) {
            ++result.sharedSources;
            result.sharedRows += source.rows.size();
        }
    }
    result.countedOnce = countedOnce(input, sources);

    // Without each source in turn: the full tallies less its rows, exactly the tallies of
    // the others.
    std::vector<WeightTally> without;
    for (const SourceRows& source : sources) {
        DecisiveSource entry{.source = source.source};
        without = full;
        for (std::size_t row : source.rows) {
            entry.evidence.push_back(input.rows[row].evidence);
            addRow(input.rows[row], without, -1);
        }
        entry.leader = leaderOf(decibansOf(without));
        entry.marginDb = leadMargin(without);
        entry.changesLeader = entry.leader != result.leader;
        entry.underThreeDb = hypothesisCount >= 2 && kDecisiveSourceDb > entry.marginDb;
        if (source.rows.size() >= 2 || entry.changesLeader || entry.underThreeDb) {
            result.sources.push_back(std::move(entry));
        }
    }
    // The entries are in the order of their first rows, which a stable sort keeps for equals.
    std::stable_sort(result.sources.begin(), result.sources.end(),
                     [](const DecisiveSource& a, const DecisiveSource& b) {
                         if (a.changesLeader != b.changesLeader) {
                             return a.changesLeader;
                         }
                         return a.marginDb < b.marginDb;
                     });
    return result;
}

} // namespace veradin
