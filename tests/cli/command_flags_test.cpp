// The flags each command reads against the flags its dispatch accepts: the handlers'
// sources are read (the option members each one touches, through the helpers it hands the
// whole record to) and every flag that writes one of those members must pass the
// dispatcher's test, so no flag a handler reads is refused as unknown. Then every command
// is run with a flag no command has, and with --help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/mcp/mcp_envelopes.h"
#include "core/update/release_settings.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// TEXT with its comments blanked (string and character literals kept whole).
std::string without_comments(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == '\\') ++i;
            }
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i) {
                if (out[i] != '\n') out[i] = ' ';
            }
            --i;
        }
    }
    return out;
}

// The index just past the bracket that closes the one at OPEN ('{' or '('), literals skipped.
std::size_t past_close(const std::string& s, std::size_t open) {
    const char o = s[open];
    const char c = o == '{' ? '}' : ')';
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\'') {
            const char q = s[i];
            for (++i; i < s.size() && s[i] != q; ++i) {
                if (s[i] == '\\') ++i;
            }
        } else if (s[i] == o) {
            ++depth;
        } else if (s[i] == c && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::size_t skip_space(const std::string& s, std::size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The identifier that ends just before AT (spaces skipped), or empty.
std::string ident_before(const std::string& s, std::size_t at) {
    std::size_t end = at;
    while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && ident_char(s[begin - 1])) --begin;
    return s.substr(begin, end - begin);
}

std::string ident_at(const std::string& s, std::size_t at) {
    std::size_t end = at;
    while (end < s.size() && ident_char(s[end])) ++end;
    return s.substr(at, end - at);
}

// One function that takes an option record: the record's parameter name and its body.
struct Reader {
    std::string param;
    std::string body;
};

// Every function definition in TEXT whose parameter list holds KIND NAME ("const
// CliOptions&"), keyed by function name.
void collect_readers(const std::string& text, std::string_view kind,
                     std::multimap<std::string, Reader>& out) {
    for (std::size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) {
        std::size_t p = skip_space(text, at + kind.size());
        const std::string param = ident_at(text, p);
        if (param.empty()) continue;
        // The '(' that opens this parameter list.
        int depth = 0;
        std::size_t open = at;
        while (open > 0) {
            --open;
            if (text[open] == ')') ++depth;
            if (text[open] == '(' && depth-- == 0) break;
            if (text[open] == ';' || text[open] == '{' || text[open] == '}') {
                open = std::string::npos;
                break;
            }
        }
        if (open == std::string::npos || text[open] != '(') continue;
        const std::string name = ident_before(text, open);
        std::size_t after = skip_space(text, past_close(text, open));
        if (text.compare(after, 5, "const") == 0) after = skip_space(text, after + 5);
        if (after >= text.size() || text[after] != '{') continue;
        out.emplace(name, Reader{param, text.substr(after, past_close(text, after) - after)});
    }
}

// The members read through PARAM in BODY ("stair" or "stair.total_rise"), and the names of
// the functions PARAM is handed to whole.
void member_reads(const Reader& r, std::set<std::string>& members, std::set<std::string>& calls) {
    const std::string& b = r.body;
    for (std::size_t at = b.find(r.param); at != std::string::npos; at = b.find(r.param, at + 1)) {
        if (at > 0 && (ident_char(b[at - 1]) || b[at - 1] == '.')) continue;
        std::size_t end = at + r.param.size();
        if (end < b.size() && ident_char(b[end])) continue;
        std::size_t dot = skip_space(b, end);
        if (dot < b.size() && b[dot] == '.') {
            std::string member = ident_at(b, skip_space(b, dot + 1));
            const std::size_t next = skip_space(b, skip_space(b, dot + 1) + member.size());
            if (next < b.size() && b[next] == '.' && (next + 1 >= b.size() || b[next + 1] != '.')) {
                const std::string sub = ident_at(b, skip_space(b, next + 1));
                if (!sub.empty()) member += "." + sub;
            }
            if (!member.empty()) members.insert(member);
            continue;
        }
        // Handed whole to a call: the name before the unclosed '(' that holds it.
        int depth = 0;
        for (std::size_t i = at; i > 0; --i) {
            const char c = b[i - 1];
            if (c == ')') ++depth;
            if (c == ';' || c == '{' || c == '}') break;
            if (c == '(' && depth-- == 0) {
                const std::string callee = ident_before(b, i - 1);
                if (!callee.empty()) calls.insert(callee);
                break;
            }
        }
    }
}

struct Sources {
    std::multimap<std::string, Reader> handlers;  // functions taking const CliOptions&
    std::map<std::string, std::set<std::string>> flag_members;  // flag word -> members
    std::map<std::string, std::string> handler_of;               // command words -> handler
};

const Sources& sources() {
    static const Sources s = [] {
        Sources out;
        const fs::path root = ZELKOR_SOURCE_DIR;
        std::multimap<std::string, Reader> flag_readers;
        for (const auto& e : fs::recursive_directory_iterator(root / "cli")) {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
            const std::string text = without_comments(read_text(e.path()));
            collect_readers(text, "const CliOptions&", out.handlers);
            if (e.path().filename().string().rfind("flags_", 0) == 0) {
                collect_readers(text, "CliOptions&", flag_readers);
            }
        }
        // The flag rows: the members their readers write (ZF accessors and named readers).
        for (const auto& e : fs::directory_iterator(root / "cli")) {
            if (e.path().filename().string().rfind("flags_", 0) != 0) continue;
            const std::string text = without_comments(read_text(e.path()));
            for (std::size_t at = text.find("{\"--"); at != std::string::npos;
                 at = text.find("{\"--", at + 1)) {
                const std::string row = text.substr(at, past_close(text, at) - at);
                const std::string word = row.substr(2, row.find('"', 2) - 2);
                std::set<std::string>& members = out.flag_members[word];
                for (std::size_t z = row.find("ZF("); z != std::string::npos;
                     z = row.find("ZF(", z + 1)) {
                    std::string member = ident_at(row, skip_space(row, z + 3));
                    const std::size_t dot = skip_space(row, z + 3) + member.size();
                    if (dot < row.size() && row[dot] == '.') member += "." + ident_at(row, dot + 1);
                    members.insert(member);
                }
                for (const auto& [name, reader] : flag_readers) {
                    const std::size_t n = row.find(name);
                    if (n == std::string::npos || ident_char(row[n - 1]) ||
                        ident_char(row[n + name.size()])) {
                        continue;
                    }
                    std::set<std::string> calls;
                    member_reads(reader, members, calls);
                }
            }
        }
        // The registry's rows and the bound rows: the handler is the last run_/cmd_ name.
        for (const char* file : {"cli/command_registry.cpp", "cli/commands/joinery_tidy_rows.cpp"}) {
            const std::string text = without_comments(read_text(root / file));
            for (std::size_t at = text.find("\n    {\""); at != std::string::npos;
                 at = text.find("\n    {\"", at + 1)) {
                const std::size_t open = at + 5;
                const std::string row = text.substr(open, past_close(text, open) - open);
                const std::string words = row.substr(2, row.find('"', 2) - 2);
                std::string handler;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    if (row[i] == '"') {
                        for (++i; i < row.size() && row[i] != '"'; ++i) {
                            if (row[i] == '\\') ++i;
                        }
                        continue;
                    }
                    if (ident_char(row[i]) && (i == 0 || !ident_char(row[i - 1]))) {
                        const std::string id = ident_at(row, i);
                        if (id.rfind("run_", 0) == 0 || id.rfind("cmd_", 0) == 0) handler = id;
                        i += id.size() - 1;
                    }
                }
                if (!handler.empty()) out.handler_of[words] = handler;
            }
        }
        return out;
    }();
    return s;
}

