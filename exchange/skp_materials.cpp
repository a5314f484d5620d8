// Material descriptions, material creation, texture extraction and recolouring, and the
// default texture coordinates of definitions that inherit a textured material.
#include "exchange/skp_materials.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "core/foundation/utf8.h"
#include "core/image/image.h"
#include "core/image/png.h"
#include "exchange/image_files.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// Larger descriptions than this are no material descriptions.
constexpr std::uint32_t kMaxDescriptionBytes = 64u << 20;

// The same six characters as isspace in the "C" locale, but independent of the process's locale
// and well defined for negative char values.
bool is_skp_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// References to nothing, to a surrogate or beyond Unicode become the replacement mark.
void append_reference(std::string& out, std::uint64_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    // The range test above works on the full 64 bits, so a huge reference cannot be cut down to
    // some ordinary character here.
    append_utf8(static_cast<char32_t>(cp), out);
}

// strtod in the "C" locale, whatever the process's locale.
double c_strtod(const char* text, char** end) {
    // Made once, on the first call, and kept for the life of the process. Without it "1.5" would
    // read as 1 in a locale whose decimal mark is a comma.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, c_locale);
}

std::string skp_quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The extension of an image path: from the last '.' of its last component when 1 to 8 ASCII
// letters or digits follow, else ".png". Nothing from the file can add a folder to the name.
std::string image_extension(const std::string& path) {
    // Both kinds of slash end a folder, whatever the platform. "tex\wood.JPG" gives ".JPG" with
    // its case kept, and "wood.j-g" gives ".png".
    const std::size_t slash = path.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos) return ".png";
    const std::string ext = last.substr(dot + 1);
    if (ext.empty() || ext.size() > 8) return ".png";
    for (const char c : ext) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return ".png";
    }
    return "." + ext;
}

// What is kept of one material.xml: the attributes of three elements, each list empty when its
// element is absent, and the folder that relative image paths start from.
struct MaterialXml {
    XmlAttributes material;
    XmlAttributes texture;
    XmlAttributes image;
    std::string folder;  // "materials/<name>/"
};

}  // namespace

// Decodes the five named entities and numeric references in one pass. Decoded text is not read
// again, so "&amp;lt;" gives "&lt;" and not "<". Anything unknown or unfinished stays as written.
std::string decode_xml_entities(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t semi = 0;  // the next ';' at or after the current '&' (found once per stretch)
    bool semi_known = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // The position is reused until the scan has passed it, and "none found" is remembered as
        // well, so a run of '&' does not search the rest of the text each time.
        if (!semi_known || semi < i) {
            semi = text.find(';', i);
            semi_known = true;
        }
        if (semi == std::string::npos) {
            out.push_back('&');
            continue;
        }
        const std::string body = text.substr(i + 1, semi - i - 1);
        bool done = true;
        if (body == "amp") {
            out.push_back('&');
        } else if (body == "lt") {
            out.push_back('<');
        } else if (body == "gt") {
            out.push_back('>');
        } else if (body == "quot") {
            out.push_back('"');
        } else if (body == "apos") {
            out.push_back('\'');
        } else if (body.size() >= 2 && body[0] == '#') {
            const bool hex = body[1] == 'x' || body[1] == 'X';
            const std::size_t from = hex ? 2 : 1;
            bool digits = body.size() > from;
            // Checked by hand because strtoull would also accept leading spaces and signs. "&#65;"
            // and "&#x41;" both give 'A', while "&#-5;" stays as text.
            for (std::size_t k = from; k < body.size() && digits; ++k) {
                const char c = body[k];
                digits = (c >= '0' && c <= '9') ||
                         (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            }
            if (digits) {
                // A number too large for 64 bits comes back as the largest value, which
                // append_reference turns into the replacement mark.
                const unsigned long long v = std::strtoull(body.c_str() + from, nullptr, hex ? 16 : 10);
                append_reference(out, v);
            } else {
                done = false;
            }
        } else {
            done = false;
        }
        if (done) {
            i = semi;
        } else {
            // Only the '&' is written; the loop then copies the characters after it like any
            // others.
            out.push_back('&');
        }
    }
    return out;
}

