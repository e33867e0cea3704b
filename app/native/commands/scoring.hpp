#pragma once

// The commands that give the page its numbers: score_matrix, carrying_rows (the decisive
// rows; the command keeps the name scripts call it by), lead_robustness, watch_indicators and
// decisive_sources (which sources the lead rests on). Each takes the
// matrix itself, so nothing is kept between calls.

#include "bridge/command_table.hpp"
#include "bridge/failure.hpp"
#include "score/decisive_rows.hpp"
#include "score/decisive_sources.hpp"
#include "score/lead_robustness.hpp"
#include "score/score_result.hpp"
#include "score/watch_indicators.hpp"

namespace veradin {

// The commands' bodies, for callers that hold the matrix already (veradin-cli's verbs). The
// engine's only failure, a row with the wrong number of values, reads as the page shows it.
Status<ScoreResult> scoreMatrix(const Matrix& matrix);
Status<DecisiveRowsResult> decisiveRows(const Matrix& matrix, double thresholdDb);
Status<LeadRobustness> leadRobustness(const Matrix& matrix);
Status<IndicatorsToWatch> watchIndicators(const Matrix& matrix);
Status<DecisiveSourcesResult> decisiveSources(const Matrix& matrix);

void addScoringCommands(CommandTable& table);

} // namespace veradin
