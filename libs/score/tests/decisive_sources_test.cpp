#include "score/decisive_rows.hpp"
#include "score/decisive_sources.hpp"
#include "score/score_engine.hpp"
#include "score/weights.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace veradin {
namespace {

using namespace veradin::testing;
using ::testing::ElementsAre;
using ::testing::Optional;

constexpr std::optional<std::size_t> none = std::nullopt;

DecisiveSourcesResult analyse(const Matrix& matrix) {
    auto result = computeDecisiveSources(matrix);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return std::move(result).value();
}

Matrix withLinks(Matrix matrix, const std::vector<std::string>& links) {
    for (std::size_t row = 0; row < links.size(); ++row) {
        matrix.evidence.at(row).link = links[row];
    }
    return matrix;
}

// The plain way: a matrix without the rows, scored by computeScores; the leader is the first
// of the order and the margin how far the second is behind.
struct Plain {
    std::optional<std::size_t> leader;
    double margin = 0.0;
};

Plain scoredAsAWhole(const Matrix& matrix) {
    const ScoreResult scores = computeScores(matrix).value();
    Plain plain;
    if (!scores.order.empty()) {
        plain.leader = scores.order.front();
    }
    if (scores.order.size() >= 2) {
        plain.margin = 0.0 - scores.relative[scores.order[1]];
    }
    return plain;
}

Plain scoredWithout(const Matrix& matrix, const std::vector<std::size_t>& removed) {
    Matrix reduced = matrix;
    reduced.evidence.clear();
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        if (std::find(removed.begin(), removed.end(), row) == removed.end()) {
            reduced.evidence.push_back(matrix.evidence[row]);
        }
    }
    return scoredAsAWhole(reduced);
}

// Counted once, by repetition: with D the least common multiple of the sources' sizes, each
// row of a source with k rows written D / k times, scored, and the margin divided by D.
Plain countedOnceByRepeating(const Matrix& matrix, const std::vector<std::size_t>& share) {
    std::size_t common = 1;
    for (std::size_t k : share) {
        common = std::lcm(common, k);
    }
    Matrix repeated = matrix;
    repeated.evidence.clear();
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        for (std::size_t copy = 0; copy < common / share[row]; ++copy) {
            repeated.evidence.push_back(matrix.evidence[row]);
        }
    }
    Plain plain = scoredAsAWhole(repeated);
    plain.margin /= static_cast<double>(common);
    return plain;
}

// Counted once, summed cell by cell: each row's decibans times its row factor, times 1/k for
// a row of a source with k rows.
std::vector<double> countedOnceSums(const Matrix& matrix, const std::vector<std::size_t>& share) {
    std::vector<double> sums(matrix.hypotheses.size(), 0.0);
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        const Evidence& evidence = matrix.evidence[row];
        const double factor = rowFactor(evidence.credibility, evidence.relevance);
        for (std::size_t h = 0; h < sums.size(); ++h) {
            if (const CellValue& cell = evidence.values[h]) {
                const double decibans = std::log10(likelihood(*cell)) * 10.0;
                sums[h] = (decibans * factor) * (1.0 / static_cast<double>(share[row])) + sums[h];
            }
        }
    }
    return sums;
}

TEST(SourceKey, ComparesLinksAsTheSameSourceOrNot) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://Example.ORG/report", "https://example.org/report", true},
        {"HTTPS://example.org/report", "https://example.org/report", true},
        {"https://example.org/report/", "https://example.org/report", true},
        {"https://example.org/", "https://example.org", true},
        {"  https://example.org/report\t\n", "https://example.org/report", true},
        {"https://Example.org:8080/x?q=A#Top", "https://example.org:8080/x?q=A#Top", true},
        {"https://EXAMPLE.org?q=A", "https://example.org?q=A", true},
        {"MAILTO:Desk@Example.org", "mailto:Desk@Example.org", true},
        {"Interview notes, box 3/", "Interview notes, box 3", true},
        // The path, query and user name keep their case; only one slash goes.
        {"https://example.org/Report", "https://example.org/report", false},
        {"https://example.org?q=A", "https://example.org?q=a", false},
        {"https://Desk@example.org/", "https://desk@example.org", false},
        {"mailto:Desk@Example.org", "mailto:desk@example.org", false},
        {"https://example.org/report//", "https://example.org/report", false},
        {"Interview notes, box 3", "interview notes, box 3", false},
        {"https://example.org/a b", "https://example.org/a  b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sourceKey(c.a) == sourceKey(c.b), c.same) << c.a << " | " << c.b;
    }
    EXPECT_EQ(sourceKey(" HTTP://User@WWW.Example.org:80/Path/ "),
              "http://User@www.example.org:80/Path");
    EXPECT_EQ(sourceKey(""), "");
    EXPECT_EQ(sourceKey(" \t "), "");
    EXPECT_EQ(sourceKey("/"), "/");
}

