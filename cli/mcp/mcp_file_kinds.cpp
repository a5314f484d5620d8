#include "cli/mcp/mcp_file_kinds.h"

#include <algorithm>
#include <array>
#include <string>

#include "cli/mcp/mcp_envelopes.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// The heads judged are the first kWriteRuleHeadBytes of a file, as the glTF sentence says.
static_assert(platform::kWriteRuleHeadBytes == 512);

bool starts(std::string_view head, std::string_view prefix) {
    return head.substr(0, prefix.size()) == prefix;
}

// HEAD after the spaces, tabs and line ends that open it.
std::string_view after_blanks(std::string_view head) {
    const std::size_t at = head.find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? std::string_view() : head.substr(at);
}

// The first line of HEAD that holds more than blanks, without its line end.
std::string_view first_line(std::string_view head) {
    head = after_blanks(head);
    return head.substr(0, head.find_first_of("\r\n"));
}

bool same_letters(std::string_view a, std::string_view b, bool any_case) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (any_case) {
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) return false;
    }
    return true;
}

// True when every line of HEAD (the first bytes of a file of SIZE bytes) is blank, a
// comment or a statement of WORDS: a word alone or followed by a blank. The last line is
// judged by what the head holds of it when the head ends inside it (a word cut short still
// counts). A "#!" that opens the file is a script's mark, not a comment.
template <std::size_t N>
bool statement_lines(std::string_view head, std::uint64_t size,
                     const std::array<std::string_view, N>& words, bool any_case) {
    if (starts(head, "#!")) return false;
    const bool whole = size <= head.size();
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        const bool cut = lf == std::string_view::npos && !whole;
        std::string_view line = head.substr(0, lf);
        head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        if (line.empty() || line[0] == '#') continue;
        const std::string_view word = line.substr(0, line.find_first_of(" \t"));
        bool known = false;
        for (const std::string_view w : words) {
            known = known || same_letters(word, w, any_case) ||
                    (cut && word.size() == line.size() && word.size() < w.size() &&
                     same_letters(word, w.substr(0, word.size()), any_case));
        }
        if (!known) return false;
    }
    return true;
}

bool model(std::string_view h, std::uint64_t) {
    return starts(h, "ZELKOR ") || starts(h, "VARNE ");
}
bool bmp(std::string_view h, std::uint64_t) { return starts(h, "BM"); }
bool ppm(std::string_view h, std::uint64_t) { return starts(h, "P6") || starts(h, "P3"); }
bool png(std::string_view h, std::uint64_t) { return starts(h, "\x89PNG\r\n\x1a\n"); }
bool jpeg(std::string_view h, std::uint64_t) { return starts(h, "\xFF\xD8\xFF"); }
bool psd(std::string_view h, std::uint64_t) { return starts(h, "8BPS"); }
bool gif(std::string_view h, std::uint64_t) { return starts(h, "GIF8"); }
bool obj(std::string_view h, std::uint64_t size) {
    static constexpr std::array<std::string_view, 37> kStatements = {
        "v",     "vt",    "vn",      "vp",       "f",        "l",          "p",
        "o",     "g",     "s",       "mg",       "mtllib",   "usemtl",     "maplib",
        "usemap", "cstype", "deg",   "bmat",     "step",     "curv",       "curv2",
        "surf",  "parm",  "trim",    "hole",     "scrv",     "sp",         "end",
        "con",   "bevel", "c_interp", "d_interp", "lod",     "shadow_obj", "trace_obj",
        "ctech", "stech"};
    return statement_lines(h, size, kStatements, false);
}
bool mtl(std::string_view h, std::uint64_t size) {
    // Material libraries are written in either case ("Kd", "kd", "map_Kd").
    static constexpr std::array<std::string_view, 44> kStatements = {
        "newmtl", "Ka",     "Kd",     "Ks",     "Ke",       "Kt",      "Tf",     "Ns",
        "Ni",     "Nr",     "d",      "Tr",     "illum",    "sharpness", "map_Ka", "map_Kd",
        "map_Ks", "map_Ke", "map_Ns", "map_d",  "map_Tr",   "map_bump", "map_refl", "map_aat",
        "bump",   "disp",   "decal",  "refl",   "norm",     "Pr",      "Pm",     "Ps",
        "Pc",     "Pcr",    "aniso",  "anisor", "map_Pr",   "map_Pm",  "map_Ps", "map_Pc",
        "map_Pcr", "map_norm", "map_Kn", "Km"};
    return statement_lines(h, size, kStatements, true);
}
// A glTF file is a JSON object one of whose members is "asset", an object. Writers put it
// first, within the head; one that lies further on cannot be seen, and such a file is not
// shown to be glTF. Any other JSON file, a JSON array or a text that merely opens with a
// brace, is not one.
bool gltf(std::string_view h, std::uint64_t) {
    const std::string_view object = starts(h, "\xEF\xBB\xBF") ? h.substr(3) : h;
    return starts(json_member_text(object, "asset"), "{");
}
bool glb(std::string_view h, std::uint64_t) { return starts(h, "glTF"); }
bool dxf(std::string_view h, std::uint64_t) {
    std::string_view line = first_line(h);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line == "0" || line == "999";
}
bool ply(std::string_view h, std::uint64_t) {
    return starts(h, "ply\n") || starts(h, "ply\r\n");
}
bool stl(std::string_view h, std::uint64_t size) {
    if (starts(h, "solid")) return true;
    if (h.size() < 84) return false;
    std::uint64_t triangles = 0;
    for (int i = 3; i >= 0; --i) triangles = triangles * 256 + static_cast<unsigned char>(h[80 + i]);
    return size == 84 + 50 * triangles;
}
bool xml(std::string_view h, std::uint64_t) {
    h = after_blanks(starts(h, "\xEF\xBB\xBF") ? h.substr(3) : h);
    return starts(h, "<?xml") || starts(h, "<COLLADA");
}

