// team: several analysts' copies of one document side by side, through compare_copies's own
// body: how far they agree, who leads for each, the team's ranking, and the disagreements
// that would change the team's conclusion.

#include "commands/team.hpp"
#include "document_input.hpp"
#include "verbs.hpp"

#include "document/json_writer.hpp"
#include "team/team_json.hpp"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

namespace veradin::cli {

namespace {

constexpr std::string_view kNoMatrix = "This project has no matrix.";

// The analyst's name: the file name without its extension.
std::string labelOf(const std::string& path) {
    if (path == kStandardStream) {
        return "standard input";
    }
    return std::filesystem::path(path).stem().string();
}

// The copy's matrix that is yours: the one of the same name or, failing that, the one in the
// same place.
Status<std::size_t> matchingMatrix(const OpenedDocument& copy, const Matrix& yours,
                                   std::size_t index) {
    const std::vector<Matrix>& matrices = copy.project.matrices;
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        if (matrices[i].name == yours.name) {
            return i;
        }
    }
    if (index < matrices.size()) {
        return index;
    }
    return Failure{fmt::format("{}: no matrix is named \"{}\" or numbered {} (it has {})",
                               copy.path, printable(yours.name), index + 1, matrices.size())};
}

std::string percent(double share) {
    return std::isfinite(share) ? fmt::format("{:.0f}%", share * 100) : "-";
}

std::string_view ratingText(const CellValue& value) {
    // In the order of Rating.
    static constexpr std::string_view kLabels[] = {"very unexpected", "unexpected", "no bearing",
                                                   "expected", "very expected"};
    return value ? kLabels[static_cast<std::size_t>(*value)] : "not applicable";
}

std::string hypothesisName(const Matrix& matrix, std::size_t h) {
    return printable(matrix.hypotheses.at(h).name);
}

std::string evidenceLabel(const Matrix& matrix, std::size_t row) {
    return fmt::format("E{}", printable(matrix.evidence.at(row).number));
}

bool nothingInCommon(const TeamComparison& result, std::size_t a) {
    for (const auto& row : result.hypotheses) {
        if (row[a]) {
            return false;
        }
    }
    for (const auto& row : result.evidence) {
        if (row[a]) {
            return false;
        }
    }
    return true;
}

std::string teamBlock(const Matrix& matrix, const std::vector<TeamCopy>& copies,
                      const TeamComparison& result) {
    const std::vector<std::string>& names = result.analysts;
    const std::size_t n = names.size();
    std::string out = "  Analysts: " + printable(names[0]) + " (yours)";
    for (std::size_t a = 1; a < n; ++a) {
        out += ", " + printable(names[a]);
    }
    out += '\n';
    for (std::size_t a = 1; a < n; ++a) {
        if (nothingInCommon(result, a)) {
            out += fmt::format("  {} has nothing in common with {}: no hypothesis and no "
                               "evidence row matches.\n",
                               printable(names[a]), printable(names[0]));
        }
    }

    out += fmt::format("  Agreement: {} of the cells are not disputed",
                       percent(result.agreementOverall));
    for (std::size_t a = 1; a < n; ++a) {
        out += fmt::format("{} {} {}", a == 1 ? "; rated as yours:" : ",", printable(names[a]),
                           percent(result.agreementWithYou[a]));
    }
    out += ".\n  Leaders:";
    for (std::size_t a = 0; a < n; ++a) {
        const auto leader = result.leaders[a];
        out += fmt::format("{} {} {}", a == 0 ? "" : ";", printable(names[a]),
                           leader ? hypothesisName(matrix, *leader) : "none of yours");
    }
    out += ".\n";

    if (!result.team.order.empty()) {
        std::vector<TextTable::Column> columns{{"Rank", TextTable::Align::right},
                                               {"Team (dB)", TextTable::Align::right}};
        for (const std::string& name : names) {
            columns.push_back({printable(name), TextTable::Align::right});
        }
        columns.push_back({"Hypothesis", TextTable::Align::left});
        TextTable ranking(std::move(columns));
        for (std::size_t rank = 0; rank < result.team.order.size(); ++rank) {
            const std::size_t h = result.team.order[rank];
            std::vector<std::string> cells{std::to_string(rank + 1),
                                           formatDecibans(result.team.weights.at(h))};
            for (std::size_t a = 0; a < n; ++a) {
                const auto weight = result.weights[a][h];
                cells.push_back(weight ? formatDecibans(*weight) : "-");
            }
            cells.push_back(hypothesisName(matrix, h));
            ranking.add(std::move(cells));
        }
        out += '\n' + ranking.render(2);
    }

    out += '\n';
    if (result.matter.empty()) {
        out += fmt::format("  No disagreement changes the team's leader or brings its lead "
                           "under {:g} dB.\n",
                           kTeamLeadDb);
    } else {
        out += "  Disagreements that matter:\n";
    }
    for (const MatterCell& cell : result.matter) {
        const TeamCell& ratings =
            result.cells.at(cell.evidence * matrix.hypotheses.size() + cell.hypothesis);
        std::string who;
        for (std::size_t a = 0; a < n; ++a) {
            const AnalystRating& rating = ratings.ratings[a];
            who += fmt::format("{}{} {}", a == 0 ? "" : ", ", printable(names[a]),
                               rating ? ratingText(*rating) : "missing");
        }
        out += fmt::format("    {} under {}: {}\n", evidenceLabel(matrix, cell.evidence),
                           hypothesisName(matrix, cell.hypothesis), who);
        for (const TeamOption& option : cell.options) {
            out += fmt::format("      if {}: {} leads by {} dB{}\n", ratingText(option.rating),
                               option.leader ? hypothesisName(matrix, *option.leader) : "",
                               formatDecibans(option.marginDb),
                               option.leader != result.team.leader ? " (changes the leader)" : "");
        }
    }

    for (const OnlyIn& only : result.onlyIn) {
        const Matrix& theirs = copies.at(only.analyst - 1).matrix;
        std::string items;
        for (std::size_t h : only.hypotheses) {
            items += fmt::format("{}{}", items.empty() ? "" : ", ",
                                 printable(theirs.hypotheses.at(h).name));
        }
        for (std::size_t e : only.evidence) {
            items += fmt::format("{}{} {}", items.empty() ? "" : ", ", evidenceLabel(theirs, e),
                                 printable(theirs.evidence.at(e).name));
        }
        out += fmt::format("{}  Only in {}: {}.\n", &only == &result.onlyIn.front() ? "\n" : "",
                           printable(names[only.analyst]), items);
    }
    return out;
}

} // namespace