TEST(DecisiveSources, WorkedExampleWithThreeRowsFromOneSource) {
    // E1, E3 and E4 from one report (written three ways), E2 and E5 without a link.
    const Matrix matrix =
        withLinks(workedExample(), {" https://Wire.example/report ", "",
                                    "https://wire.example/report/", "HTTPS://WIRE.EXAMPLE/report"});
    const DecisiveSourcesResult result = analyse(matrix);
    EXPECT_THAT(result.leader, Optional(1u));
    EXPECT_EQ(result.sharedRows, 3u);
    EXPECT_EQ(result.sharedSources, 1u);
    EXPECT_THAT(result.countedOnce.leader, Optional(1u));
    EXPECT_NEAR(result.countedOnce.marginDb, 4.058, 5e-4);
    ASSERT_EQ(result.sources.size(), 2u);
    // Without the report Attack leads; without E5 Bluff still leads, by less than 3 dB. E2
    // alone leaves the lead at 5.4 dB and is not listed.
    const DecisiveSource& report = result.sources[0];
    EXPECT_EQ(report.source, "https://Wire.example/report");
    EXPECT_THAT(report.evidence, ElementsAre(0u, 2u, 3u));
    EXPECT_THAT(report.leader, Optional(0u));
    EXPECT_NEAR(report.marginDb, 1.753, 5e-4);
    EXPECT_TRUE(report.changesLeader);
    EXPECT_TRUE(report.underThreeDb);
    const DecisiveSource& reservists = result.sources[1];
    EXPECT_EQ(reservists.source, "");
    EXPECT_THAT(reservists.evidence, ElementsAre(4u));
    EXPECT_THAT(reservists.leader, Optional(1u));
    EXPECT_NEAR(reservists.marginDb, 2.053, 5e-4);
    EXPECT_FALSE(reservists.changesLeader);
    EXPECT_TRUE(reservists.underThreeDb);
}