// Searches the text for the first start tag called NAME and reads its attributes; it is not a full
// XML parser. A missing element gives an empty list, and a malformed attribute ends the reading
// but keeps those before it.
XmlAttributes xml_element_attributes(const std::string& xml, const std::string& name) {
    XmlAttributes out;
    const std::string open = "<" + name;
    std::size_t at = 0;
    std::size_t hit = std::string::npos;
    while ((at = xml.find(open, at)) != std::string::npos) {
        const std::size_t after = at + open.size();
        if (after < xml.size()) {
            const char c = xml[after];
            // The name must end here, otherwise a search for "mat:image" would also stop at a
            // longer name that begins the same way.
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>') {
                hit = after;
                break;
            }
        }
        at = after;
    }
    if (hit == std::string::npos) return out;
    std::size_t i = hit;
    while (true) {
        while (i < xml.size() && is_skp_space(xml[i])) ++i;
        if (i >= xml.size() || xml[i] == '>' || xml[i] == '/') break;
        const std::size_t eq = xml.find('=', i);
        if (eq == std::string::npos) break;
        std::size_t name_end = eq;
        while (name_end > i && is_skp_space(xml[name_end - 1])) --name_end;
        std::string attr = xml.substr(i, name_end - i);
        std::size_t v = eq + 1;
        while (v < xml.size() && is_skp_space(xml[v])) ++v;
        if (v >= xml.size() || (xml[v] != '"' && xml[v] != '\'')) break;
        // The value runs to the same quote that opened it, so it may hold '>' or the other quote.
        // Entities are decoded only after the cut, so a "&quot;" inside cannot end the value.
        const std::size_t close = xml.find(xml[v], v + 1);
        if (close == std::string::npos) break;
        out.emplace_back(std::move(attr), decode_xml_entities(xml.substr(v + 1, close - v - 1)));
        i = close + 1;
    }
    return out;
}

// The match is exact, including case and prefix, and the first of several equal names wins. The
// pointer refers into ATTRIBUTES and is valid only while that list lives unchanged.
const std::string* find_attribute(const XmlAttributes& attributes, const std::string& name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Reads the number at the start of the value and ignores what follows it: "12px" gives 12. A
// missing, empty, non-numeric or infinite value gives FALLBACK, so the result is finite whenever
// FALLBACK is.
double attribute_number(const XmlAttributes& attributes, const std::string& name,
                        double fallback) {
    const std::string* value = find_attribute(attributes, name);
    if (value == nullptr || value->empty()) return fallback;
    char* end = nullptr;
    const double v = c_strtod(value->c_str(), &end);
    if (end == value->c_str() || !std::isfinite(v)) return fallback;
    return v;
}

// Scales 0 to 255 down to 0 to 1 and squares it: 128 gives about 0.252, and a missing channel
// counts as 200 and gives about 0.615. The clamp comes first, since squaring would make a negative
// value positive.
float skp_colour_channel(const XmlAttributes& attributes, const std::string& name) {
    const double c = std::clamp(attribute_number(attributes, name, 200) / 255.0, 0.0, 1.0);
    return static_cast<float>(c * c);
}

std::string safe_file_name(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Compared as unsigned, so the bytes of non-ASCII UTF-8 letters are not taken for control
        // characters and are kept.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
            c == '|' || c == '?' || c == '*') {
            c = '_';
        }
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out.empty() ? "texture" : out;
}

// Takes channels from 0 to 1 and returns hue as a fraction of a full turn. For greys it returns
// early: they have no hue, and the divisions below would be by zero or nearly so.
Hsl rgb_to_hsl(double r, double g, double b) {
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    Hsl o;
    o.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d < 1e-12) return o;
    o.s = o.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double sector = 0;
    if (mx == r) {
        sector = (g - b) / d;
    } else if (mx == g) {
        sector = (b - r) / d + 2;
    } else {
        sector = (r - g) / d + 4;
    }
    // Wraps the hue into 0 to 1. Magenta (1, 0, 1) has sector -1, and -1/6 becomes 5/6.
    o.h = sector / 6 - std::floor(sector / 6);
    return o;
}