VerbOutcome runTeam(const Invocation& invocation, const Style& style) {
    const std::vector<std::string>& files = invocation.operands;
    std::vector<OpenedDocument> documents;
    std::string unreadable;
    for (const std::string& file : files) {
        auto document = openDocument(file);
        if (!document) {
            // Every copy that cannot be read is named, not just the first.
            unreadable += fmt::format("{}{}: {}", unreadable.empty() ? "" : "\n", file,
                                      document.error().text);
            continue;
        }
        documents.push_back(std::move(document).value());
    }
    if (!unreadable.empty()) {
        return VerbError{std::move(unreadable)};
    }

    const OpenedDocument& yours = documents.front();
    auto chosen = selectMatrices(yours, invocation.value("matrix"));
    if (!chosen) {
        return VerbError{std::move(chosen).takeError().text};
    }
    const bool json = invocation.has("json");
    if (!json && yours.project.matrices.empty()) {
        return fmt::format("{}\n", kNoMatrix);
    }
    JsonWriter out;
    out.beginArray();
    std::string text;
    for (std::size_t i : chosen.value()) {
        const Matrix& matrix = yours.project.matrices[i];
        const TeamCopy mine{labelOf(yours.path), matrix};
        std::vector<TeamCopy> copies;
        for (std::size_t d = 1; d < documents.size(); ++d) {
            auto index = matchingMatrix(documents[d], matrix, i);
            if (!index) {
                return VerbError{std::move(index).takeError().text};
            }
            copies.push_back(
                TeamCopy{labelOf(documents[d].path), documents[d].project.matrices[index.value()]});
        }
        auto compared = compareTeamCopies(mine, copies);
        if (!compared) {
            return VerbError{std::move(compared).takeError().text};
        }
        if (json) {
            out.beginObject();
            out.key("matrix");
            out.string(matrix.name);
            out.key("team");
            writeJson(out, compared.value());
            out.endObject();
        } else {
            text += fmt::format(
                "{}{}\n", text.empty() ? "" : "\n",
                style.heading(fmt::format("Matrix {}: {}", i + 1, printable(matrix.name))));
            text += teamBlock(matrix, copies, compared.value());
        }
    }
    out.endArray();
    return json ? out.take() + '\n' : text;
}

} // namespace veradin::cli
