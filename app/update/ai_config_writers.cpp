/*
 * Edits configuration text so that an outside AI app can start this program's MCP server, and
 * reads and writes the files that hold such text. The TOML edit walks the text line by line: the
 * key and header parsers tell which table a line belongs to, while a scan state carried between
 * lines tells whether a string or array is still open. Lines of the server's old tables are
 * dropped, the others are kept as they stand, and a fresh table goes at the end. The JSON edit
 * parses the whole text, changes two members of one entry and prints the result. Both edits fill
 * their output only on success, so a caller can stop on false before it touches the file.
 */
#include "app/update/ai_config_writers.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <system_error>

#include "core/foundation/json.h"
#include "core/foundation/utf8.h"
#include "platform/files.h"

namespace zelkor {

namespace fs = std::filesystem;

// A literal string has no escapes, so C:\a is written as 'C:\a' unchanged. Text with a single
// quote or a line feed cannot be held that way and takes the escaped form: it's\x becomes
// "it's\\x".
std::string toml_quote(std::string_view text) {
    if (text.find('\'') == std::string_view::npos && text.find('\n') == std::string_view::npos)
        return "'" + std::string(text) + "'";
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

namespace {

// What the scan of the lines before a given line leaves open: a multi-line
// string, or arrays whose closing bracket is on a later line. A line that
// starts inside one of them is a continuation, never a header or a key.
struct TomlScan {
    // Only the triple-quoted forms need a state here, because a one-line string cannot reach the
    // next line.
    enum class String { none, multi_basic, multi_literal } string = String::none;
    // Square and curly brackets share one count; whether a closer matches its opener is not
    // checked.
    int depth = 0;  // open brackets and braces of values

    bool open() const { return string != String::none || depth > 0; }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Explicit ASCII ranges keep the test independent of the locale. A dot is not included, since it
// separates the parts of a dotted key.
bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void skip_blanks(std::string_view line, std::size_t& i) {
    while (i < line.size() && is_blank(line[i])) ++i;
}

// A basic (double-quoted) key from LINE[i] (the opening quote) with its
// escapes resolved; false when it does not close on the line or an escape is
// not one of TOML's.
bool parse_basic_key(std::string_view line, std::size_t& i, std::string& out) {
    ++i;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // A backslash as the last character of the line has no escape letter to read.
        if (i + 1 >= line.size()) return false;
        const char e = line[i + 1];
        i += 2;
        switch (e) {
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'f': out += '\f'; break;
            case 'r': out += '\r'; break;
            case 'e': out += '\x1b'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'u':
            case 'U': {
                const std::size_t digits = e == 'u' ? 4 : 8;
                // This check must come before from_chars, which is handed a range of exactly that
                // many characters and would otherwise read past the line.
                if (i + digits > line.size()) return false;
                std::uint32_t cp = 0;
                const char* first = line.data() + i;
                const auto [end, ec] = std::from_chars(first, first + digits, cp, 16);
                if (ec != std::errc() || end != first + digits) return false;
                // Surrogates and values above 0x10FFFF are not Unicode characters and have no
                // valid UTF-8 form.
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                append_utf8(static_cast<char32_t>(cp), out);
                i += digits;
                break;
            }
            default: return false;
        }
    }
    return false;
}

// A dotted key from LINE[i]: its parts, unquoted, in SEGMENTS; I ends after
// the key and the blanks behind it. False when no key stands there.
bool parse_key(std::string_view line, std::size_t& i, std::vector<std::string>& segments) {
    // Cleared on entry, so a caller can use the same vector for line after line. After a false
    // return it may hold the parts read so far.
    segments.clear();
    while (true) {
        skip_blanks(line, i);
        if (i >= line.size()) return false;
        std::string part;
        if (line[i] == '"') {
            if (!parse_basic_key(line, i, part)) return false;
        } else if (line[i] == '\'') {
            // A literal key has no escapes, so the next single quote ends it whatever stands
            // before it.
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos) return false;
            part.assign(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const std::size_t start = i;
            while (i < line.size() && is_bare_key_char(line[i])) ++i;
            // An empty bare part means no key, as at the second dot of a..b or on a line that
            // starts with an equals sign.
            if (i == start) return false;
            part.assign(line.substr(start, i - start));
        }
        segments.push_back(std::move(part));
        skip_blanks(line, i);
        // Blanks around the dot are allowed and quoted dots do not split: a . "b.c" gives the two
        // parts a and b.c.
        if (i < line.size() && line[i] == '.') {
            ++i;
            continue;
        }
        return true;
    }
}

// Follows LINE from I to its end through strings, comments and brackets,
// carrying an open multi-line string or array over to the next line.
void scan_value(std::string_view line, std::size_t i, TomlScan& scan) {
    const std::size_t n = line.size();
    while (i < n) {
        if (scan.string == TomlScan::String::multi_basic || scan.string == TomlScan::String::multi_literal) {
            const bool basic = scan.string == TomlScan::String::multi_basic;
            const char q = basic ? '"' : '\'';
            while (i < n) {
                // Skipping the escaped character keeps an escaped quote from counting towards the
                // closing three. Literal strings have no escapes, so there the backslash is plain
                // text.
                if (basic && line[i] == '\\') {
                    i += 2;
                    continue;
                }
                // With four quotes in a row the first three close the string here and the loop
                // below takes the fourth. Left unread, it would look like the start of a new
                // string.
                if (line[i] == q && i + 2 < n && line[i + 1] == q && line[i + 2] == q) {
                    i += 3;
                    // Up to two more quotes belong to the string's content.
                    for (int extra = 0; extra < 2 && i < n && line[i] == q; ++extra) ++i;
                    scan.string = TomlScan::String::none;
                    break;
                }
                ++i;
            }
            continue;
        }
        const char c = line[i];
        // Reached only outside strings, so the hash starts a comment. The depth stays as it is,
        // because an array may go on after a commented line.
        if (c == '#') return;
        if (c == '"' || c == '\'') {
            if (i + 2 < n && line[i + 1] == c && line[i + 2] == c) {
                scan.string = c == '"' ? TomlScan::String::multi_basic : TomlScan::String::multi_literal;
                i += 3;
                continue;
            }
            ++i;
            while (i < n && line[i] != c) i += (c == '"' && line[i] == '\\') ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '[' || c == '{') ++scan.depth;
        // A stray closer is ignored; the count must not fall below 0, or a later opener would seem
        // already closed.
        if ((c == ']' || c == '}') && scan.depth > 0) --scan.depth;
        ++i;
    }
}

// The key path of a table header line (LINE trimmed, starting with '['), or
// false when the line is not a well-formed header.
bool parse_header(std::string_view line, std::vector<std::string>& path) {
    // Starts behind the first bracket. For an array of tables such as [[a.b]] a second bracket is
    // skipped, and two closing ones are then required.
    std::size_t i = 1;
    const bool array = line.size() > 1 && line[1] == '[';
    if (array) i = 2;
    if (!parse_key(line, i, path)) return false;
    if (i >= line.size() || line[i] != ']') return false;
    ++i;
    if (array) {
        if (i >= line.size() || line[i] != ']') return false;
        ++i;
    }
    skip_blanks(line, i);
    // Only a comment may follow the closing bracket.
    return i == line.size() || line[i] == '#';
}

// The result is a view into the same buffer as S. write_mcp_toml_entry relies on that when it
// subtracts pointers to find the offset in the line.
std::string_view trim_for_test(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

}  // namespace

bool write_mcp_toml_entry(std::string_view existing, std::string_view name, std::string_view command,
                          const std::vector<std::string>& arguments, std::string& out, std::string& reason) {
    // Compares only the first two parts, so a sub-table like [mcp_servers.zelkor.env] belongs to
    // the server as well, while [mcp_servers.zelkor2] does not.
    const auto ours = [&](const std::vector<std::string>& path) {
        return path.size() >= 2 && path[0] == "mcp_servers" && path[1] == name;
    };
    std::string kept;
    kept.reserve(existing.size() + 1);
    bool inside = false;
    TomlScan scan;
    std::vector<std::string> table;  // the key path of the current table
    std::vector<std::string> key;
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < existing.size()) {
        std::size_t end = existing.find('\n', pos);
        if (end == std::string_view::npos) end = existing.size();
        const std::string_view line = existing.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        // Must be tested before looking for headers: inside a multi-line string or array, a line
        // that begins with a bracket is content, and taking it for a header would drop or keep the
        // wrong lines.
        if (scan.open()) {
            scan_value(line, 0, scan);
        } else {
            std::string_view t = trim_for_test(line);
            // A byte-order mark before the first line is not part of its key.
            if (line_number == 1 && t.substr(0, 3) == "\xEF\xBB\xBF") t = trim_for_test(t.substr(3));
            if (!t.empty() && t[0] == '[') {
                std::vector<std::string> path;
                if (parse_header(t, path)) {
                    inside = ours(path);
                    table = std::move(path);
                } else {
                    // Not a header a reader would accept: another table's business.
                    inside = false;
                    // No key path beginning with a line feed can match mcp_servers, so keys under
                    // this line cannot cause a refusal.
                    table.assign(1, std::string("\n"));
                }
            } else if (!t.empty() && t[0] != '#') {
                std::size_t i = static_cast<std::size_t>(t.data() - line.data());
                if (parse_key(line, i, key) && i < line.size() && line[i] == '=') {
                    // Keys in the server's own tables need no check, as those lines are dropped.
                    // Elsewhere the table path and the key are joined: zelkor.command under
                    // [mcp_servers] gives mcp_servers, zelkor, command, which is refused.
                    if (!inside) {
                        std::vector<std::string> full = table;
                        full.insert(full.end(), key.begin(), key.end());
                        if (ours(full)) {
                            reason = "line " + std::to_string(line_number) + " also defines \"" + std::string(name) +
                                     "\" under [mcp_servers] in a form Zelkor does not rewrite";
                            return false;
                        }
                        if (full.size() == 1 && full[0] == "mcp_servers") {
                            reason = "line " + std::to_string(line_number) +
                                     " writes mcp_servers as one value, so no table can be added to it";
                            return false;
                        }
                    }
                    scan_value(line, i + 1, scan);
                } else {
                    scan_value(line, i, scan);
                }
            }
        }
        // Runs after the header test, so the header that ends the server's table is itself kept.
        // The raw line is copied, with its byte-order mark or carriage return, and a last line
        // without a line feed gains one.
        if (!inside) {
            kept.append(line);
            kept += '\n';
        }
    }
    // Text appended now would land inside the open value instead of starting a table.
    if (scan.open()) {
        reason = "the file ends inside an unclosed string or array";
        return false;
    }
    while (kept.size() > 1 && kept[kept.size() - 1] == '\n' && kept[kept.size() - 2] == '\n') kept.pop_back();
    // The name goes into the header without quotes, so it must consist of bare key characters.
    std::string block = "[mcp_servers." + std::string(name) + "]\ncommand = " + toml_quote(command) + "\nargs = [";
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (k) block += ", ";
        block += toml_quote(arguments[k]);
    }
    block += "]\n";
    // The trailing line feeds were cut to one, so the extra one makes a single empty line: "a = 1"
    // with three line feeds is followed by one blank line and the block. A second run removes the
    // block, trims again and gives the same text.
    out = kept.empty() ? block : kept + "\n" + block;
    return true;
}

bool merge_mcp_json_entry(std::string_view existing, std::string_view name, std::string_view command,
                          const std::vector<std::string>& arguments, std::string& out, std::string& reason) {
    // Starts as an empty object, so blank text skips the parser, which is only given text with
    // content.
    JsonValue root = json_object({});
    if (existing.find_first_not_of(" \t\n\r") != std::string_view::npos) {
        std::string error;
        if (!json_parse(existing, root, &error)) {
            reason = "the existing config is not valid JSON (" + error + ")";
            return false;
        }
        if (!root.is_object()) {
            reason = "the existing config is not a JSON object";
            return false;
        }
    }
    JsonValue servers = json_object({});
    if (const JsonValue* found = json_member(root, "mcpServers")) {
        if (!found->is_object()) {
            reason = "\"mcpServers\" in the existing config is not an object";
            return false;
        }
        servers = *found;
    }
    JsonValue entry = json_object({});
    // Starting from the old entry keeps its other members, for example an "env" the user added. An
    // entry that is not an object is replaced.
    if (const JsonValue* found = json_member(servers, name); found && found->is_object()) entry = *found;
    std::vector<JsonValue> args;
    args.reserve(arguments.size());
    for (const std::string& a : arguments) args.push_back(json_string(a));
    entry.members.insert_or_assign("command", json_string(std::string(command)));
    entry.members.insert_or_assign("args", json_array(std::move(args)));
    servers.members.insert_or_assign(std::string(name), std::move(entry));
    // The changed copy goes back into the root last, after the entry has been placed in it.
    root.members.insert_or_assign("mcpServers", std::move(servers));
    out = json_to_string(root, 2) + "\n";
    return true;
}

ConfigRead read_text_file(const fs::path& path, std::string& out, std::string* error) {
    // Reads into a separate buffer, so a failed read adds nothing to OUT.
    std::string bytes;
    std::string why;
    platform::ReadFailure failure;
    if (!platform::read_file(path, bytes, kAiConfigMaxBytes, &why, &failure)) {
        if (failure.problem == platform::ReadProblem::missing) return ConfigRead::missing;
        if (error) *error = why;
        return ConfigRead::failed;
    }
    out += bytes;
    return ConfigRead::read;
}

bool backup_config_file(const fs::path& path, std::string_view text) {
    std::error_code ec;
    // The error code is not looked at here; if the folder could not be made, the write at the end
    // reports the failure.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file is copied by its content. With no
    // file there yet, there is nothing to copy.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::string old;
        if (platform::read_file(path, old, kAiConfigMaxBytes)) {
            fs::path copy = path;
            copy += ".before-zelkor";
            platform::AtomicFileWriter w(copy);
            w.set_permissions(st.st_mode & 0777);
            w.write(old);
            w.commit();  // a copy that cannot be made does not stop the write
        }
    }
    return platform::write_file_atomic(path, text).ok;
}

}  // namespace zelkor
