#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <simdjson.h>

#include "service/json/JsonConverter.h"
#include "service/json/JsonError.h"
#include "service/json/JsonRepair.h"

namespace orbilan::json {

// One parsed answer of the service. The values it hands out point into it, so it must outlive them.
class JsonDocument {
public:
    explicit JsonDocument(std::string_view text) {
        UseParser();
        Parse(text, [&] { return parser_->parse(simdjson::padded_string(text)).get(root_); });
    }
    explicit JsonDocument(const char* text) : JsonDocument(std::string_view(text)) {}
    // A body with room for the reader's padding after its end is read where it is, without a copy.
    explicit JsonDocument(const std::string& text) {
        UseParser();
        Parse(text, [&] { return parser_->parse(text).get(root_); });
    }
    // The same for a body handed over: the values live in the parser, so the text is let go once it is parsed
    // and a large answer's reading never holds the text and its records at once. A large text gets a parser of
    // its own, whose buffers go with the document instead of staying with the thread.
    explicit JsonDocument(std::string&& text) {
        if (text.size() >= LARGE_TEXT) {
            own_ = std::make_unique<simdjson::dom::parser>();
            parser_ = own_.get();
        } else {
            UseParser();
        }
        Parse(text, [&] { return parser_->parse(text).get(root_); });
        std::string().swap(text);
    }
    ~JsonDocument() {
        if (!own_) ThreadParserBusy() = false;
    }
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // The root, which must be a JSON object.
    simdjson::dom::object Root() {
        simdjson::dom::object object;
        if (auto error = RootElement().get_object().get(object)) throw JsonException(simdjson::error_message(error));
        return object;
    }

    // The root, of any kind. The whole text is validated before anything is read.
    simdjson::dom::element RootElement() {
        if (parseError_) throw JsonException(simdjson::error_message(parseError_));
        return root_;
    }

private:
    static constexpr std::size_t LARGE_TEXT = std::size_t{8} << 20;

    void UseParser() {
        // Parsing is synchronous, so one parser per thread serves every answer and keeps its buffers warm; a
        // document made while another is alive on the same thread gets its own.
        if (!ThreadParserBusy()) {
            ThreadParserBusy() = true;
            parser_ = &ThreadParser();
        } else {
            own_ = std::make_unique<simdjson::dom::parser>();
            parser_ = own_.get();
        }
    }
    // Parsed once: a second parse would invalidate the values already handed out. A failure is reported where
    // the root is asked for, inside the reader's error handling. The values live in the parser, not in the text.
    template <class ParseText>
    void Parse(std::string_view text, ParseText parse) {
        parseError_ = parse();
        // One odd string or number must not cost the whole answer; the repair runs only for the answers that
        // need it, so the common case pays nothing.
        if (IsOddMemberError(parseError_)) {
            if (std::optional<std::string> repaired = RepairOddMembers(text)) {
                parseError_ = parser_->parse(simdjson::padded_string(*repaired)).get(root_);
            }
        }
    }
    static bool IsOddMemberError(simdjson::error_code error) {
        return error == simdjson::STRING_ERROR || error == simdjson::UTF8_ERROR ||
               error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE;
    }
    static simdjson::dom::parser& ThreadParser() {
        thread_local simdjson::dom::parser parser;
        return parser;
    }
    static bool& ThreadParserBusy() {
        thread_local bool busy = false;
        return busy;
    }

    std::unique_ptr<simdjson::dom::parser> own_;
    simdjson::dom::parser* parser_ = nullptr;
    simdjson::dom::element root_;
    simdjson::error_code parseError_ = simdjson::SUCCESS;
};

// Runs a reading step and reports the reader's own failures (bad JSON, missing member) as JsonException.
template <class F>
decltype(auto) Guarded(F&& read) {
    try {
        return std::forward<F>(read)();
    } catch (const simdjson::simdjson_error& e) {
        throw JsonException(e.what());
    }
}

// A whole answer holding one object, converted into a record.
template <MappedRecord T>
T FromJson(std::string_view text) {
    JsonDocument document(text);
    return Guarded([&] {
        T record{};
        ReadInto(record, document.Root());
        return record;
    });
}

}  // namespace orbilan::json
