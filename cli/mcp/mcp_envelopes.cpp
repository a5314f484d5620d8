#include "cli/mcp/mcp_envelopes.h"

#include <charconv>

#include "core/foundation/utf8.h"

namespace zelkor {

std::string json_quote(std::string_view text) {
    std::string out = "\"";
    out += json_escape_string(repair_utf8(text));
    out += '"';
    return out;
}

std::string mcp_id_text(const JsonValue* id) {
    if (id == nullptr) return "null";
    if (id->is_string()) return json_quote(id->string);
    if (id->is_number()) {
        // The whole "%.0f" text: a double below 1.8e308 has at most 309
        // digits and a sign. to_chars with a precision prints what printf
        // does in the "C" locale.
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, id->number, std::chars_format::fixed, 0);
        if (r.ec == std::errc()) return std::string(buf, r.ptr);
    }
    return "null";
}

std::string jsonrpc_result(std::string_view id_text, std::string_view result) {
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
    out += id_text;
    out += ",\"result\":";
    out += result;
    out += '}';
    return out;
}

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
        ",\"capabilities\":{\"tools\":{}},\"serverInfo\":{\"name\":\"zelkor\",\"version\":"
        "\"1.1.0\"},\"instructions\":";
    out += json_quote(kInstructions);
    out += '}';
    return out;
}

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
