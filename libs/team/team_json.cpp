#include "team/team_json.hpp"

#include "document/json_form.hpp"

namespace veradin {

namespace {

void writeIndexTable(JsonWriter& out,
                     const std::vector<std::vector<std::optional<std::size_t>>>& table) {
    writeArray(out, table, [&](const std::vector<std::optional<std::size_t>>& row) {
        writeArray(out, row,
                   [&](const std::optional<std::size_t>& index) { writeIndex(out, index); });
    });
}

} // namespace

void writeJson(JsonWriter& out, const TeamComparison& result) {
    const auto index = [&](std::size_t value) { writeIndex(out, value); };
    out.beginObject();
    out.key("analysts");
    writeArray(out, result.analysts, [&](const std::string& label) { out.string(label); });
    out.key("hypotheses");
    writeIndexTable(out, result.hypotheses);
    out.key("evidence");
    writeIndexTable(out, result.evidence);
    out.key("onlyIn");
    writeArray(out, result.onlyIn, [&](const OnlyIn& only) {
        out.beginObject();
        out.key("analyst");
        writeIndex(out, only.analyst);
        out.key("hypotheses");
        writeArray(out, only.hypotheses, index);
        out.key("evidence");
        writeArray(out, only.evidence, index);
        out.endObject();
    });
    out.key("cells");
    writeArray(out, result.cells, [&](const TeamCell& cell) {
        out.beginObject();
        out.key("evidence");
        writeIndex(out, cell.evidence);
        out.key("hypothesis");
        writeIndex(out, cell.hypothesis);
        out.key("ratings");
        writeArray(out, cell.ratings, [&](const AnalystRating& rating) {
            if (rating) {
                writeCellValue(out, *rating);
            } else {
                out.string("missing");
            }
        });
        out.key("disputed");
        out.boolean(cell.disputed);
        out.endObject();
    });
    out.key("leaders");
    writeArray(out, result.leaders,
               [&](const std::optional<std::size_t>& leader) { writeIndex(out, leader); });
    out.key("weights");
    writeArray(out, result.weights, [&](const std::vector<std::optional<double>>& weights) {
        writeArray(out, weights, [&](const std::optional<double>& weight) {
            if (weight) {
                out.number(*weight);
            } else {
                out.null();
            }
        });
    });
    out.key("team");
    out.beginObject();
    out.key("weights");
    writeArray(out, result.team.weights, [&](double weight) { out.number(weight); });
    out.key("order");
    writeArray(out, result.team.order, index);
    out.key("leader");
    writeIndex(out, result.team.leader);
    out.endObject();
    out.key("matter");
    writeArray(out, result.matter, [&](const MatterCell& cell) {
        out.beginObject();
        out.key("evidence");
        writeIndex(out, cell.evidence);
        out.key("hypothesis");
        writeIndex(out, cell.hypothesis);
        out.key("options");
        writeArray(out, cell.options, [&](const TeamOption& option) {
            out.beginObject();
            out.key("rating");
            writeCellValue(out, option.rating);
            out.key("leader");
            writeIndex(out, option.leader);
            out.key("marginDb");
            out.number(option.marginDb);
            out.endObject();
        });
        out.endObject();
    });
    out.key("agreement");
    out.beginObject();
    out.key("overall");
    out.number(result.agreementOverall);
    out.key("withYou");
    writeArray(out, result.agreementWithYou, [&](double share) { out.number(share); });
    out.endObject();
    out.endObject();
}

std::string toJsonText(const TeamComparison& result) {
    JsonWriter out;
    writeJson(out, result);
    return out.take();
}

} // namespace veradin
