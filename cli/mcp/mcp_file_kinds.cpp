#include "cli/mcp/mcp_file_kinds.h"

#include <array>
#include <string>


namespace zelkor {
namespace {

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

// A text line opened by a comment or by one of WORDS followed by a blank.
template <std::size_t N>
bool line_opens_with(std::string_view line, const std::array<std::string_view, N>& words) {
    if (starts(line, "#")) return true;
    for (const std::string_view w : words) {
        if (starts(line, w) && line.size() > w.size() && (line[w.size()] == ' ' || line[w.size()] == '\t')) {
            return true;
        }
    }
    return false;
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
// A Targa picture carries no mark at its start.
bool any(std::string_view, std::uint64_t) { return true; }
bool obj(std::string_view h, std::uint64_t) {
    static constexpr std::array<std::string_view, 12> kStatements = {
        "v", "vt", "vn", "vp", "f", "l", "p", "o", "g", "s", "mtllib", "usemtl"};
    return line_opens_with(first_line(h), kStatements);
}
bool mtl(std::string_view h, std::uint64_t) {
    static constexpr std::array<std::string_view, 1> kStatements = {"newmtl"};
    return line_opens_with(first_line(h), kStatements);
}
bool gltf(std::string_view h, std::uint64_t) { return starts(after_blanks(h), "{"); }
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
    {".tga", {"a Targa picture", "", any}},
    {".psd", {"a Photoshop picture", "it does not start \"8BPS\"", psd}},
    {".gif", {"a GIF picture", "it does not start \"GIF8\"", gif}},
    {".obj", {"an OBJ file", "its first line is neither a comment nor an OBJ statement", obj}},
    {".mtl", {"an MTL file", "its first line is neither a comment nor \"newmtl\"", mtl}},
    {".gltf", {"a glTF file", "it does not start with a JSON object", gltf}},
    {".glb", {"a GLB file", "it does not start \"glTF\"", glb}},
    {".dxf", {"a DXF drawing", "its first line is not the group code 0 or 999", dxf}},
    {".ply", {"a PLY file", "its first line is not \"ply\"", ply}},
    {".stl", kStlKind},
    {".dae", {"a COLLADA file", "it does not start as an XML document", xml}},
}};

// The buffer a .gltf file names beside itself: "<name>.gltf.bin", any bytes.
constexpr McpFileKind kGltfBuffer{"a glTF buffer", "", any};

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
    if (size == 0 || kind->holds(head, size)) return {};
    return " is not " + std::string(kind->name) + " (" + std::string(kind->signature) + ")";
}

}  // namespace zelkor
