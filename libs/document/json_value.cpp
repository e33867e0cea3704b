/*
 * Reads JSON text into a tree of JsonValue and gives lookups and descriptions over that tree.
 * parseJson runs one Parser, whose methods share a single cursor, pos_, and move it forward as
 * they accept input. Each parse step returns false once fail() has stored a message, and its
 * caller must then return at once, since the cursor and the partly built values mean nothing after
 * that. Values travel through output parameters, and only parse() turns the outcome into a Result.
 */
#include "document/json_value.hpp"

#include "document/quote_text.hpp"
#include "document/text_codec.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace veradin {

// Integers above 2^53 in size may be rounded by the conversion. Call it only when isNumber()
// holds: for another kind of value the last std::get throws std::bad_variant_access.
double JsonValue::asDouble() const {
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*i);
    }
    if (const auto* u = std::get_if<std::uint64_t>(&storage_)) {
        return static_cast<double>(*u);
    }
    return std::get<double>(storage_);
}

// Searches linearly, so a later duplicate of a key is not seen here; code that must notice
// duplicates has to walk asObject() itself. The pointer refers into this value's own storage and
// lasts only until that object is changed or destroyed.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (!isObject()) {
        return nullptr;
    }
    for (const auto& [name, value] : asObject()) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// std::visit picks the overload for the stored alternative, so the wording follows how a number
// was stored: `3` gives an integer and `3.5` a floating point. Array and object contents are left
// out, which keeps the text short for large values.
std::string JsonValue::describe() const {
    struct Describe {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return fmt::format("boolean `{}`", b); }
        std::string operator()(std::int64_t i) const { return fmt::format("integer `{}`", i); }
        std::string operator()(std::uint64_t u) const { return fmt::format("integer `{}`", u); }
        std::string operator()(double d) const { return fmt::format("floating point `{}`", d); }
        std::string operator()(const std::string& s) const { return "string " + quoteText(s); }
        std::string operator()(const JsonArray&) const { return "sequence"; }
        std::string operator()(const JsonObject&) const { return "map"; }
    };
    return std::visit(Describe{}, storage_);
}

namespace {

// A single-pass reader over the text. Containers are built on an explicit stack, so the
// depth limit, not the thread's stack, bounds how deep input may go.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The text must hold exactly one value: anything but white space after it is an error, and an
    // empty or blank text fails with "EOF while parsing a value".
    Result<JsonValue, std::string> parse() {
        skipSpace();
        JsonValue root;
        if (!parseValue(root)) {
            return error_;
        }
        skipSpace();
        if (pos_ != text_.size()) {
            fail("trailing characters");
            return error_;
        }
        return root;
    }

  private:
    // One container that is still open. For an object, key holds the name of the member whose
    // value is being read, until both are stored together; for an array it stays empty.
    struct Frame {
        std::variant<JsonArray, JsonObject> container;
        std::string key; // the member key this container will be stored under, if any
    };

