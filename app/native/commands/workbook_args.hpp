#pragma once

// The spreadsheet export as the page sends it to write_spreadsheet:
//
//   { "title": text, "classification": text,
//     "colours": { "veryUnexpected": {"fill": "#b35806", "text": "#fff"}, ..., "na": {...} },
//     "sheets": [ { "matrixName": text, "hypotheses": [text], "widths": [pixels or null],
//                   "rows": [ { "label", "cells": [symbol], "credibility", "relevance",
//                               "flag" } ],
//                   "scoreValues": null or { "db": [number or null], "legacy": [...],
//                                            "weighted": [...] or null,
//                                            "diagnosticity": [...] } } ],
//     "active": the position of the sheet to open on (0 when left out) }
//
// A sheet is the page's export record of a matrix with the numbers beside its texts; members
// the writer does not use (the score texts, the explanation) are skipped.

#include "bridge/command_args.hpp"
#include "files/workbook.hpp"

namespace veradin {

template <> struct ArgDecoder<Workbook> {
    static constexpr bool required = true;
    static Result<Workbook, ArgReason> decode(const JsonValue& value);
};

} // namespace veradin