// The members the handler NAME reads, through every function it hands the record to.
void handler_reads(const std::string& name, std::set<std::string>& seen,
                   std::set<std::string>& members) {
    if (!seen.insert(name).second) return;
    const auto [first, last] = sources().handlers.equal_range(name);
    for (auto it = first; it != last; ++it) {
        std::set<std::string> calls;
        member_reads(it->second, members, calls);
        for (const std::string& call : calls) handler_reads(call, seen, members);
    }
}

// A read of "a" covers the flags writing "a" and "a.x"; a read of "a.x" those writing "a.x"
// and "a" whole.
bool covers(const std::string& read, const std::string& written) {
    if (read == written) return true;
    if (written.size() > read.size() && written.compare(0, read.size(), read) == 0 &&
        written[read.size()] == '.') {
        return true;
    }
    return read.size() > written.size() && read.compare(0, written.size(), written) == 0 &&
           read[written.size()] == '.';
}

// Flags a handler is handed but does not act on: the static reading takes a record handed
// whole as read whole.
const std::set<std::pair<std::string, std::string>> kHandedNotRead = {
    // The bevel row serves both commands; only rounding reads the segment count.
    {"chamfer-edges", "--round-segments"},
    // The plan cursor takes the whole plan record and reads only its section height.
    {"plan-draft", "--no-beyond"},
    {"plan-draft", "--no-hatch"},
    {"plan-draft", "--plan-above"},
};