// Checks the analysis of `matrix` against rescoring it without each of `sources` (every row
// in exactly one), written down independently of the analysis.
void expectAgreesWithRescoring(const Matrix& matrix,
                               const std::vector<std::vector<std::size_t>>& sources) {
    const DecisiveSourcesResult result = analyse(matrix);
    const Plain full = scoredWithout(matrix, {});
    EXPECT_EQ(result.leader, full.leader);

    std::vector<std::size_t> share(matrix.evidence.size(), 1);
    std::size_t sharedRows = 0;
    std::size_t sharedSources = 0;
    std::vector<DecisiveSource> expected;
    for (const auto& group : sources) {
        if (group.size() >= 2) {
            ++sharedSources;
            sharedRows += group.size();
            for (std::size_t row : group) {
                share[row] = group.size();
            }
        }
        const Plain without = scoredWithout(matrix, group);
        const bool changes = without.leader != full.leader;
        const bool under = matrix.hypotheses.size() >= 2 && without.margin < 3.0;
        if (group.size() >= 2 || changes || under) {
            // The first row's link as written, without the spaces around it.
            std::string link = matrix.evidence[group.front()].link;
            link.erase(0, link.find_first_not_of(' '));
            link.erase(link.find_last_not_of(' ') + 1);
            expected.push_back(
                DecisiveSource{link, group, without.leader, without.margin, changes, under});
        }
    }
    EXPECT_EQ(result.sharedRows, sharedRows);
    EXPECT_EQ(result.sharedSources, sharedSources);
    const Plain once = countedOnceByRepeating(matrix, share);
    EXPECT_EQ(result.countedOnce.leader, once.leader);
    EXPECT_EQ(bitsOf(result.countedOnce.marginDb), bitsOf(once.margin));
    EXPECT_NEAR(result.countedOnce.marginDb, leadMargin(countedOnceSums(matrix, share)), 1e-9);

    // Leader changes first, then the smaller margin, then the earlier first row.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        if (a.changesLeader != b.changesLeader) {
            return a.changesLeader;
        }
        if (a.marginDb != b.marginDb) {
            return a.marginDb < b.marginDb;
        }
        return a.evidence.front() < b.evidence.front();
    });
    ASSERT_EQ(result.sources.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const DecisiveSource& got = result.sources[i];
        EXPECT_EQ(got.evidence, expected[i].evidence);
        EXPECT_EQ(got.source, expected[i].source);
        EXPECT_EQ(got.leader, expected[i].leader);
        EXPECT_EQ(bitsOf(got.marginDb), bitsOf(expected[i].marginDb));
        EXPECT_EQ(got.changesLeader, expected[i].changesLeader);
        EXPECT_EQ(got.underThreeDb, expected[i].underThreeDb);
    }
}

TEST(DecisiveSources, AgreeWithRescoringWithoutEachSource) {
    const std::vector<std::string> pool = {"",
                                           "",
                                           "https://a.example/1",
                                           "HTTPS://A.example/1/",
                                           "https://b.example/x",
                                           "notes, box 4",
                                           " notes, box 4 ",
                                           "https://c.example/only"};
    // Pool entries 3 and 6 are entries 2 and 5 written another way.
    const std::map<std::size_t, std::size_t> canonical = {{3, 2}, {6, 5}};
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::size_t rows = 3 + seed % 9;
        Matrix matrix = randomMatrix(rows, 1 + seed % 5, seed);
        std::mt19937 random(seed);
        std::map<std::size_t, std::vector<std::size_t>> byLink;
        std::vector<std::vector<std::size_t>> sources;
        for (std::size_t row = 0; row < rows; ++row) {
            std::size_t pick = random() % pool.size();
            matrix.evidence[row].link = pool[pick];
            if (pick < 2) {
                sources.push_back({row});
                continue;
            }
            byLink[canonical.contains(pick) ? canonical.at(pick) : pick].push_back(row);
        }
        for (auto& [link, group] : byLink) {
            sources.push_back(group);
        }
        expectAgreesWithRescoring(matrix, sources);
    }

    // Mostly shared sources and a few rows of their own, which are then rescored one by one
    // instead of taken from the decisive rows.
    for (std::uint32_t seed = 50; seed < 55; ++seed) {
        SCOPED_TRACE(seed);
        Matrix matrix = randomMatrix(60, 3, seed);
        std::vector<std::vector<std::size_t>> sources;
        for (std::size_t row = 0; row < 56; row += 2) {
            matrix.evidence[row].link = "https://pairs.example/" + std::to_string(row);
            matrix.evidence[row + 1].link = "https://PAIRS.example/" + std::to_string(row) + "/";
            sources.push_back({row, row + 1});
        }
        for (std::size_t row = 56; row < 60; ++row) {
            sources.push_back({row});
        }
        expectAgreesWithRescoring(matrix, sources);
    }
}