struct Entry {
    std::string_view extension;  // lower case, with its dot
    McpFileKind kind;
};

constexpr McpFileKind kModel{"a Zelkor model", "it does not start \"ZELKOR \"", model};
constexpr McpFileKind kJpeg{"a JPEG picture", "it does not start with the JPEG mark", jpeg};
constexpr McpFileKind kStlKind{"an STL file",
                               "it neither starts \"solid\" nor has the size its triangle count gives",
                               stl};

constexpr std::array<Entry, 18> kKinds = {{
    {".zelk", kModel},
    {".varne", kModel},
    {".bmp", {"a BMP picture", "it does not start \"BM\"", bmp}},
    {".ppm", {"a PPM picture", "it does not start \"P6\" or \"P3\"", ppm}},
    {".png", {"a PNG picture", "it does not start with the PNG signature", png}},
    {".jpg", kJpeg},
    {".jpeg", kJpeg},
    {".tga", {"a Targa picture", "", nullptr}},
    {".psd", {"a Photoshop picture", "it does not start \"8BPS\"", psd}},
    {".gif", {"a GIF picture", "it does not start \"GIF8\"", gif}},
    {".obj", {"an OBJ file", "a line is neither blank, a comment nor an OBJ statement", obj}},
    {".mtl", {"an MTL file", "a line is neither blank, a comment nor an MTL statement", mtl}},
    {".gltf",
     {"a glTF file",
      "it is not a JSON object with an \"asset\" object among the members of its first 512 bytes",
      gltf}},
    {".glb", {"a GLB file", "it does not start \"glTF\"", glb}},
    {".dxf", {"a DXF drawing", "its first line is not the group code 0 or 999", dxf}},
    {".ply", {"a PLY file", "its first line is not \"ply\"", ply}},
    {".stl", kStlKind},
    {".dae", {"a COLLADA file", "it does not start as an XML document", xml}},
}};

// The buffer a .gltf file names beside itself: "<name>.gltf.bin", any bytes.
constexpr McpFileKind kGltfBuffer{"a glTF buffer", "", nullptr};

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

const McpFileKind* mcp_file_kind(const std::filesystem::path& path) {
    const std::string name = lower(path.filename().string());
    const std::string extension = lower(path.extension().string());
    if (name.size() > 9 && name.ends_with(".gltf.bin")) return &kGltfBuffer;
    for (const Entry& e : kKinds) {
        if (e.extension == extension) return &e.kind;
    }
    return nullptr;
}

std::string mcp_kind_mismatch(const std::filesystem::path& path, std::string_view head,
                              std::uint64_t size) {
    const McpFileKind* kind = mcp_file_kind(path);
    if (kind == nullptr) {
        return " is not a file of a kind the console writes (a model, a picture or an export, "
               "told by its extension)";
    }
    if (size == 0) return {};
    std::string why = " is not ";
    if (kind->holds == nullptr) {
        // Any bytes could be a file of the kind, so none show that this one is.
        why = " cannot be told by its bytes to be ";
        why += kind->name;
        why += " (the kind carries no mark)";
        return why;
    }
    if (kind->holds(head, size)) return {};
    why += kind->name;
    why += " (";
    why += kind->signature;
    why += ")";
    return why;
}

}  // namespace zelkor