// One channel of the way back from HSL, with P as its lowest and Q as its highest value. Over one
// turn it rises for a sixth, stays at Q until a half, falls until two thirds and then rests at P.
// T may lie outside 0 to 1, since it is wrapped first.
double hue_to_rgb(double p, double q, double t) {
    t -= std::floor(t);
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Moves each pixel by the difference between TARGET and AVERAGE in HSL, so the contrast of the
// texture remains: with lightness 0.4 on average and 0.6 as target, a pixel at 0.5 goes to 0.7.
// The buffer holds COUNT pixels of four bytes, and the fourth is left alone.
void colorize_texture(std::uint8_t* rgba, std::uint64_t count, const std::array<double, 3>& target,
                      const std::array<double, 3>& average, bool replace_hue) {
    const Hsl t = rgb_to_hsl(target[0], target[1], target[2]);
    const Hsl a = rgb_to_hsl(average[0], average[1], average[2]);
    const auto store = [](double x) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t* px = rgba + 4 * i;
        const Hsl p = rgb_to_hsl(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0);
        // May leave the range 0 to 1; hue_to_rgb wraps it, so unlike saturation and lightness it
        // needs no clamp.
        const double h = replace_hue ? t.h : p.h + (t.h - a.h);
        const double s = std::clamp(p.s + (t.s - a.s), 0.0, 1.0);
        const double l = std::clamp(p.l + (t.l - a.l), 0.0, 1.0);
        double r = l, g = l, b = l;
        if (s > 0) {
            const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
            const double pp = 2 * l - q;
            r = hue_to_rgb(pp, q, h + 1.0 / 3);
            g = hue_to_rgb(pp, q, h);
            b = hue_to_rgb(pp, q, h - 1.0 / 3);
        }
        px[0] = store(r);
        px[1] = store(g);
        px[2] = store(b);
    }
}

// Gives coordinates to live faces that have no material of their own and no coordinates yet, since
// those show the material inherited from a placement. Returns how many faces were refused.
std::uint64_t apply_texture_uvs(Mesh& mesh, double x_scale, double y_scale) {
    std::uint64_t refused = 0;
    std::vector<std::uint32_t> corners;
    std::vector<Uv> uvs;
    std::vector<Uv> existing;
    const std::uint64_t count = mesh.faces().size();
    for (std::uint32_t f = 0; f < count; ++f) {
        const Face face = mesh.faces()[f];
        if (!face.alive || face.material != 0) continue;
        if (mesh.face_corner_uvs(f, existing)) continue;
        // Without a mapping the projection comes from the face normal and the texture size alone.
        const SkpTextureProjection p = skp_texture_projection(
            {face.normal.x, face.normal.y, face.normal.z}, nullptr, x_scale, y_scale);
        mesh.face_vertices_into(f, corners);
        uvs.clear();
        bool ok = true;
        for (const std::uint32_t v : corners) {
            const Vertex& vx = mesh.vertices()[v];
            Uv uv;
            // Mesh points are in metres and the texture scales in inches, so points are converted
            // back first. One bad corner refuses the whole face, so a face never gets only part of
            // its coordinates.
            ok = ok && skp_project_uv(p, {vx.x / 0.0254, vx.y / 0.0254, vx.z / 0.0254}, uv);
            uvs.push_back(uv);
        }
        if (ok) {
            mesh.set_face_uvs(f, uvs);
        } else {
            ++refused;
        }
    }
    return refused;
}