TEST(DecisiveSources, FindASourceThatNoSingleRowIs) {
    // H1 leads on two copies of one report; without either copy it still leads, without the
    // report H2 does. Counted once, the report weighs as one row, and H1 leads by less.
    const Matrix matrix = withLinks(matrixOf(2, {row("Copy one", {E, U}), row("Copy two", {E, U}),
                                                 row("Other", {U, NB}), row("Plain", {NB, NB})}),
                                    {"https://wire.example/story", "https://wire.example/story/"});
    const DecisiveRowsResult rows = computeDecisiveRows(matrix, 0.0).value();
    EXPECT_TRUE(rows.rows.empty());

    const DecisiveSourcesResult result = analyse(matrix);
    EXPECT_THAT(result.leader, Optional(0u));
    EXPECT_THAT(result.countedOnce.leader, Optional(0u));
    EXPECT_LT(result.countedOnce.marginDb, 2.0);
    ASSERT_FALSE(result.sources.empty());
    EXPECT_THAT(result.sources[0].evidence, ElementsAre(0u, 1u));
    EXPECT_THAT(result.sources[0].leader, Optional(1u));
    EXPECT_TRUE(result.sources[0].changesLeader);
    EXPECT_NEAR(result.sources[0].marginDb, 3.0103, 5e-4);
}

TEST(DecisiveSources, TiesGoToTheLowerIndex) {
    // Without the shared source the two columns hold the same ratings: a tie, which H1, the
    // lower index, leads.
    const Matrix matrix = withLinks(
        matrixOf(2, {row("A", {U, VE}), row("B", {U, VE}), row("C", {E, E}), row("D", {NB, NB})}),
        {"s", "s"});
    const DecisiveSourcesResult result = analyse(matrix);
    EXPECT_THAT(result.leader, Optional(1u));
    ASSERT_EQ(result.sources.size(), 1u);
    EXPECT_THAT(result.sources[0].leader, Optional(0u));
    EXPECT_EQ(bitsOf(result.sources[0].marginDb), bitsOf(0.0));
    EXPECT_TRUE(result.sources[0].changesLeader);
    EXPECT_TRUE(result.sources[0].underThreeDb);
    EXPECT_THAT(result.countedOnce.leader, Optional(1u));

    // Every column alike: nothing leads by anything, with or without any source.
    const Matrix level =
        withLinks(matrixOf(3, {row("A", {E, E, E}), row("B", {U, U, U})}), {"same", "same"});
    const DecisiveSourcesResult flat = analyse(level);
    EXPECT_THAT(flat.leader, Optional(0u));
    EXPECT_EQ(flat.countedOnce, (CountedOnce{0u, 0.0}));
    ASSERT_EQ(flat.sources.size(), 1u);
    EXPECT_FALSE(flat.sources[0].changesLeader);
    EXPECT_TRUE(flat.sources[0].underThreeDb);
}

TEST(DecisiveSources, CountedOnceIsExact) {
    // Five copies of one report against H1, counted once, weigh as much as the one row
    // against H2: a tie, which H1 leads.
    std::vector<Evidence> rows(5, row("Copy", {U, NA}));
    rows.push_back(row("Other", {NA, U}));
    const Matrix matrix =
        withLinks(matrixOf(2, std::move(rows)), {"wire", "wire", "wire", "wire", "wire"});
    const DecisiveSourcesResult result = analyse(matrix);
    EXPECT_THAT(result.leader, Optional(1u));
    EXPECT_EQ(result.countedOnce, (CountedOnce{0u, 0.0}));
    EXPECT_EQ(bitsOf(result.countedOnce.marginDb), bitsOf(0.0));

    // Shared sources of 39 sizes, whose least common multiple the counts cannot hold: the
    // rows of each size are summed apart, and the result is still the counted-once score.
    Matrix many = randomMatrix(819, 3, 5);
    std::vector<std::size_t> share;
    for (std::size_t size = 2, next = 0; size <= 40; ++size) {
        for (std::size_t copy = 0; copy < size; ++copy, ++next) {
            many.evidence[next].link = "source " + std::to_string(size);
            share.push_back(size);
        }
    }
    const DecisiveSourcesResult spread = analyse(many);
    EXPECT_EQ(spread.sharedSources, 39u);
    const std::vector<double> once = countedOnceSums(many, share);
    EXPECT_EQ(spread.countedOnce.leader, leaderOf(once));
    EXPECT_NEAR(spread.countedOnce.marginDb, leadMargin(once), 1e-9);
}

