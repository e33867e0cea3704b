#include "score/decisive_sources.hpp"

#include "score/decisive_rows.hpp"
#include "score/score_engine.hpp"

#include <algorithm>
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
    ScoreInput& input = built.value();
    const std::size_t hypothesisCount = input.hypothesisCount;
    const std::vector<SourceRows> sources = groupBySource(matrix, input);

    DecisiveSourcesResult result;
    result.leader = leaderOf(weightOfEvidence(input));

    // Every row of a source with k rows at 1/k of its weight.
    for (const SourceRows& source : sources) {
        if (source.rows.size() >= 2) {
            ++result.sharedSources;
            result.sharedRows += source.rows.size();
            const double weight = 1.0 / static_cast<double>(source.rows.size());
            for (std::size_t row : source.rows) {
                input.rows[row].weight = weight;
            }
        }
    }
    const std::vector<double> once = weightOfEvidence(input);
    result.countedOnce = CountedOnce{leaderOf(once), leadMargin(once)};
    for (ScoreRow& row : input.rows) {
        row.weight = 1.0;
    }

    // A source of one row is that row left out, which "Which evidence is decisive?" does for
    // every row at once, with the same doubles as a rescoring. Past a ninth of the rows that is
    // faster than rescoring once for each of them.
    const std::size_t singleRows = static_cast<std::size_t>(std::count_if(
        sources.begin(), sources.end(), [](const SourceRows& s) { return s.rows.size() == 1; }));
    std::optional<DecisiveRowsResult> alone;
    if (singleRows * 9 > input.rows.size()) {
        alone = computeDecisiveRows(matrix, kDecisiveSourceDb).value();
    }
    // Without each source in turn: its rows weigh nothing, the others count in full.
    for (const SourceRows& source : sources) {
        DecisiveSource entry{.source = source.source};
        for (std::size_t row : source.rows) {
            entry.evidence.push_back(input.rows[row].evidence);
        }
        if (alone && source.rows.size() == 1) {
            const DecisiveRow& row = alone->all[source.rows.front()];
            entry.leader = row.leader;
            entry.marginDb = row.margin;
        } else {
            for (std::size_t row : source.rows) {
                input.rows[row].weight = 0.0;
            }
            const std::vector<double> sums = weightOfEvidence(input);
            for (std::size_t row : source.rows) {
                input.rows[row].weight = 1.0;
            }
            entry.leader = leaderOf(sums);
            entry.marginDb = leadMargin(sums);
        }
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
