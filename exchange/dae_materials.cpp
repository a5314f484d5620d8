// COLLADA materials: a "material" element through its effect's common profile to one library
// material (diffuse colour or texture, transparency), once per element per import. Texture
// files are looked up beside the .dae file and must stay inside its folder and be regular
// files; the average colour of a loaded texture visits at most 131071 pixels.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "exchange/dae_import.h"
#include "exchange/image_files.h"
#include "exchange/import_paths.h"
#include "platform/files.h"

namespace zelkor {

namespace {

namespace fs = std::filesystem;

// Shortens the view without copying, so the result points into the caller's text. Element text can
// carry line breaks and indents, and an id with those attached would match nothing in lookup_id.
std::string_view trim_space(std::string_view v) {
    while (!v.empty() && is_xml_space(v.front())) v.remove_prefix(1);
    while (!v.empty() && is_xml_space(v.back())) v.remove_suffix(1);
    return v;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The image element a "texture" attribute names, through at most four passes over the
// profile's newparam links; -1 when none.
std::int32_t texture_image(const DaeImporter& im, std::int32_t profile, std::string name) {
    const XmlDocument& x = im.xml;
    // One link is followed per pass. For example, "a-sampler" finds a newparam whose sampler2D has
    // the source "a-surface"; the second pass finds that newparam, and its surface's init_from
    // gives the image id. Samplers that name each other in a circle end at the pass limit.
    for (int pass = 1; pass <= 4; ++pass) {
        if (name.empty()) return -1;
        std::int32_t param = -1;
        for (std::int32_t c = x.node(profile).first_child; c >= 0; c = x.node(c).next_sibling) {
            if (x.node(c).name == "newparam" && x.attribute(c, "sid") == name) {
                param = c;
                break;
            }
        }
        // No newparam carries this name, so it is taken as the id of the image itself.
        if (param < 0) return im.lookup_id(name);
        const std::int32_t sampler = x.child(param, "sampler2D");
        if (sampler >= 0) {
            const std::int32_t source = x.child(sampler, "source");
            if (source >= 0) {
                // Following a source found on the fourth pass would need a fifth, so at most three
                // links are taken.
                if (pass == 4) return -1;
                name = std::string(trim_space(x.node(source).text));
                continue;
            }
            const std::int32_t inst = x.child(sampler, "instance_image");
            if (inst >= 0) return im.lookup_id(strip_fragment_mark(x.attribute(inst, "url")));
            return -1;
        }
        const std::int32_t init = x.child(x.child(param, "surface"), "init_from");
        if (init >= 0) return im.lookup_id(trim_space(x.node(init).text));
        return -1;
    }
    return -1;
}

}  // namespace

// The texture file a path text names: "file://" with an empty host or "localhost" removed,
// percent escapes decoded, backslashes taken as folder separators, then resolved against the
// .dae file's folder. Only a regular file inside that folder counts; FOUND is false otherwise
// and RESOLVED still receives the path for the message.
void resolve_dae_texture_path(const std::string& base_dir, const std::string& text,
                              std::string& resolved, bool& found) {
    std::string p = text;
    if (p.size() >= 7 && p.compare(0, 7, "file://") == 0) {
        p.erase(0, 7);
        if (p.compare(0, 9, "localhost") == 0 && (p.size() == 9 || p[9] == '/')) p.erase(0, 9);
        // Any other host names a machine, not this folder.
        if (!p.empty() && p[0] != '/') p = "//" + p;
        // "/C:/tex/a.png" becomes "C:/tex/a.png", the form the drive test below recognises.
        if (p.size() >= 3 && p[0] == '/' && p[2] == ':') p.erase(0, 1);
    }
    std::string decoded;
    decoded.reserve(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        // "%20" becomes a space, while the sign in "50%.png" stays as it is. Decoded characters
        // are not read again, so "%2541" gives "%41" and not "A".
        if (p[i] == '%' && i + 2 < p.size() && hex_value(p[i + 1]) >= 0 &&
            hex_value(p[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex_value(p[i + 1]) * 16 + hex_value(p[i + 2])));
            i += 2;
        } else {
            decoded.push_back(p[i]);
        }
    }
    // Done after decoding, so that "%5C" is converted too, and before the drive, network and
    // leading-slash tests, which look for forward slashes.
    std::replace(decoded.begin(), decoded.end(), '\\', '/');
    const fs::path base = base_dir.empty() ? fs::path(".") : fs::path(base_dir);
    found = false;
    fs::path inside;
    const bool drive = decoded.size() >= 3 && decoded[1] == ':' && decoded[2] == '/';
    const bool network = decoded.starts_with("//");
    if (!drive && !network) {
        const fs::path candidate = decoded.starts_with("/") ? fs::path(decoded) : base / decoded;
        // The order matters. A zero byte from "%00" would end the name early in system calls that
        // take C strings, so it is ruled out first. path_within then fills INSIDE, and the file
        // kind is asked of that same path, which is also the one returned.
        if (decoded.find('\0') == std::string::npos && path_within(base, candidate, inside) &&
            platform::file_kind(inside) == platform::FileKind::regular) {
            found = true;
            resolved = inside.string();
            return;
        }
        resolved = candidate.lexically_normal().string();
        return;
    }
    resolved = fs::path(decoded).lexically_normal().string();
}

// Returns the library id and remembers it under the element's index, so a second call adds no
// material and loads no texture again. A missing effect, profile, technique or shading element
// passes -1 down the chain, and the defaults stand: grey, opaque, no texture.
std::uint32_t resolve_dae_material(DaeImporter& im, std::int32_t node) {
    const auto cached = im.material_ids.find(node);
    if (cached != im.material_ids.end()) return cached->second;
    const XmlDocument& x = im.xml;
    const std::string name_text = xml_decode_text(x.attribute(node, "name"));
    // This name maps to id 0: nothing is added to the library or to the report's material count.
    if (name_text == "material") {
        im.material_ids.emplace(node, 0u);
        return 0;
    }
    const std::string shown = name_text.empty() ? std::string(x.attribute(node, "id")) : name_text;
    Material mat;
    mat.id = "dae:" + shown;
    mat.name = shown;
    mat.roughness = 0.8f;
    mat.metallic = 0.0f;
    double rgba[4] = {0.8, 0.8, 0.8, 1.0};
    double opacity = 1.0, transparency = 1.0;
    std::string texture;

    const std::int32_t ie = x.child(node, "instance_effect");
    const std::int32_t effect =
        ie < 0 ? -1 : im.lookup_id(strip_fragment_mark(x.attribute(ie, "url")));
    const std::int32_t profile = effect < 0 ? -1 : x.child(effect, "profile_COMMON");
    const std::int32_t technique = profile < 0 ? -1 : x.child(profile, "technique");
    std::int32_t shading = -1;
    for (std::int32_t c = technique < 0 ? -1 : x.node(technique).first_child; c >= 0;
         c = x.node(c).next_sibling) {
        const std::string_view n = x.node(c).name;
        if (n == "lambert" || n == "phong" || n == "blinn" || n == "constant") {
            shading = c;
            break;
        }
    }
    if (shading >= 0) {
        std::vector<double> v;
        const std::int32_t diffuse = x.child(shading, "diffuse");
        if (diffuse >= 0) {
            const std::int32_t color = x.child(diffuse, "color");
            if (color >= 0) {
                parse_double_list(x.node(color).text, v);
                // A number that is not finite keeps its default.
                for (std::size_t i = 0; i < 4 && i < v.size(); ++i) {
                    if (std::isfinite(v[i])) rgba[i] = v[i];
                }
            }
            const std::int32_t tex = x.child(diffuse, "texture");
            if (tex >= 0) {
                const std::int32_t image =
                    texture_image(im, profile, std::string(x.attribute(tex, "texture")));
                if (image >= 0) {
                    std::int32_t path_el = x.child(image, "init_from");
                    // The path is either the element's own text or, when that is empty, the text
                    // of a "ref" child.
                    if (path_el >= 0 && x.node(path_el).text.empty()) {
                        path_el = x.child(path_el, "ref");
                    }
                    if (path_el >= 0) texture = xml_decode_text(x.node(path_el).text);
                }
            }
        }
        const std::int32_t tf = x.child(x.child(shading, "transparency"), "float");
        if (tf >= 0) {
            parse_double_list(x.node(tf).text, v);
            if (!v.empty() && std::isfinite(v[0])) transparency = v[0];
        }
        const std::int32_t transparent = x.child(shading, "transparent");
        if (transparent >= 0) {
            std::vector<double> tc;
            const std::int32_t color = x.child(transparent, "color");
            if (color >= 0) parse_double_list(x.node(color).text, tc);
            if (tc.size() >= 3) {
                // RGB_ZERO takes the colour's luminance as the share let through: transparency
                // 0.25 with white gives 1 - 0.25 = 0.75. In the other branch alpha scales the
                // value: transparency 0.5 with alpha 0.6 gives 0.3, and a colour of three numbers
                // counts as alpha 1.
                if (x.attribute(transparent, "opaque") == "RGB_ZERO") {
                    opacity =
                        1.0 - transparency * (0.2126 * tc[0] + 0.7152 * tc[1] + 0.0722 * tc[2]);
                } else {
                    opacity = tc.size() >= 4 ? transparency * tc[3] : transparency;
                }
                // A NaN passes this comparison unchanged and is caught on the next line; values
                // above 1 are cut where mat.opacity is set.
                if (opacity < 0.02) opacity = 0.02;
                if (std::isnan(opacity)) opacity = 1.0;
            }
        }
    }
    // Squaring approximates the step from display to linear colour: the default 0.8 becomes 0.64.
    // The clamp must come first, since squaring would turn -0.5 into 0.25.
    for (int i = 0; i < 3; ++i) {
        const double c = std::clamp(rgba[i], 0.0, 1.0);
        mat.albedo[static_cast<std::size_t>(i)] = static_cast<float>(c * c);
    }
    mat.opacity = static_cast<float>(std::min(1.0, opacity));

    if (!texture.empty()) {
        ++im.report.textures;
        std::string resolved;
        bool found = false;
        resolve_dae_texture_path(im.base_dir, texture, resolved, found);
        if (found) {
            mat.albedo_map = resolved;
            Image img;
            // The loop below indexes four values per pixel, so the buffer must match the stated
            // size exactly. The product is taken in 64 bits to keep large sizes from wrapping. If
            // the test fails, the map stays set and the diffuse colour remains the albedo.
            if (load_texture_image(resolved, img) && img.width >= 1 && img.height >= 1 &&
                img.pixels.size() == std::uint64_t(img.width) * std::uint64_t(img.height) * 4) {
                const std::uint64_t count = std::uint64_t(img.width) * std::uint64_t(img.height);
                // The division rounds down: 131071 pixels still give step 1 and are all visited,
                // while 131072 give step 2 and 65536 visits.
                const std::uint64_t step = std::max<std::uint64_t>(1, count / 65536);
                double sum[3] = {0, 0, 0};
                std::uint64_t visited = 0;
                for (std::uint64_t p = 0; p < count; p += step) {
                    for (int ch = 0; ch < 3; ++ch) {
                        const double c = img.pixels[p * 4 + static_cast<std::uint64_t>(ch)] / 255.0;
                        // Squares are averaged so that the result is on the same scale as the
                        // squared diffuse colour it replaces; half black and half white gives 0.5.
                        sum[ch] += c * c;
                    }
                    ++visited;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    mat.albedo[static_cast<std::size_t>(ch)] =
                        static_cast<float>(sum[ch] / static_cast<double>(visited));
                }
            }
        } else {
            ++im.report.textures_missing;
            if (im.report.messages.size() < 32) {
                im.report.messages.push_back("texture not found: " + resolved);
            }
        }
    }
    const std::uint32_t id = im.materials.add(std::move(mat));
    ++im.report.materials;
    im.material_ids.emplace(node, id);
    return id;
}

}  // namespace zelkor