    // The outer loop reads a scalar or opens a container, and the inner loop stores finished
    // values. For `[1,[2]]` the outer `[` pushes a frame, 1 is stored and the comma returns to the
    // outer loop; the inner `[` pushes a second frame, 2 is stored, and `]` turns that frame into
    // a value stored in the first. The last `]` empties the stack, which ends the parse. White
    // space must already be skipped on entry.
    bool parseValue(JsonValue& out) {
        std::vector<Frame> stack;
        JsonValue value;
        for (;;) {
            // Read one value, or open a container and go on with its first element.
            if (pos_ == text_.size()) {
                return fail(stack.empty() ? "EOF while parsing a value" : eofInside(stack.back()));
            }
            const char c = text_[pos_];
            if (c == '[' || c == '{') {
                // Tested before the push, so 1024 containers may be open at once and the next one
                // is refused, even if it is empty. Destroying the nested result recurses through
                // its levels, so raising the limit also costs thread stack.
                if (stack.size() >= kJsonMaxDepth) {
                    return fail("recursion limit exceeded");
                }
                ++pos_;
                skipSpace();
                const bool isArray = c == '[';
                // An empty container is complete at once and never gets a frame; it goes straight
                // to the storing loop like a scalar. Without this test, `[]` would fail looking
                // for a first element.
                if (peek(isArray ? ']' : '}')) {
                    ++pos_;
                    value = isArray ? JsonValue(JsonArray{}) : JsonValue(JsonObject{});
                } else {
                    Frame& frame = stack.emplace_back();
                    if (isArray) {
                        frame.container = JsonArray{};
                    } else {
                        frame.container = JsonObject{};
                        if (!parseKey(frame.key)) {
                            return false;
                        }
                    }
                    skipSpace();
                    continue;
                }
            } else if (!parseScalar(value)) {
                return false;
            }
            // Store the value in its container; close every container that ends here.
            for (;;) {
                // No open container means this value is the root. Whatever follows it in the text
                // is left for parse() to judge.
                if (stack.empty()) {
                    out = std::move(value);
                    return true;
                }
                Frame& top = stack.back();
                if (auto* array = std::get_if<JsonArray>(&top.container)) {
                    array->push_back(std::move(value));
                } else {
                    std::get<JsonObject>(top.container)
                        .emplace_back(std::move(top.key), std::move(value));
                }
                skipSpace();
                const bool isArray = std::holds_alternative<JsonArray>(top.container);
                if (pos_ == text_.size()) {
                    return fail(eofInside(top));
                }
                const char next = text_[pos_];
                if (next == ',') {
                    ++pos_;
                    skipSpace();
                    // A comma promises another element. Checking for the closing bracket here
                    // gives `[1,]` its own message instead of a general one from the next read.
                    if (isArray ? peek(']') : peek('}')) {
                        return fail("trailing comma");
                    }
                    if (!isArray && !parseKey(top.key)) {
                        return false;
                    }
                    skipSpace();
                    // Leaves only the storing loop; the outer loop then reads the next element,
                    // with pos_ already at its first byte.
                    break;
                }
                if (next != (isArray ? ']' : '}')) {
                    return fail(isArray ? "expected `,` or `]`" : "expected `,` or `}`");
                }
                ++pos_;
                // The contents must be moved out before pop_back(), which destroys the frame and
                // leaves `top` dangling. The closed container is now the current value, and the
                // next turn of this loop stores it in its parent.
                value = std::visit([](auto&& done) { return JsonValue(std::move(done)); },
                                   std::move(top.container));
                stack.pop_back();
            }
        }
    }

    static const char* eofInside(const Frame& frame) {
        return std::holds_alternative<JsonArray>(frame.container) ? "EOF while parsing a list"
                                                                  : "EOF while parsing an object";
    }

    // A member key and its colon.
    bool parseKey(std::string& key) {
        if (pos_ == text_.size()) {
            return fail("EOF while parsing an object");
        }
        if (text_[pos_] != '"') {
            return fail("key must be a string");
        }
        // The same string serves each member of an object in turn and was moved from when the last
        // member was stored. parseString only appends, so it has to start empty.
        key.clear();
        if (!parseString(key)) {
            return false;
        }
        skipSpace();
        if (pos_ == text_.size()) {
            return fail("EOF while parsing an object");
        }
        if (text_[pos_] != ':') {
            return fail("expected `:`");
        }
        ++pos_;
        skipSpace();
        return true;
    }

    // Chooses by the first byte, which the caller has checked to exist. A stray `]` or `,` where a
    // value belongs ends in "expected value".
    bool parseScalar(JsonValue& value) {
        const char c = text_[pos_];
        if (c == '"') {
            std::string text;
            if (!parseString(text)) {
                return false;
            }
            value = JsonValue(std::move(text));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return parseNumber(value);
        }
        if (matchWord("true")) {
            value = JsonValue(true);
            return true;
        }
        if (matchWord("false")) {
            value = JsonValue(false);
            return true;
        }
        if (matchWord("null")) {
            value = JsonValue(nullptr);
            return true;
        }
        return fail("expected value");
    }

    // substr stops at the end of the text, so a cut-off word such as `tru` simply does not match.
    // What follows the word is not checked here: `truex` reads as true, and the caller then
    // rejects the `x`.
    bool matchWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // Walks the number by JSON's own grammar first, because std::from_chars also takes forms JSON
    // forbids, such as `1.` or `-inf`. Only the span accepted here is converted.
    bool parseNumber(JsonValue& value) {
        const std::size_t start = pos_;
        if (text_[pos_] == '-') {
            ++pos_;
        }
        if (pos_ == text_.size() || !isDigit(text_[pos_])) {
            return fail("invalid number");
        }
        // A leading zero ends the integer part, so `012` reads as 0 and the caller then fails on
        // the `1`.
        if (text_[pos_] == '0') {
            ++pos_;
        } else {
            skipDigits();
        }
        bool integral = true;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            integral = false;
            ++pos_;
            if (pos_ == text_.size() || !isDigit(text_[pos_])) {
                return fail("invalid number");
            }
            skipDigits();
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            integral = false;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            if (pos_ == text_.size() || !isDigit(text_[pos_])) {
                return fail("invalid number");
            }
            skipDigits();
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // A minus sign selects int64 and its absence uint64, so `5` is stored unsigned.
        // 18446744073709551615 is kept exactly, while 18446744073709551616 fails the conversion
        // and falls through to the double below. `-0` becomes the integer 0 and loses its sign.
        if (integral) {
            if (*first == '-') {
                std::int64_t number = 0;
                if (std::from_chars(first, last, number).ec == std::errc{}) {
                    value = JsonValue(number);
                    return true;
                }
            } else {
                std::uint64_t number = 0;
                if (std::from_chars(first, last, number).ec == std::errc{}) {
                    value = JsonValue(number);
                    return true;
                }
            }
        }
        // Fractions, exponents and integers too large for 64 bits read as doubles.
        double number = 0;
        const auto result = std::from_chars(first, last, number);
        // `1e400` is refused here, so a parsed double is finite.
        if (result.ec != std::errc{} || !std::isfinite(number)) {
            return fail("number out of range");
        }
        value = JsonValue(number);
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipDigits() {
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            ++pos_;
        }
    }

