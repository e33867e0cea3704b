#include "commands/team.hpp"

#include "document/json_fields.hpp"
#include "team/team_json.hpp"

#include <vector>

namespace veradin {

// { "label": text, "matrix": Matrix }, read as strictly as the project record: both keys
// required, neither twice, others ignored.
template <> struct ArgDecoder<TeamCopy> {
    static constexpr bool required = true;
    static Result<TeamCopy, ArgReason> decode(const JsonValue& value) {
        TeamCopy copy;
        const JsonField fields[] = {
            {"label", decodeText(copy.label)},
            {"matrix",
             [&copy](const JsonValue& member) -> JsonFailure {
                 auto matrix = matrixFromJson(member);
                 if (!matrix) {
                     return std::move(matrix).takeError();
                 }
                 copy.matrix = std::move(matrix).value();
                 return std::nullopt;
             }},
        };
        if (auto failure = readJsonStruct(value, "TeamCopy", fields)) {
            return ArgReason{std::move(*failure)};
        }
        return copy;
    }
};

template <> struct ArgDecoder<std::vector<TeamCopy>> {
    static constexpr bool required = true;
    static Result<std::vector<TeamCopy>, ArgReason> decode(const JsonValue& value) {
        if (!value.isArray()) {
            return ArgReason{invalidJsonType(value, "a sequence")};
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
