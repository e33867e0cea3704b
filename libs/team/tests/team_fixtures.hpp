#pragma once

// Small analysts' copies for the team tests, built directly as records.

#include "document/model.hpp"

#include <string>
#include <vector>

namespace veradin::team_test {

inline constexpr CellValue NA = std::nullopt;
inline constexpr CellValue VU = Rating::veryUnexpected;
inline constexpr CellValue U = Rating::unexpected;
inline constexpr CellValue NB = Rating::noBearing;
inline constexpr CellValue E = Rating::expected;
inline constexpr CellValue VE = Rating::veryExpected;

inline Hypothesis hypothesis(std::string name, std::string id = "") {
    Hypothesis h;
    h.name = std::move(name);
    h.id = std::move(id);
    return h;
}

inline Evidence row(std::string number, std::string name, std::vector<CellValue> values,
                    std::string id = "") {
    Evidence e;
    e.number = std::move(number);
    e.name = std::move(name);
    e.values = std::move(values);
    e.id = std::move(id);
    return e;
}

inline Matrix matrix(std::vector<Hypothesis> hypotheses, std::vector<Evidence> rows) {
    Matrix m;
    m.name = "M";
    m.hypotheses = std::move(hypotheses);
    m.evidence = std::move(rows);
    return m;
}

// A matrix with hypotheses H1..Hn (without identities) and rows E1.. of medium grades.
inline Matrix plain(std::size_t hypotheses, const std::vector<std::vector<CellValue>>& rows) {
    std::vector<Hypothesis> columns;
    for (std::size_t h = 0; h < hypotheses; ++h) {
        columns.push_back(hypothesis("H" + std::to_string(h + 1)));
    }
    std::vector<Evidence> evidence;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        evidence.push_back(row(std::to_string(r + 1), "E" + std::to_string(r + 1), rows[r]));
    }
    return matrix(std::move(columns), std::move(evidence));
}

} // namespace veradin::team_test
