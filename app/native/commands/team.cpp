#include "commands/team.hpp"

#include "team/team_json.hpp"

#include <fmt/format.h>

#include <vector>

namespace veradin {

// { "label": text, "matrix": Matrix }, read as strictly as the project record: both keys
// required, neither twice, others ignored.
template <> struct ArgDecoder<TeamCopy> {
    static constexpr bool required = true;
    static Result<TeamCopy, ArgReason> decode(const JsonValue& value) {
        if (!value.isObject()) {
            return ArgReason{invalidTypeReason(value, "struct TeamCopy")};
        }
        TeamCopy copy;
        bool seenLabel = false;
        bool seenMatrix = false;
        for (const auto& [key, member] : value.asObject()) {
            if (key != "label" && key != "matrix") {
                continue;
            }
            bool& seen = key == "label" ? seenLabel : seenMatrix;
            if (seen) {
                return ArgReason{fmt::format("duplicate field `{}`", key)};
            }
            seen = true;
            if (key == "label") {
                if (!member.isString()) {
                    return ArgReason{invalidTypeReason(member, "a string")};
                }
                copy.label = member.asString();
                continue;
            }
            auto matrix = matrixFromJson(member);
            if (!matrix) {
                return ArgReason{std::move(matrix).takeError()};
            }
            copy.matrix = std::move(matrix).value();
        }
        if (!seenLabel || !seenMatrix) {
            return ArgReason{fmt::format("missing field `{}`", seenLabel ? "matrix" : "label")};
        }
        return copy;
    }
};

template <> struct ArgDecoder<std::vector<TeamCopy>> {
    static constexpr bool required = true;
    static Result<std::vector<TeamCopy>, ArgReason> decode(const JsonValue& value) {
        if (!value.isArray()) {
            return ArgReason{invalidTypeReason(value, "a sequence")};
        }
        std::vector<TeamCopy> copies;
        copies.reserve(value.asArray().size());
        for (const JsonValue& item : value.asArray()) {
            auto copy = ArgDecoder<TeamCopy>::decode(item);
            if (!copy) {
                return std::move(copy).takeError();
            }
            copies.push_back(std::move(copy).value());
        }
        return copies;
    }
};

Status<TeamComparison> compareTeamCopies(const TeamCopy& yours, std::span<const TeamCopy> copies) {
    auto compared = compareCopies(yours, copies);
    if (!compared) {
        return Failure{std::move(compared).takeError()};
    }
    return std::move(compared).value();
}

void writeResult(JsonWriter& out, const TeamComparison& result) {
    writeJson(out, result);
}

void addTeamCommands(CommandTable& table) {
    // On a worker: twenty large copies take a noticeable moment to decode and compare, and
    // the window keeps answering meanwhile. The body touches no shared state.
    table.add(defineCommand(
        "compare_copies", CommandThread::worker,
        args(arg<TeamCopy>("yours"), arg<std::vector<TeamCopy>>("copies")),
        [](CommandContext&, const TeamCopy& yours, const std::vector<TeamCopy>& copies) {
            return compareTeamCopies(yours, copies);
        }));
}

} // namespace veradin
