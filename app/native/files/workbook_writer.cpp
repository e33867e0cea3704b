#include "files/workbook_writer.hpp"

#include "document/quote_text.hpp"
#include "document/text_codec.hpp"
#include "files/cell_text.hpp"
#include "files/sheet_names.hpp"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace veradin {

namespace {

// What a sheet of the format holds.
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxRows = 1048576;

constexpr std::string_view kEvidence = "Evidence";
constexpr std::string_view kCredibility = "Credibility";
constexpr std::string_view kRelevance = "Relevance";
constexpr std::string_view kFlag = "Flag";
constexpr std::string_view kDiagnosticity = "Diagnosticity";
constexpr std::string_view kScoreDb = "Weight of evidence";
constexpr std::string_view kScoreLegacy = "Inconsistency Score";
constexpr std::string_view kScoreWeighted = "Weighted Inconsistency";

// The window's own symbols, in the order of kRatingColourKeys; anything else is coloured as
// not applicable.
constexpr std::array<std::string_view, 5> kSymbols = {"--", "-", "0", "+", "++"};
constexpr std::size_t kNotApplicable = 5;

constexpr lxw_color_t kGridColour = 0xD8DDE4;
constexpr lxw_color_t kHeaderFill = 0xF3F5F8;
// Decibans with one decimal and the unit, as the window shows them.
constexpr const char* kDecibanFormat = "0.0\" dB\"";

// Header and footer sections share the format's 255 characters.
constexpr std::size_t kTitleRoom = 90;
constexpr std::size_t kClassificationRoom = 90;
constexpr std::size_t kMatrixRoom = 60;

// Widths in characters of the default font.
constexpr double kEvidenceMinWidth = 24; // "Weighted Inconsistency" fits
constexpr double kEvidenceMaxWidth = 60;
constexpr double kHypothesisMinWidth = 8;
constexpr double kHypothesisMaxWidth = 30;
constexpr double kGradeWidth = 12;
constexpr double kFlagWidth = 6;
constexpr double kDiagnosticityWidth = 14;
constexpr double kMinPixels = 40;

// The library's sentence ("Error creating output xlsx file. Usually a permissions error.")
// as a clause of a message.
std::string errorText(lxw_error error) {
    std::string text = lxw_strerror(error);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return text;
}

// The open workbook; closing it writes the file. One that is never closed by hand is
// closed (and its memory freed) when it goes out of scope.
class OpenWorkbook {
  public:
    explicit OpenWorkbook(const std::string& path) : book_(workbook_new(path.c_str())) {}
    OpenWorkbook(const OpenWorkbook&) = delete;
    OpenWorkbook& operator=(const OpenWorkbook&) = delete;
    ~OpenWorkbook() {
        if (book_ != nullptr) {
            workbook_close(book_);
        }
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close() {
        lxw_workbook* book = std::exchange(book_, nullptr);
        return workbook_close(book);
    }

  private:
    lxw_workbook* book_;
};

struct Formats {
    lxw_format* header = nullptr;
    lxw_format* label = nullptr;
    lxw_format* text = nullptr;
    lxw_format* centred = nullptr;
    lxw_format* scoreLabel = nullptr;
    lxw_format* decibans = nullptr;
    lxw_format* number = nullptr;
    std::array<lxw_format*, kRatingColourKeys.size()> ratings{};
};

lxw_format* gridFormat(lxw_workbook* book) {
    lxw_format* format = workbook_add_format(book);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_border_color(format, kGridColour);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    return format;
}

Formats makeFormats(lxw_workbook* book, const RatingColours& colours) {
    Formats formats;
    // Names wrap within their column, so that a long one or one with line breaks shows whole.
    formats.header = gridFormat(book);
    format_set_bold(formats.header);
    format_set_bg_color(formats.header, kHeaderFill);
    format_set_text_wrap(formats.header);
    formats.label = gridFormat(book);
    format_set_text_wrap(formats.label);
    formats.text = gridFormat(book);
    formats.centred = gridFormat(book);
    format_set_align(formats.centred, LXW_ALIGN_CENTER);
    formats.scoreLabel = gridFormat(book);
    format_set_bold(formats.scoreLabel);
    format_set_bg_color(formats.scoreLabel, kHeaderFill);
    formats.decibans = gridFormat(book);
    format_set_num_format(formats.decibans, kDecibanFormat);
    formats.number = gridFormat(book);
    for (std::size_t i = 0; i < formats.ratings.size(); ++i) {
        lxw_format* format = gridFormat(book);
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_font_color(format, colours[i].text);
        if (i == kNotApplicable) {
            // Stripes, as the window draws a cell that does not apply.
            format_set_pattern(format, LXW_PATTERN_LIGHT_UP);
            format_set_fg_color(format, colours[i].fill);
            format_set_bg_color(format, 0xFFFFFF);
        } else {
            format_set_bg_color(format, colours[i].fill);
        }
        formats.ratings[i] = format;
    }
    return formats;
}

std::size_t ratingFormatIndex(std::string_view symbol) {
    const auto found = std::find(kSymbols.begin(), kSymbols.end(), symbol);
    return found == kSymbols.end() ? kNotApplicable
                                   : static_cast<std::size_t>(found - kSymbols.begin());
}

std::string cellName(lxw_row_t row, lxw_col_t column) {
    char name[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(name, row, column);
    return name;
}

// Writes the cells of one sheet and remembers the first failure.
class SheetWriter {
  public:
    SheetWriter(lxw_worksheet* sheet, std::string sheetName, WorkbookNotes& notes)
        : sheet_(sheet), sheetName_(std::move(sheetName)), notes_(notes) {}

    void text(lxw_row_t row, lxw_col_t column, std::string_view value, lxw_format* format) {
        CellText cell = cellText(value);
        if (cell.cut) {
            if (notes_.cutTexts++ == 0) {
                notes_.firstCutSheet = sheetName_;
                notes_.firstCutCell = cellName(row, column);
            }
        }
        // A string cell always: a text that looks like a formula or a number stays text.
        check(worksheet_write_string(sheet_, row, column, cell.text.c_str(), format));
    }
    void number(lxw_row_t row, lxw_col_t column, const std::optional<double>& value,
                lxw_format* format) {
        if (value) {
            check(worksheet_write_number(sheet_, row, column, *value, format));
        } else {
            check(worksheet_write_blank(sheet_, row, column, format));
        }
    }
    void check(lxw_error error) {
        if (error != LXW_NO_ERROR && !failure_) {
            failure_ = error;
        }
    }
    const std::optional<lxw_error>& failure() const { return failure_; }

  private:
    lxw_worksheet* sheet_;
    std::string sheetName_;
    WorkbookNotes& notes_;
    std::optional<lxw_error> failure_;
};

double clampWidth(std::size_t characters, double low, double high) {
    return std::clamp(static_cast<double>(characters) + 2, low, high);
}

void setWidths(SheetWriter& out, lxw_worksheet* sheet, const Sheet& matrix) {
    std::size_t longest = kEvidence.size();
    for (const SheetRow& row : matrix.rows) {
        longest = std::max(longest, characterCount(row.label));
    }
    out.check(worksheet_set_column(
        sheet, 0, 0, clampWidth(longest, kEvidenceMinWidth, kEvidenceMaxWidth), nullptr));
    const std::size_t n = matrix.hypotheses.size();
    for (std::size_t h = 0; h < n; ++h) {
        const auto column = static_cast<lxw_col_t>(h + 1);
        const std::optional<double> pixels =
            h < matrix.widths.size() ? matrix.widths[h] : std::nullopt;
        if (pixels && *pixels > 0) {
            out.check(worksheet_set_column_pixels(
                sheet, column, column, static_cast<uint32_t>(std::max(*pixels, kMinPixels)),
                nullptr));
        } else {
            out.check(worksheet_set_column(sheet, column, column,
                                           clampWidth(characterCount(matrix.hypotheses[h]),
                                                      kHypothesisMinWidth, kHypothesisMaxWidth),
                                           nullptr));
        }
    }
    const auto first = static_cast<lxw_col_t>(n + 1);
    out.check(worksheet_set_column(sheet, first, first + 1, kGradeWidth, nullptr));
    out.check(worksheet_set_column(sheet, first + 2, first + 2, kFlagWidth, nullptr));
    if (matrix.scores) {
        out.check(worksheet_set_column(sheet, first + 3, first + 3, kDiagnosticityWidth, nullptr));
    }
}

std::string headerText(const Workbook& workbook, const Sheet& matrix) {
    std::string header;
    if (!isBlank(workbook.title)) {
        header += "&L" + headerFooterText(workbook.title, kTitleRoom);
    }
    if (!isBlank(workbook.classification)) {
        header += "&C" + headerFooterText(workbook.classification, kClassificationRoom);
    }
    return header + "&R" + headerFooterText(matrix.matrixName, kMatrixRoom);
}

std::string footerText(const Workbook& workbook) {
    std::string footer;
    if (!isBlank(workbook.classification)) {
        footer += "&C" + headerFooterText(workbook.classification, kClassificationRoom);
    }
    return footer + "&RPage &P of &N";
}

void writeScoreRow(SheetWriter& out, lxw_row_t row, std::string_view label, const ScoreList& values,
                   std::size_t columns, lxw_format* format, const Formats& formats) {
    out.text(row, 0, label, formats.scoreLabel);
    for (std::size_t h = 0; h < columns; ++h) {
        out.number(row, static_cast<lxw_col_t>(h + 1), h < values.size() ? values[h] : std::nullopt,
                   format);
    }
}

void writeSheet(SheetWriter& out, lxw_worksheet* sheet, const Workbook& workbook,
                const Sheet& matrix, const Formats& formats) {
    const std::size_t n = matrix.hypotheses.size();
    const auto quality = static_cast<lxw_col_t>(n + 1);

    out.text(0, 0, kEvidence, formats.header);
    for (std::size_t h = 0; h < n; ++h) {
        out.text(0, static_cast<lxw_col_t>(h + 1), matrix.hypotheses[h], formats.header);
    }
    out.text(0, quality, kCredibility, formats.header);
    out.text(0, quality + 1, kRelevance, formats.header);
    out.text(0, quality + 2, kFlag, formats.header);
    if (matrix.scores) {
        out.text(0, quality + 3, kDiagnosticity, formats.header);
    }

    for (std::size_t r = 0; r < matrix.rows.size(); ++r) {
        const SheetRow& entry = matrix.rows[r];
        const auto row = static_cast<lxw_row_t>(r + 1);
        out.text(row, 0, entry.label, formats.label);
        for (std::size_t h = 0; h < n; ++h) {
            // Both arms a view: a std::string arm would make the view a dangling temporary's.
            const std::string_view symbol =
                h < entry.cells.size() ? std::string_view(entry.cells[h]) : std::string_view();
            out.text(row, static_cast<lxw_col_t>(h + 1), symbol,
                     formats.ratings[ratingFormatIndex(symbol)]);
        }
        out.text(row, quality, entry.credibility, formats.text);
        out.text(row, quality + 1, entry.relevance, formats.text);
        out.text(row, quality + 2, entry.flag, formats.centred);
        if (matrix.scores) {
            const ScoreList& spread = matrix.scores->diagnosticity;
            out.number(row, quality + 3, r < spread.size() ? spread[r] : std::nullopt,
                       formats.decibans);
        }
    }

    if (matrix.scores) {
        auto row = static_cast<lxw_row_t>(matrix.rows.size() + 1);
        writeScoreRow(out, row++, kScoreDb, matrix.scores->db, n, formats.decibans, formats);
        writeScoreRow(out, row++, kScoreLegacy, matrix.scores->legacy, n, formats.number, formats);
        if (matrix.scores->weighted) {
            writeScoreRow(out, row, kScoreWeighted, *matrix.scores->weighted, n, formats.number,
                          formats);
        }
    }

    setWidths(out, sheet, matrix);
    worksheet_freeze_panes(sheet, 1, 1);
    // Printed: every column on the page's width, the header row on every page.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    out.check(worksheet_repeat_rows(sheet, 0, 0));
    out.check(worksheet_set_header(sheet, headerText(workbook, matrix).c_str()));
    out.check(worksheet_set_footer(sheet, footerText(workbook).c_str()));
}

std::optional<std::string> tooLarge(const Sheet& matrix) {
    // The evidence, quality and diagnosticity columns beside the hypotheses; the header and
    // score rows beside the evidence.
    if (matrix.hypotheses.size() + 5 > kMaxColumns || matrix.rows.size() + 4 > kMaxRows) {
        return fmt::format("the matrix {} is larger than a sheet holds ({} columns and {} rows "
                           "at most)",
                           quoteText(matrix.matrixName), kMaxColumns, kMaxRows);
    }
    return std::nullopt;
}

} // namespace

Status<WorkbookNotes> writeWorkbook(const std::string& filePath, const Workbook& workbook) {
    for (const Sheet& matrix : workbook.sheets) {
        if (auto reason = tooLarge(matrix)) {
            return Failure{*reason};
        }
    }
    OpenWorkbook book(filePath);
    if (book.get() == nullptr) {
        return Failure{"could not start the workbook"};
    }
    const std::string title = !isBlank(workbook.title) || workbook.sheets.empty()
                                  ? workbook.title
                                  : workbook.sheets.front().matrixName;
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.c_str());
    if (lxw_error error = workbook_set_properties(book.get(), &properties); error != LXW_NO_ERROR) {
        return Failure{errorText(error)};
    }

    const Formats formats = makeFormats(book.get(), workbook.colours);
    std::vector<std::string> names;
    names.reserve(workbook.sheets.size());
    for (const Sheet& matrix : workbook.sheets) {
        names.push_back(matrix.matrixName);
    }
    names = sheetNames(names);
    WorkbookNotes notes;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        lxw_worksheet* sheet = workbook_add_worksheet(book.get(), names[i].c_str());
        if (sheet == nullptr) {
            return Failure{fmt::format("the sheet name {} was refused", quoteText(names[i]))};
        }
        SheetWriter out(sheet, names[i], notes);
        writeSheet(out, sheet, workbook, workbook.sheets[i], formats);
        if (i == workbook.active) {
            worksheet_activate(sheet);
        }
        if (out.failure()) {
            return Failure{errorText(*out.failure())};
        }
    }
    if (workbook.sheets.empty()) {
        // A workbook needs one sheet; the page sends none only without a matrix.
        if (workbook_add_worksheet(book.get(), nullptr) == nullptr) {
            return Failure{"could not add a sheet"};
        }
    }
    if (lxw_error error = book.close(); error != LXW_NO_ERROR) {
        return Failure{errorText(error)};
    }
    return notes;
}

} // namespace veradin