    // The string at pos_ (its opening quote), unescaped, as UTF-8.
    bool parseString(std::string& out) {
        ++pos_;
        for (;;) {
            // Copy the plain run up to the next quote, escape, control or non-ASCII byte.
            std::size_t run = pos_;
            while (run < text_.size()) {
                const auto byte = static_cast<unsigned char>(text_[run]);
                if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) {
                    break;
                }
                ++run;
            }
            out.append(text_, pos_, run - pos_);
            pos_ = run;
            if (pos_ == text_.size()) {
                return fail("EOF while parsing a string");
            }
            const auto byte = static_cast<unsigned char>(text_[pos_]);
            if (byte == '"') {
                ++pos_;
                return true;
            }
            if (byte < 0x20) {
                // Raw line breaks and tabs are refused too; inside a string they must be written
                // as escapes.
                return fail("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (byte >= 0x80) {
                // Given the rest of the text, a length of 0 is taken as malformed. Otherwise the
                // whole sequence is copied unchanged, so the scan never resumes in the middle of a
                // character.
                const std::size_t length = utf8SequenceLength(text_.substr(pos_));
                if (length == 0) {
                    return fail("invalid UTF-8 in a string");
                }
                out.append(text_, pos_, length);
                pos_ += length;
                continue;
            }
            if (!parseEscape(out)) {
                return false;
            }
        }
    }

    bool parseEscape(std::string& out) {
        ++pos_; // the backslash
        if (pos_ == text_.size()) {
            return fail("EOF while parsing a string");
        }
        // Steps past the letter before judging it, so "invalid escape" for an unknown letter
        // reports the position after it.
        const char c = text_[pos_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return fail("invalid escape");
        }
        std::uint32_t unit = 0;
        if (!readHex4(unit)) {
            return false;
        }
        std::uint32_t codePoint = unit;
        // A trailing surrogate is valid only as the second half of a pair, which is consumed
        // below, so one met first stands alone. Letting it through would hand appendUtf8 a code
        // point that has no valid UTF-8 form.
        if (unit >= 0xdc00 && unit <= 0xdfff) {
            return fail("lone trailing surrogate in hex escape");
        }
        if (unit >= 0xd800 && unit <= 0xdbff) {
            if (text_.substr(pos_, 2) != "\\u") {
                return fail("lone leading surrogate in hex escape");
            }
            pos_ += 2;
            std::uint32_t low = 0;
            if (!readHex4(low)) {
                return false;
            }
            if (low < 0xdc00 || low > 0xdfff) {
                return fail("lone leading surrogate in hex escape");
            }
            codePoint = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
        }
        appendUtf8(codePoint, out);
        return true;
    }

    // Shifts four bits in per digit, so `unit` must be zero on entry: `00e9` goes 0, 0, 0xe, 0xe9.
    // Both cases of hex letter are accepted.
    bool readHex4(std::uint32_t& unit) {
        for (int i = 0; i < 4; ++i) {
            if (pos_ == text_.size()) {
                return fail("EOF while parsing a string");
            }
            const char c = text_[pos_];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return fail("invalid escape");
            }
            ++pos_;
        }
        return true;
    }

    // False at the end of the text, so callers need no bounds check of their own.
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void skipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return;
            }
            ++pos_;
        }
    }

    // Records the failure with where it happened (line and column count from 1).
    bool fail(const char* what) {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ = fmt::format("{} at line {} column {}", what, line, column);
        return false;
    }

    // Not owned: the caller's text must outlive the parse. Strings in the result are copies.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

} // namespace

Result<JsonValue, std::string> parseJson(std::string_view text) {
    return Parser(text).parse();
}

} // namespace veradin