// Works in two passes: it first reads the descriptions, keyed by folder name, then makes one
// material per entry. An entry without a description or with an unreadable image still gets a
// library slot and a lookup, so faces that use its id find a material. Problems here become
// warnings and do not stop the import.
void build_skp_materials(const SkpContainer& container,
                         const std::vector<SkpMaterialEntry>& entries,
                         const std::string& texture_dir, MaterialLibrary& library,
                         SkpLookups& lookups, io::SkpImportReport& report) {
    static const std::string kPrefix = "materials/";
    static const std::string kSuffix = "/material.xml";
    std::unordered_map<std::string, MaterialXml> descriptions;
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (const SkpZipEntry& entry : container.entries) {
        const std::string& n = entry.name;
        if (n.size() <= 12 || n.compare(0, kPrefix.size(), kPrefix) != 0 ||
            n.size() < kSuffix.size() || n.compare(n.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
            continue;
        }
        // The declared size is tested first, so an oversized description is not inflated at all.
        if (entry.uncompressed_size > kMaxDescriptionBytes ||
            !read_zip_entry(container, entry, bytes, error)) {
            io::add_warning(report, "Không đọc được " + n);
            continue;
        }
        const std::string xml(bytes.begin(), bytes.end());
        MaterialXml record;
        record.material = xml_element_attributes(xml, "mat:material");
        record.texture = xml_element_attributes(xml, "mat:texture");
        record.image = xml_element_attributes(xml, "mat:image");
        // Cuts the 12 characters of "material.xml" and keeps the slash:
        // "materials/oak/material.xml" gives the folder "materials/oak/" and, below, the key
        // "oak".
        record.folder = n.substr(0, n.size() - 12);
        // The key is the folder name alone; "materials//material.xml" gives an empty one.
        const std::string key = n.size() >= kPrefix.size() + kSuffix.size()
                                    ? n.substr(kPrefix.size(), n.size() - kPrefix.size() - kSuffix.size())
                                    : std::string();
        descriptions.emplace(key, std::move(record));
    }
    report.materials = entries.size();

    bool folder_made = false;
    for (const SkpMaterialEntry& entry : entries) {
        Material material;
        material.id = "skp:" + entry.name;
        material.name = entry.name;
        SkpMaterialRef ref;
        const auto found = descriptions.find(entry.name);
        if (found == descriptions.end()) {
            io::add_warning(report, "Vật liệu " + skp_quoted(entry.name) +
                                        " không có mô tả màu; dùng màu xám.");
        } else {
            const MaterialXml& d = found->second;
            if (const std::string* shown = find_attribute(d.material, "name");
                shown != nullptr && !shown->empty()) {
                // A leading '*' is replaced by a word, so "*1" is shown as "Material1". The
                // material's id keeps the entry name.
                material.name = (*shown)[0] == '*' ? "Material" + shown->substr(1) : *shown;
            }
            material.albedo = {skp_colour_channel(d.material, "colorRed"),
                               skp_colour_channel(d.material, "colorGreen"),
                               skp_colour_channel(d.material, "colorBlue")};
            if (attribute_number(d.material, "useTrans", 0) != 0) {
                material.opacity =
                    static_cast<float>(std::clamp(attribute_number(d.material, "trans", 1), 0.0, 1.0));
            }
            if (attribute_number(d.material, "hasTexture", 0) != 0 && !d.texture.empty()) {
                ref.x_scale = attribute_number(d.texture, "xScale", 0);
                ref.y_scale = attribute_number(d.texture, "yScale", 0);
                // The material takes its scale in metres, while REF keeps inches for the
                // projection: 12 inches gives 0.3048. A size too large for a float becomes 1.
                const auto metres = [](double inches) {
                    const double m = inches * 0.0254;
                    return std::fabs(m) <= double(FLT_MAX) ? static_cast<float>(m) : 1.0f;
                };
                material.uv_scale = {metres(ref.x_scale), metres(ref.y_scale)};
                const std::string* image_path = find_attribute(d.image, "path");
                const std::string path = image_path != nullptr ? *image_path : std::string();
                const SkpZipEntry* image = nullptr;
                if (!path.empty()) {
                    // "./" means the material's own folder, so "./a.png" is looked up as
                    // "materials/oak/a.png". Other paths are tried from the container's root first
                    // and then from that folder.
                    if (path.compare(0, 2, "./") == 0) {
                        image = find_zip_entry(container, d.folder + path.substr(2));
                    } else {
                        image = find_zip_entry(container, path);
                        if (image == nullptr) image = find_zip_entry(container, d.folder + path);
                    }
                }
                // With no output folder nothing is written and the material has no image path, but
                // it still counts as textured, so faces get their coordinates.
                if (image != nullptr && texture_dir.empty()) {
                    ref.textured = true;
                } else if (image != nullptr && read_zip_entry(container, *image, bytes, error)) {
                    if (!folder_made) {
                        folder_made = true;
                        std::error_code ec;
                        // The error code is not examined here: if the folder cannot be made,
                        // writing the image fails and gives the warning below.
                        std::filesystem::create_directories(std::filesystem::path(texture_dir), ec);
                    }
                    const std::string base = texture_dir + "/" + safe_file_name(entry.name);
                    std::string written;
                    // Type 2 stores the original image and a colour to shift it to. If it cannot
                    // be decoded, or the PNG cannot be written, WRITTEN stays empty and the
                    // original bytes are saved further down.
                    if (attribute_number(d.material, "type", 0) == 2) {
                        Image picture;
                        if (decode_texture_image(bytes.data(), bytes.size(), picture) &&
                            !picture.empty()) {
                            const std::array<double, 3> target{
                                attribute_number(d.material, "colorRed", 128) / 255,
                                attribute_number(d.material, "colorGreen", 128) / 255,
                                attribute_number(d.material, "colorBlue", 128) / 255};
                            std::array<double, 3> average{0, 0, 0};
                            const double avg = attribute_number(d.texture, "avgColor", -1);
                            const std::uint64_t n = std::uint64_t(picture.width) * picture.height;
                            if (avg >= 0) {
                                // Red is in the lowest byte: 255 gives (1, 0, 0). The value is
                                // limited before the cast, because converting a double beyond the
                                // integer's range is undefined.
                                const auto packed = static_cast<std::uint32_t>(
                                    std::min(avg, 4294967295.0));
                                average = {(packed & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0,
                                           ((packed >> 16) & 0xFF) / 255.0};
                            } else {
                                // With no stored average it is taken over all pixels. N is not
                                // zero, since empty pictures were turned away above.
                                double sum[3] = {0, 0, 0};
                                for (std::uint64_t i = 0; i < n; ++i) {
                                    for (int k = 0; k < 3; ++k) sum[k] += picture.pixels[4 * i + k];
                                }
                                for (int k = 0; k < 3; ++k) average[k] = sum[k] / double(n) / 255;
                            }
                            colorize_texture(picture.pixels.data(), n, target, average,
                                             attribute_number(d.material, "colorizeType", 0) != 0);
                            if (write_png(base + ".png", picture.width, picture.height,
                                          picture.pixels)) {
                                written = base + ".png";
                            }
                        }
                    }
                    if (written.empty()) {
                        const std::string file = base + image_extension(path);
                        const platform::WriteResult r = platform::write_file_atomic(
                            std::filesystem::path(file),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                        if (r.ok) written = file;
                    }
                    if (written.empty()) {
                        io::add_warning(report, "Không ghi được ảnh vật liệu " + entry.name);
                    } else {
                        material.albedo_map = written;
                        // Set only once a file exists. After a failed write the material keeps its
                        // plain colour, and propagate does not treat it as textured.
                        ref.textured = true;
                        ++report.textures;
                    }
                }
            }
        }
        // The index is known only after the material is in the library, so the lookup is stored
        // last. If an entry id repeats, the later one replaces the earlier.
        ref.index = library.add(std::move(material));
        lookups.materials[entry.id] = ref;
    }
}

}  // namespace zelkor