TEST(CommandFlags, NoFlagAHandlerReadsIsRefused) {
    const Sources& s = sources();
    ASSERT_GT(s.handler_of.size(), 150u);
    ASSERT_GT(s.flag_members.size(), 200u);
    std::size_t checked = 0;
    for (const CommandSpec& spec : command_registry()) {
        if (spec.words.empty() || spec.handler == nullptr) continue;
        const auto h = s.handler_of.find(std::string(spec.words));
        ASSERT_NE(h, s.handler_of.end()) << spec.words;
        ASSERT_GT(s.handlers.count(h->second), 0u) << spec.words << " " << h->second;
        std::set<std::string> seen, members;
        handler_reads(h->second, seen, members);
        for (const auto& [word, written] : s.flag_members) {
            bool read = false;
            for (const std::string& m : members) {
                for (const std::string& w : written) read = read || covers(m, w);
            }
            if (!read) continue;
            const std::string command(spec.words.substr(0, spec.words.find('|')));
            if (kHandedNotRead.count({command, word}) != 0) continue;
            ++checked;
            EXPECT_TRUE(command_reads_flag(command_registry(), spec, word))
                << spec.words << " reads " << word << " (through " << h->second << ")";
        }
    }
    EXPECT_GT(checked, 500u);
}

// Every command's word, the first of its aliases.
std::vector<std::string> scanned_commands() {
    std::vector<std::string> words;
    for (const CommandSpec& spec : command_registry()) {
        if (spec.words.empty() || spec.handler == nullptr) continue;
        words.emplace_back(spec.words.substr(0, spec.words.find('|')));
    }
    return words;
}

std::vector<fs::path> entries_of(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != ".stdout" && name != ".stderr") names.push_back(e.path().filename());
    }
    return names;
}

TEST(CommandFlags, EveryCommandRefusesAFlagNoCommandHasAndWritesNothing) {
    char folder[] = "/tmp/zelkor_cli_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path dir(folder);
    std::ofstream(dir / "m.zelk") << "not a model";
    for (const std::string& word : scanned_commands()) {
        // With an input and an output named, a command that ran would read or write them.
        const test::Run r =
            test::run_cli_in(dir, {word, "--no-such-flag", "--in", "m.zelk", "--out", "o.zelk"});
        EXPECT_EQ(r.code, 1) << word;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_EQ(r.err, "zelkor_cli: unknown option --no-such-flag for " + word + "\n") << word;
        EXPECT_EQ(entries_of(dir), std::vector<fs::path>{"m.zelk"}) << word;
    }
    fs::remove_all(dir);
}

TEST(CommandFlags, HelpPrintsTheCommandsOwnEntry) {
    char folder[] = "/tmp/zelkor_cli_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path dir(folder);
    for (const CommandSpec& spec : command_registry()) {
        if (spec.words.empty() || (spec.handler == nullptr && spec.early == nullptr)) continue;
        const std::string word(spec.words.substr(spec.words.rfind('|') + 1));
        const std::string entry = command_usage_text(spec);
        EXPECT_EQ(entry.rfind("  zelkor_cli " + std::string(spec.words), 0), 0u) << word;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"help", word}, std::vector<std::string>{word, "--help"}}) {
            const test::Run r = test::run_cli_in(dir, args);
            EXPECT_EQ(r.code, 0) << word;
            // The entry, then one line that names the command with the flags it reads.
            EXPECT_EQ(r.out.rfind(entry, 0), 0u) << word;
            const std::string tail = r.out.substr(std::min(entry.size(), r.out.size()));
            EXPECT_EQ(tail.rfind("      # " + args[args[0] == "help" ? 1 : 0] + " reads", 0), 0u)
                << word << ": " << tail;
            EXPECT_EQ(tail.find('\n'), tail.size() - 1) << word;
            EXPECT_EQ(r.err, "") << word;
        }
    }
    EXPECT_EQ(entries_of(dir), std::vector<fs::path>{});
    fs::remove_all(dir);
}

