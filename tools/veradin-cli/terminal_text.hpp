#pragma once

// Text for people reading veradin-cli's output in a terminal or a pipe: numbers written as
// the window writes them, user text made safe to print, and aligned columns.

#include <string>
#include <string_view>
#include <vector>

namespace veradin::cli {

// Decibans with exactly one decimal, as the window shows them: an exact half rounds away
// from zero, and a value that rounds to zero is "0.0", whatever its sign.
std::string formatDecibans(double value);

// A score as a plain number: whole values without a decimal point ("-2"), others in the
// shortest form that reads back as the same value ("-1.5").
std::string formatPlainNumber(double value);

// `text` with every control character (line breaks, tabs, escape sequences) shown as a
// space, so that a name from a document can neither break a line nor drive the terminal.
std::string printable(std::string_view text);

// Bold headings when writing to a terminal that wants colour; plain text otherwise.
struct Style {
    bool colour = false;
    std::string heading(std::string_view text) const;
};

// Whether standard output is a terminal and NO_COLOR is unset or empty.
bool colourWanted();

// Columns of text, numbers right-aligned. The last column is not padded, so a long name
// there never pushes the others apart.
class TextTable {
  public:
    enum class Align { left, right };
    struct Column {
        std::string heading;
        Align align = Align::left;
    };
    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    void add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    // Every line, each followed by a line break, indented by `indent` spaces.
    std::string render(std::size_t indent) const;

  private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace veradin::cli
