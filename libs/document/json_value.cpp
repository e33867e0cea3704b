#include "document/json_value.hpp"

#include "document/quote_text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace veradin {

double JsonValue::asDouble() const {
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*i);
    }
    if (const auto* u = std::get_if<std::uint64_t>(&storage_)) {
        return static_cast<double>(*u);
    }
    return std::get<double>(storage_);
}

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

using nlohmann::json;

// Builds JsonValue directly from the parser's events so that repeated keys survive and the
// nesting depth is bounded before anything deep is built.
class Builder : public nlohmann::json_sax<json> {
  public:
    bool null() override { return add(JsonValue(nullptr)); }
    bool boolean(bool value) override { return add(JsonValue(value)); }
    bool number_integer(number_integer_t value) override {
        return add(JsonValue(std::int64_t{value}));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return add(JsonValue(std::uint64_t{value}));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return add(JsonValue(double{value}));
    }
    bool string(string_t& value) override { return add(JsonValue(std::move(value))); }
    bool binary(binary_t&) override {
        error_ = "binary values are not JSON";
        return false;
    }
    bool start_object(std::size_t) override { return open(JsonObject{}); }
    bool key(string_t& name) override {
        pendingKey_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonArray{}); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // Drop the library's "[json.exception.parse_error.101] " tag; keep its words.
        std::string_view what = ex.what();
        if (const auto end = what.find("] ");
            !what.empty() && what.front() == '[' && end != std::string_view::npos) {
            what.remove_prefix(end + 2);
        }
        error_ = std::string(what);
        return false;
    }

    Result<JsonValue, std::string> finish(bool parsed) {
        if (!parsed || !error_.empty()) {
            return error_.empty() ? std::string("invalid JSON") : error_;
        }
        return std::move(root_);
    }

  private:
    struct Frame {
        std::variant<JsonArray, JsonObject> container;
        std::string key; // this container's key in its parent object
    };

    bool open(std::variant<JsonArray, JsonObject> container) {
        if (stack_.size() >= kJsonMaxDepth) {
            error_ = "recursion limit exceeded";
            return false;
        }
        stack_.push_back(Frame{std::move(container), std::move(pendingKey_)});
        return true;
    }

    bool close() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        pendingKey_ = std::move(frame.key);
        return std::visit([this](auto&& c) { return add(JsonValue(std::move(c))); },
                          std::move(frame.container));
    }

    bool add(JsonValue value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        auto& top = stack_.back().container;
        if (auto* array = std::get_if<JsonArray>(&top)) {
            array->push_back(std::move(value));
        } else {
            std::get<JsonObject>(top).emplace_back(std::move(pendingKey_), std::move(value));
        }
        return true;
    }

    std::vector<Frame> stack_;
    std::string pendingKey_;
    JsonValue root_;
    std::string error_;
};

} // namespace

Result<JsonValue, std::string> parseJson(std::string_view text) {
    Builder builder;
    try {
        const bool parsed =
            json::sax_parse(text, &builder, json::input_format_t::json, true, false);
        return builder.finish(parsed);
    } catch (const json::exception& ex) {
        return std::string(ex.what());
    }
}

} // namespace veradin
