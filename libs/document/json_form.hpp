#pragma once

// The project record's JSON form, as it crosses between the page and the native side.

#include "document/json_value.hpp"
#include "document/json_writer.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <string>

namespace veradin {

// Native to page: every field present, in record order.
void writeJson(JsonWriter& out, const Project& project);
void writeJson(JsonWriter& out, const Matrix& matrix);
// A cell's rating by its name, or null for not applicable.
void writeCellValue(JsonWriter& out, const CellValue& value);
std::string toJsonText(const Project& project);

// Page to native: every key required but `customColors`; unknown keys dropped. A failure is
// one line ("missing field `name`", "duplicate field `name`", ...).
Result<Project, std::string> projectFromJson(const JsonValue& value);
Result<Matrix, std::string> matrixFromJson(const JsonValue& value);

} // namespace veradin