TEST(DecisiveSources, WithoutLinksEveryRowIsItsOwnSource) {
    // Then the sources listed are the decisive rows at 3 dB, leader changes first, and
    // counted once is the plain score.
    for (std::uint32_t seed = 100; seed < 110; ++seed) {
        SCOPED_TRACE(seed);
        const Matrix matrix = randomMatrix(12, 4, seed);
        const DecisiveSourcesResult result = analyse(matrix);
        const DecisiveRowsResult rows = computeDecisiveRows(matrix, kDecisiveSourceDb).value();
        const Plain full = scoredAsAWhole(matrix);
        EXPECT_EQ(result.sharedRows, 0u);
        EXPECT_EQ(result.sharedSources, 0u);
        EXPECT_EQ(result.countedOnce.leader, full.leader);
        EXPECT_EQ(bitsOf(result.countedOnce.marginDb), bitsOf(full.margin));
        std::vector<DecisiveRow> expected = rows.rows;
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return a.flips != b.flips ? a.flips : a.margin < b.margin;
        });
        ASSERT_EQ(result.sources.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(result.sources[i].source, "");
            EXPECT_THAT(result.sources[i].evidence, ElementsAre(expected[i].row));
            EXPECT_EQ(result.sources[i].leader, expected[i].leader);
            EXPECT_EQ(bitsOf(result.sources[i].marginDb), bitsOf(expected[i].margin));
            EXPECT_EQ(result.sources[i].changesLeader, expected[i].flips);
        }
    }
}

TEST(DecisiveSources, IndicatorsBelongToNoSource) {
    // Rows not seen yet count in nothing, also when they carry a source's link: the analysis
    // is that of the matrix without them, its rows named by their places in the document.
    Matrix matrix = withLinks(workedExample(), {"s", "", "s", "s", ""});
    Matrix watched = matrix;
    Evidence indicator = row("Not seen yet", Grade::high, Grade::high, {VU, VE, VE});
    indicator.link = "s";
    indicator.indicator = true;
    watched.evidence.insert(watched.evidence.begin() + 1, indicator);
    watched.evidence.push_back(indicator);

    DecisiveSourcesResult expected = analyse(matrix);
    for (DecisiveSource& source : expected.sources) {
        for (std::size_t& evidence : source.evidence) {
            evidence += evidence >= 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(analyse(watched), expected);
    EXPECT_THAT(expected.sources.front().evidence, ElementsAre(0u, 3u, 4u));
}

TEST(DecisiveSources, FewHypothesesAndMalformedMatrices) {
    // One hypothesis: nothing changes the lead or brings it under 3 dB, but shared sources
    // are still listed. None: no leader anywhere.
    const Matrix one =
        withLinks(matrixOf(1, {row("A", {VU}), row("B", {E}), row("C", {U})}), {"s", "", "s"});
    const DecisiveSourcesResult lone = analyse(one);
    EXPECT_THAT(lone.leader, Optional(0u));
    ASSERT_EQ(lone.sources.size(), 1u);
    EXPECT_EQ(lone.sources[0], (DecisiveSource{"s", {0, 2}, 0u, 0.0, false, false}));

    const Matrix empty = withLinks(matrixOf(0, {row("A", {}), row("B", {})}), {"s", "s"});
    const DecisiveSourcesResult nothing = analyse(empty);
    EXPECT_EQ(nothing.leader, none);
    EXPECT_EQ(nothing.countedOnce, (CountedOnce{none, 0.0}));
    ASSERT_EQ(nothing.sources.size(), 1u);
    EXPECT_EQ(nothing.sources[0], (DecisiveSource{"s", {0, 1}, none, 0.0, false, false}));
    EXPECT_EQ(analyse(matrixOf(2, {})), (DecisiveSourcesResult{0u, 0, 0, {0u, 0.0}, {}}));

    Matrix broken = workedExample();
    broken.evidence[2].values.pop_back();
    broken.evidence[3].values.clear();
    auto failed = computeDecisiveSources(broken);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().display(), computeScores(broken).error().display());
    EXPECT_EQ(failed.error().display(),
              "matrix \"Border build-up\", evidence \"Leader publicly denies intent\": expected 3 "
              "value(s), found 2");
}

} // namespace
} // namespace veradin
