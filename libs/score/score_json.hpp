#pragma once

// The JSON form of the scoring results, keys in the order the page reads them. Doubles are
// written in their shortest round-trip form, indices and scores as plain integers.

#include "document/json_writer.hpp"
#include "score/decisive_rows.hpp"
#include "score/decisive_sources.hpp"
#include "score/lead_robustness.hpp"
#include "score/score_result.hpp"
#include "score/watch_indicators.hpp"

#include <string>

namespace veradin {

void writeJson(JsonWriter& out, const ScoreResult& result);
void writeJson(JsonWriter& out, const DecisiveRow& entry);
void writeJson(JsonWriter& out, const DecisiveRowsResult& result);
void writeJson(JsonWriter& out, const LeadRobustness& result);
void writeJson(JsonWriter& out, const IndicatorsToWatch& result);
void writeJson(JsonWriter& out, const DecisiveSourcesResult& result);

std::string toJsonText(const ScoreResult& result);
std::string toJsonText(const DecisiveRowsResult& result);
std::string toJsonText(const LeadRobustness& result);
std::string toJsonText(const IndicatorsToWatch& result);
std::string toJsonText(const DecisiveSourcesResult& result);

} // namespace veradin