TEST(CommandFlags, VersionHelpOfUnknownWordsAndTheServersUsage) {
    char folder[] = "/tmp/zelkor_cli_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path dir(folder);
    test::Run r = test::run_cli_in(dir, {"--version"});
    EXPECT_EQ(r.code, 0);
    // One version: the build setting the updater compares announcements with, which the
    // MCP server's handshake gives too.
    EXPECT_EQ(r.out, std::string("zelkor_cli ") + kAppVersion + "\n");
    EXPECT_NE(std::string(kAppVersion).find('.'), std::string::npos);
    EXPECT_NE(mcp_initialize_result("2025-06-18")
                  .find(std::string("\"serverInfo\":{\"name\":\"zelkor\",\"version\":\"") +
                        kAppVersion + "\"}"),
              std::string::npos);
    r = test::run_cli_in(dir, {"help", "face-pushpul"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelkor_cli: unknown command 'face-pushpul' (did you mean 'face-pushpull'?)\n");
    // The server is not started: its entry is printed and the run ends at once.
    r = test::run_cli_in(dir, {"mcp", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("  zelkor_cli mcp  # run as an MCP server", 0), 0u) << r.out;
    fs::remove_all(dir);
}

TEST(CommandFlags, MisspeltFlagsNameTheNearestFlagOfTheCommand) {
    char folder[] = "/tmp/zelkor_cli_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path dir(folder);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"still", "--sizee", "100x100", "--out", "s.bmp"},
         "zelkor_cli: unknown option --sizee for still (did you mean --size?)\n"},
        // A misspelt required flag is named before the missing one is refused.
        {{"face-pushpull", "--face", "0", "--distanc", "3"},
         "zelkor_cli: unknown option --distanc for face-pushpull (did you mean --distance?)\n"},
        {{"scenes", "--ad", "--name", "X"},
         "zelkor_cli: unknown option --ad for scenes (did you mean --add?)\n"},
        // A flag of other commands, far from every flag of this one.
        {{"create-rect", "--at", "0,0,0", "--width", "10", "--depth", "8", "--segments", "7"},
         "zelkor_cli: unknown option --segments for create-rect\n"},
        {{"stats", "--foo"}, "zelkor_cli: unknown option --foo for stats\n"},
    };
    for (const Case& c : cases) {
        const test::Run r = test::run_cli_in(dir, c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(entries_of(dir), std::vector<fs::path>{});
    fs::remove_all(dir);
}

TEST(CommandFlags, AChangeWithoutOutSaysNothingWasSaved) {
    char folder[] = "/tmp/zelkor_cli_flags_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path dir(folder);
    ASSERT_EQ(test::run_cli_in(dir, {"new", "--out", "m.zelk"}).code, 0);
    ASSERT_EQ(test::run_cli_in(dir, {"create-rect", "--in", "m.zelk", "--at", "0,0,0", "--width",
                                     "2", "--depth", "2", "--out", "m.zelk"})
                  .code,
              0);
    struct Case {
        std::vector<std::string> args;
        bool note;
    };
    const std::vector<Case> cases = {
        {{"tags", "m.zelk", "--add", "--name", "A"}, true},
        {{"tags", "m.zelk", "--add", "--name", "A", "--out", "t.zelk"}, false},
        {{"tags", "m.zelk"}, false},               // a listing
        {{"tags", "m.zelk", "--name", "Layer0"}, false},  // one tag shown
        {{"layers", "m.zelk", "--layer", "0", "--visible", "off"}, true},
        {{"harden", "m.zelk"}, true},
        {{"clear-guides", "m.zelk"}, true},
        {{"mesh-volume", "m.zelk"}, false},  // reads only
        {{"lights", "m.zelk", "--add", "--enabled", "off"}, true},
        {{"dim-reanchor", "m.zelk"}, false},  // a check
        {{"dim-reanchor", "m.zelk", "--fix"}, true},
    };
    for (const Case& c : cases) {
        const test::Run r = test::run_cli_in(dir, c.args);
        EXPECT_EQ(r.code, 0) << test::joined_args(c.args) << r.err;
        EXPECT_EQ(r.unsaved_note, c.note) << test::joined_args(c.args);
        EXPECT_EQ(r.err, "") << test::joined_args(c.args);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zelkor
