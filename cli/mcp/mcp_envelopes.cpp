/*
 * Builds JSON reply texts by concatenation and cuts members and items out of JSON text without
 * re-serialising them. The scanning half is a set of skip functions that each take a position and
 * return the one just past what they skipped, never beyond the end of the text; json_member_text
 * and json_item_texts step through an object or array with them and return views into the caller's
 * text, which must outlive them. The building half pastes finished JSON as it stands and sends
 * free text through json_quote. No state is kept between calls.
 */
#include "cli/mcp/mcp_envelopes.h"

#include "core/foundation/utf8.h"
#include "core/update/release_settings.h"

namespace zelkor {

std::string json_quote(std::string_view text) {
    std::string out = "\"";
    out += json_escape_string(repair_utf8(text));
    out += '"';
    return out;
}

namespace {

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view t, std::size_t i) {
    while (i < t.size() && is_json_space(t[i])) ++i;
    return i;
}

// The end of the string that opens at I (its closing quote included).
std::size_t skip_string(std::string_view t, std::size_t i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
        } else if (t[i] == '"') {
            return i + 1;
        }
    }
    return t.size();
}

// The end of the value that starts at I. The text is valid JSON, so nesting is
// followed by counting brackets outside strings (no recursion: any depth).
std::size_t skip_value(std::string_view t, std::size_t i) {
    if (i >= t.size()) return i;
    if (t[i] == '"') return skip_string(t, i);
    if (t[i] == '{' || t[i] == '[') {
        // Depth becomes 1 at the opening bracket, so the decrement below reaches 0 exactly at its
        // partner. The two bracket kinds share one count, which is enough for text already known
        // to be valid.
        std::size_t depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            // Strings are jumped whole, so brackets inside them do not count: {"a":"}"} ends at 9,
            // not at the brace in the string.
            if (c == '"') {
                i = skip_string(t, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        // The text ended before the brackets closed; what there is of the value counts as the
        // value.
        return i;
    }
    while (i < t.size() && !is_json_space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
    return i;
}

}  // namespace

std::string_view json_member_text(std::string_view object_text, std::string_view key) {
    std::string_view found;
    std::size_t i = skip_space(object_text, 0);
    if (i >= object_text.size() || object_text[i] != '{') return found;
    i = skip_space(object_text, i + 1);
    // Each turn consumes at least a key's opening quote, so the loop ends on any input; a closing
    // brace, or anything else that is not a quote, stops it.
    while (i < object_text.size() && object_text[i] == '"') {
        const std::size_t key_end = skip_string(object_text, i);
        JsonValue name;
        const bool same = json_parse(object_text.substr(i, key_end - i), name) &&
                          name.is_string() && name.string == key;
        i = skip_space(object_text, key_end);
        if (i < object_text.size() && object_text[i] == ':') ++i;
        i = skip_space(object_text, i);
        const std::size_t value_end = skip_value(object_text, i);
        // No early return: a later member of the same name overwrites the view, so {"id":1,"id":2}
        // gives 2.
        if (same) found = object_text.substr(i, value_end - i);
        i = skip_space(object_text, value_end);
        if (i < object_text.size() && object_text[i] == ',') i = skip_space(object_text, i + 1);
    }
    return found;
}

std::vector<std::string_view> json_item_texts(std::string_view array_text) {
    std::vector<std::string_view> items;
    std::size_t i = skip_space(array_text, 0);
    if (i >= array_text.size() || array_text[i] != '[') return items;
    i = skip_space(array_text, i + 1);
    while (i < array_text.size() && array_text[i] != ']') {
        const std::size_t end = skip_value(array_text, i);
        // skip_value does not move on a stray comma or closing brace, as in [,1]; without this
        // check the loop would push empty items for ever.
        if (end == i) break;  // not valid JSON after all: stop rather than loop
        // Commas inside strings and nested arrays do not split: [1, "a,b", [2,3]] gives three
        // items, 1, "a,b" and [2,3].
        items.push_back(array_text.substr(i, end - i));
        i = skip_space(array_text, end);
        if (i < array_text.size() && array_text[i] == ',') i = skip_space(array_text, i + 1);
    }
    return items;
}

std::string mcp_id_text(const JsonValue* id, std::string_view raw) {
    // An empty RAW would leave nothing after "id": in the envelope and make the reply invalid
    // JSON.
    if (id == nullptr || raw.empty()) return "null";
    if (id->is_number()) return std::string(raw);
    if (id->is_string()) {
        // The sender's own text, unless its bytes are not well-formed UTF-8.
        if (repair_utf8(raw) == raw) return std::string(raw);
        // Uses the decoded string, since RAW already carries quotes and escapes that json_quote
        // would escape a second time.
        return json_quote(id->string);
    }
    return "null";
}

// ID_TEXT and RESULT are pasted unquoted, so both must already be complete JSON, as mcp_id_text
// and mcp_tool_result return them.
std::string jsonrpc_result(std::string_view id_text, std::string_view result) {
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
    out += id_text;
    out += ",\"result\":";
    out += result;
    out += '}';
    return out;
}

// Only MESSAGE is plain text and gets quoted. With id 7, code -32601 and message x, the reply is
// {"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"x"}}.
std::string jsonrpc_error(std::string_view id_text, int code, std::string_view message) {
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
    out += id_text;
    out += ",\"error\":{\"code\":";
    out += std::to_string(code);
    out += ",\"message\":";
    out += json_quote(message);
    out += "}}";
    return out;
}

// Gives only the result value; jsonrpc_result must still wrap it. A failed tool is thus reported
// inside a successful JSON-RPC reply, through isError.
std::string mcp_tool_result(std::string_view text, bool is_error) {
    std::string out = "{\"content\":[{\"type\":\"text\",\"text\":";
    out += json_quote(text);
    out += "}],\"isError\":";
    out += is_error ? "true" : "false";
    out += '}';
    return out;
}

std::string mcp_initialize_result(std::string_view protocol_version) {
    static constexpr std::string_view kInstructions =
        "Tools that drive Zelkor, a building modeller: create, edit, inspect, import/export and "
        "render .zelk models. Call zelkor_help first for the command list; start a drawing with "
        "zelkor_run [\"new\",\"--out\",\"name.zelk\"] and keep passing --in/--out that file.";
    std::string out = "{\"protocolVersion\":";
    out += json_quote(protocol_version);
    out +=
        ",\"capabilities\":{\"tools\":{}},\"serverInfo\":{\"name\":\"zelkor\",\"version\":";
    // The server is the program: it gives the version --version and the updater give.
    out += json_quote(kAppVersion);
    out += "},\"instructions\":";
    out += json_quote(kInstructions);
    out += '}';
    return out;
}

// The view points at static storage and stays valid for the whole run. In these raw strings a
// backslash before a quote reaches the wire, where JSON needs it. The json delimiter is required
// because the text itself contains a closing parenthesis followed by a quote, which would end a
// plain raw string.
std::string_view mcp_tools_list() {
    // One line on the wire; split here only for reading.
    static constexpr std::string_view kTools =
        R"json({"tools":[)json"
        R"json({"name":"zelkor_help",)json"
        R"json("description":"Return the full zelkor_cli command reference: every)json"
        R"json( subcommand (create geometry, push/pull, offset, cut openings, place doors)json"
        R"json( and windows, arrays, materials, layers, tags, scenes, sections,)json"
        R"json( import/export DXF/OBJ/glTF/STL/PLY, renders, stats and inspection) with)json"
        R"json( its flags. Call this first to learn exact flag names.",)json"
        R"json("inputSchema":{"type":"object","properties":{},"additionalProperties":false})json"
        R"json(},)json"
        R"json({"name":"zelkor_run",)json"
        R"json("description":"Run one zelkor_cli command to draw, edit, inspect,)json"
        R"json( import/export or render a Zelkor (.zelk) model. Pass the command and its)json"
        R"json( flags as separate strings. Start a drawing with)json"
        R"json( args=[\"new\",\"--out\",\"room.zelk\"], then pass --in room.zelk --out)json"
        R"json( room.zelk to each command so they build on each other (a command given no)json"
        R"json( --in starts from a demo townhouse instead). e.g.)json"
        R"json( args=[\"create-rect\",\"--at\",\"0,0,0\",\"--width\",\"6\",\"--depth\",\"4\)json"
        R"json(",\"--in\",\"room.zelk\",\"--out\",\"room.zelk\"]. Open the result in the)json"
        R"json( Zelkor app to see it.",)json"
        R"json("inputSchema":{"type":"object",)json"
        R"json("properties":{)json"
        R"json("args":{"type":"array","items":{"type":"string"},"minItems":1,"description":)json"
        R"json("argv after zelkor_cli, one flag or value per item"},)json"
        R"json("cwd":{"type":"string","description":"Directory relative --in/--out paths)json"
        R"json( resolve against (default: the directory the AI app started the server)json"
        R"json( in)"},)json"
        R"json("timeout_ms":{"type":"number","description":"Kill the command after this)json"
        R"json( many milliseconds (default 300000)"}},)json"
        R"json("required":["args"],"additionalProperties":false}}]})json";
    return kTools;
}

}  // namespace zelkor
