#include "score/score_json.hpp"

#include "document/json_form.hpp"

namespace veradin {

namespace {

template <typename T> std::string jsonTextOf(const T& result) {
    JsonWriter out;
    writeJson(out, result);
    return out.take();
}

void writeJson(JsonWriter& out, const RatingChange& change) {
    out.beginObject();
    out.key("evidence");
    writeIndex(out, change.evidence);
    out.key("hypothesis");
    writeIndex(out, change.hypothesis);
    out.key("from");
    out.string(ratingName(change.from));
    out.key("to");
    out.string(ratingName(change.to));
    out.endObject();
}

void writeJson(JsonWriter& out, const Challenger& challenger) {
    out.beginObject();
    out.key("hypothesis");
    writeIndex(out, challenger.hypothesis);
    out.key("behindDb");
    out.number(challenger.behindDb);
    out.key("ratingsToOvertake");
    writeIndex(out, challenger.ratingsToOvertake);
    out.key("changes");
    // For a challenger that no change can put ahead, the count above is null and this array is
    // empty.
    writeArray(out, challenger.changes,
               [&](const RatingChange& change) { writeJson(out, change); });
    out.endObject();
}

} // namespace

void writeJson(JsonWriter& out, const ScoreResult& result) {
    auto number = [&](double value) { out.number(value); };
    out.beginObject();
    out.key("absolute");
    writeArray(out, result.absolute, number);
    out.key("relative");
    writeArray(out, result.relative, number);
    out.key("legacy");
    writeArray(out, result.legacy, [&](std::int32_t value) { out.integer(value); });
    out.key("legacyWeighted");
    writeArray(out, result.legacyWeighted, number);
    out.key("diagnosticity");
    writeArray(out, result.diagnosticity, number);
    out.key("order");
    // These are hypothesis indices, not ranks: [1, 2, 0] means that hypothesis 1 leads and
    // hypothesis 0 is last.
    writeArray(out, result.order, [&](std::size_t index) { writeIndex(out, index); });
    out.key("disagreement");
    writeArray(out, result.disagreement, [&](bool flag) { out.boolean(flag); });
    out.endObject();
}

void writeJson(JsonWriter& out, const DecisiveRow& entry) {
    out.beginObject();
    out.key("row");
    writeIndex(out, entry.row);
    out.key("leader");
    writeIndex(out, entry.leader);
    out.key("margin");
    out.number(entry.margin);
    out.key("flips");
    out.boolean(entry.flips);
    out.endObject();
}

void writeJson(JsonWriter& out, const DecisiveRowsResult& result) {
    auto entry = [&](const DecisiveRow& row) { writeJson(out, row); };
    out.beginObject();
    out.key("thresholdDb");
    out.number(result.thresholdDb);
    out.key("all");
    writeArray(out, result.all, entry);
    out.key("rows");
    writeArray(out, result.rows, entry);
    out.key("smallestMargin");
    if (result.smallestMargin) {
        out.beginArray();
        writeIndex(out, result.smallestMargin->row);
        out.number(result.smallestMargin->margin);
        out.endArray();
    } else {
        out.null();
    }
    out.endObject();
}

void writeJson(JsonWriter& out, const LeadRobustness& result) {
    out.beginObject();
    out.key("leader");
    writeIndex(out, result.leader);
    out.key("challengers");
    writeArray(out, result.challengers,
               [&](const Challenger& challenger) { writeJson(out, challenger); });
    out.endObject();
}

void writeJson(JsonWriter& out, const IndicatorsToWatch& result) {
    auto number = [&](double value) { out.number(value); };
    out.beginObject();
    out.key("leader");
    writeIndex(out, result.leader);
    out.key("indicators");
    writeArray(out, result.indicators, [&](const WatchedIndicator& entry) {
        out.beginObject();
        out.key("evidence");
        writeIndex(out, entry.evidence);
        out.key("leader");
        writeIndex(out, entry.leader);
        out.key("marginDb");
        out.number(entry.marginDb);
        out.key("changesLeader");
        out.boolean(entry.changesLeader);
        out.key("shifts");
        writeArray(out, entry.shifts, number);
        out.endObject();
    });
    out.key("separator");
    if (const auto& separator = result.separator) {
        out.beginObject();
        out.key("between");
        out.beginArray();
        writeIndex(out, separator->between.first);
        writeIndex(out, separator->between.second);
        out.endArray();
        out.key("ratings");
        writeArray(out, separator->ratings,
                   [&](const CellValue& cell) { writeCellValue(out, cell); });
        out.key("credibility");
        out.string(gradeName(separator->credibility));
        out.key("relevance");
        out.string(gradeName(separator->relevance));
        out.key("leader");
        writeIndex(out, separator->leader);
        out.key("marginDb");
        out.number(separator->marginDb);
        out.endObject();
    } else {
        out.null();
    }
    out.endObject();
}

void writeJson(JsonWriter& out, const DecisiveSourcesResult& result) {
    out.beginObject();
    out.key("leader");
    writeIndex(out, result.leader);
    out.key("sharedRows");
    writeIndex(out, result.sharedRows);
    out.key("sharedSources");
    writeIndex(out, result.sharedSources);
    out.key("countedOnce");
    out.beginObject();
    out.key("leader");
    writeIndex(out, result.countedOnce.leader);
    out.key("marginDb");
    out.number(result.countedOnce.marginDb);
    out.endObject();
    out.key("sources");
    writeArray(out, result.sources, [&](const DecisiveSource& source) {
        out.beginObject();
        out.key("source");
        out.string(source.source);
        out.key("evidence");
        writeArray(out, source.evidence, [&](std::size_t row) { writeIndex(out, row); });
        out.key("leader");
        writeIndex(out, source.leader);
        out.key("marginDb");
        out.number(source.marginDb);
        out.key("changesLeader");
        out.boolean(source.changesLeader);
        out.key("underThreeDb");
        out.boolean(source.underThreeDb);
        out.endObject();
    });
    out.endObject();
}

std::string toJsonText(const ScoreResult& result) {
    return jsonTextOf(result);
}

std::string toJsonText(const DecisiveRowsResult& result) {
    return jsonTextOf(result);
}

std::string toJsonText(const LeadRobustness& result) {
    return jsonTextOf(result);
}

std::string toJsonText(const IndicatorsToWatch& result) {
    return jsonTextOf(result);
}

std::string toJsonText(const DecisiveSourcesResult& result) {
    return jsonTextOf(result);
}

} // namespace veradin
