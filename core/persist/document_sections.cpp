// The native format's document sections: length unit, units options, shadow
// settings, saved view, materials with their texture placement, scenes with
// their captured properties, section planes, lights, labels and tags. Each
// section is written in one pass over its list and read line by line through
// a reused string stream; a value inside an entry fails the read only when it lies past the
// model's bounds (model_bounds.h), and then the refusal names its line.
#include <cmath>

#include "core/document/model_bounds.h"
#include "core/foundation/units.h"
#include "core/persist/line_fields.h"
#include "core/persist/native_sections.h"

namespace zelkor::native {

namespace {

void flag(NumberWriter& w, bool on) {
    w.output->push_back(on ? '1' : '0');
}

void text(NumberWriter& w, std::string_view s) {
    append_clean_text(*w.output, s);
}

void header(NumberWriter& w, std::string_view word, std::uint64_t count) {
    append_text(w, word);
    sp(w);
    w.write_size(count);
    eol(w);
}

bool default_uv(const Material& m) {
    return m.uv_scale[0] == 1.0f && m.uv_scale[1] == 1.0f && m.uv_offset[0] == 0.0f &&
           m.uv_offset[1] == 0.0f && m.uv_rotation == 0.0f && m.pattern == 0;
}

// Splits off the text up to the first tab: returns it and leaves REST after
// the tab (empty, with HAD_TAB false, when there is none).
std::string_view take_field(std::string_view& rest, bool* had_tab = nullptr) {
    const std::size_t t = rest.find('\t');
    std::string_view field = rest.substr(0, t);
    if (had_tab) *had_tab = t != std::string_view::npos;
    rest = t == std::string_view::npos ? std::string_view() : rest.substr(t + 1);
    return field;
}

bool finite(float v) {
    return std::isfinite(v);
}

}  // namespace

void write_document_sections(NumberWriter& w, const Document& d, const MaterialLibrary& materials) {
    append_text(w, "LENGTH_UNIT ");
    append_text(w, length_unit_keyword(d.length_unit));
    eol(w);

    if (d.length_precision != -1 || d.length_snap_on || d.length_snap != 0.01f ||
        d.angle_precision != 1 || !d.angle_snap_on || d.angle_snap != 15.0f) {
        append_text(w, "UNITS_OPTIONS ");
        w.write_int(d.length_precision);
        sp(w);
        flag(w, d.length_snap_on);
        append_spaced_reals(w, {d.length_snap});
        sp(w);
        w.write_int(d.angle_precision);
        sp(w);
        flag(w, d.angle_snap_on);
        append_spaced_reals(w, {d.angle_snap});
        eol(w);
    }

    if (d.shadows_on || d.shadow_time != 810 || d.shadow_day != 312) {
        append_text(w, "SHADOW_INFO ");
        flag(w, d.shadows_on);
        sp(w);
        w.write_int(d.shadow_time);
        sp(w);
        w.write_int(d.shadow_day);
        eol(w);
    }

    if (d.view_saved) {
        const Camera& c = d.view;
        append_text(w, "VIEW");
        append_spaced_reals(w, {c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z,
                                c.up.x, c.up.y, c.up.z, c.fov});
        sp(w);
        flag(w, c.ortho);
        append_spaced_reals(w, {c.ortho_height});
        eol(w);
    }

    const auto& mats = materials.materials();
    header(w, "MATERIALS", mats.size());
    for (const Material& m : mats) {
        text(w, m.id);
        tab(w);
        text(w, m.name);
        tab(w);
        w.write_real(m.albedo[0]);
        append_spaced_reals(w, {m.albedo[1], m.albedo[2], m.opacity, m.roughness, m.metallic});
        if (!m.albedo_map.empty()) {
            tab(w);
            text(w, m.albedo_map);
        }
        eol(w);
    }

    std::size_t placed = 0;
    for (const Material& m : mats) placed += default_uv(m) ? 0 : 1;
    if (placed > 0) {
        header(w, "MATERIALUV", placed);
        for (std::size_t i = 0; i < mats.size(); ++i) {
            const Material& m = mats[i];
            if (default_uv(m)) continue;
            w.write_size(i);
            append_spaced_reals(
                w, {m.uv_scale[0], m.uv_scale[1], m.uv_offset[0], m.uv_offset[1], m.uv_rotation});
            sp(w);
            w.write_int(m.pattern);
            eol(w);
        }
    }

    header(w, "SCENES", d.scenes.size());
    std::size_t with_props = 0;
    for (const Scene& s : d.scenes) {
        with_props += s.props.saved ? 1 : 0;
        text(w, s.name);
        tab(w);
        w.write_real(s.eye.x);
        append_spaced_reals(w, {s.eye.y, s.eye.z, s.target.x, s.target.y, s.target.z, s.fov, s.up.x,
                                s.up.y, s.up.z});
        if (!s.photo.empty()) {
            tab(w);
            // A path that itself begins with "G" and white space would read back as a
            // value list; an empty "G " list in front keeps it a path.
            const bool path_looks_like_values =
                s.photo.size() > 1 && s.photo[0] == 'G' &&
                (s.photo[1] == ' ' || s.photo[1] == '\t' || s.photo[1] == '\r' ||
                 s.photo[1] == '\n');
            if (!s.photo_match.empty() || path_looks_like_values) {
                append_text(w, "G");
                if (s.photo_match.empty()) append_text(w, " ");
                for (float v : s.photo_match) append_spaced_reals(w, {v});
                tab(w);
            }
            text(w, s.photo);
        }
        eol(w);
    }

    if (with_props > 0) {
        header(w, "SCENEPROPS", with_props);
        for (std::size_t i = 0; i < d.scenes.size(); ++i) {
            const SceneProps& p = d.scenes[i].props;
            if (!p.saved) continue;
            w.write_size(i);
            sp(w);
            flag(w, p.ortho);
            append_spaced_reals(w, {p.ortho_height});
            sp(w);
            w.write_uint(p.style_flags);
            append_spaced_reals(w, {p.fog});
            sp(w);
            flag(w, p.section_cuts);
            sp(w);
            w.write_int(p.active_section);
            sp(w);
            flag(w, p.shadows_on);
            sp(w);
            w.write_int(p.shadow_time);
            sp(w);
            w.write_int(p.shadow_day);
            for (const std::string& tag : p.hidden_tags) {
                tab(w);
                text(w, tag);
            }
            eol(w);
        }
    }

    header(w, "SECTIONS", d.sections.size());
    for (const SectionPlane& s : d.sections) {
        text(w, s.name);
        tab(w);
        w.write_real(s.point.x);
        append_spaced_reals(w, {s.point.y, s.point.z, s.normal.x, s.normal.y, s.normal.z});
        sp(w);
        flag(w, s.active);
        eol(w);
    }

    if (!d.lights.empty()) {
        header(w, "LIGHTS", d.lights.size());
        for (const Light& l : d.lights) {
            text(w, l.name);
            tab(w);
            append_text(w, light_kind_name(l.kind));
            append_spaced_reals(w, {l.position.x, l.position.y, l.position.z, l.direction.x,
                                    l.direction.y, l.direction.z, l.up.x, l.up.y, l.up.z, l.size[0],
                                    l.size[1], l.colour[0], l.colour[1], l.colour[2], l.intensity});
            sp(w);
            flag(w, l.enabled);
            append_spaced_reals(w, {l.cone_inner, l.cone_outer});
            eol(w);
        }
    }

    if (!d.labels.empty()) {
        header(w, "LABELS", d.labels.size());
        for (const TextLabel& l : d.labels) {
            w.write_real(l.position.x);
            append_spaced_reals(w, {l.position.y, l.position.z, l.height});
            sp(w);
            w.write_int(l.tag_index);
            tab(w);
            text(w, l.text);
            eol(w);
        }
    }

    header(w, "TAGS", d.tags.size());
    for (const Tag& t : d.tags) {
        text(w, t.name);
        tab(w);
        flag(w, t.visible);
        eol(w);
    }
}

namespace {

// The tab-separated field N (from 0) of LINE; empty when the line has fewer.
std::string_view tab_field(std::string_view line, int n) {
    for (int i = 0; i < n; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return {};
        line.remove_prefix(tab + 1);
    }
    return before_tab(line);
}

// LINE after its first blank-separated word (a one-line section's keyword, a light's kind).
std::string_view after_first_word(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    return line.substr(i);
}

// A one-line section whose numbers follow its keyword: read by READ(line) once every word
// after the keyword is a finite decimal number, and refused, after READ's own checks, when one
// lies past the bound.
template <class ReadFn>
bool read_checked_line(std::istream& in, std::string_view name, const std::string& line,
                       ReadFn&& read) {
    const std::string_view numbers = after_first_word(line);
    if (auto bad = first_bad_number(numbers, false)) return report_line_bad_number(in, name, *bad);
    if (!read()) return false;
    if (auto bad = first_bad_number(numbers, true)) return report_line_bad_number(in, name, *bad);
    return true;
}

}  // namespace

bool read_length_unit(std::istream&, const std::string& line, ReadTarget& t) {
    LineFields f;
    std::string word, keyword;
    f.reset(line) >> word >> keyword;
    if (auto unit = parse_length_unit_keyword(keyword)) t.document.length_unit = *unit;
    return true;
}

bool read_units_options(std::istream& in, const std::string& line, ReadTarget& t) {
    return read_checked_line(in, "UNITS_OPTIONS", line, [&] {
    LineFields f;
    std::string word;
    int lp = 0, ls = 0, ap = 0, as = 0;
    float snap_len = 0, snap_ang = 0;
    const bool read = static_cast<bool>(f.reset(line) >> word >> lp >> ls >> snap_len >> ap >>
                                        as >> snap_ang);
    // A number too large for a float reads as the largest one: refused, not dropped.
    if (std::string why = length_fault("the length snap", snap_len); !why.empty()) {
        return report_line_out_of_bounds(in, "UNITS_OPTIONS", why);
    }
    if (std::string why = value_fault("the angle snap", snap_ang); !why.empty()) {
        return report_line_out_of_bounds(in, "UNITS_OPTIONS", why);
    }
    if (!read) return true;
    Document& d = t.document;
    d.length_precision = std::clamp(lp, -1, 6);
    d.length_snap_on = ls != 0;
    d.length_snap = snap_len > 0.0f ? snap_len : 0.01f;
    d.angle_precision = std::clamp(ap, 0, 3);
    d.angle_snap_on = as != 0;
    d.angle_snap = snap_ang > 0.0f ? snap_ang : 15.0f;
    return true;
    });
}

bool read_shadow_info(std::istream& in, const std::string& line, ReadTarget& t) {
    return read_checked_line(in, "SHADOW_INFO", line, [&] {
        LineFields f;
        std::string word;
        int on = 0, time = 0, day = 0;
        if (!(f.reset(line) >> word >> on >> time >> day)) return true;
        t.document.shadows_on = on != 0;
        t.document.shadow_time = std::clamp(time, 0, 1439);
        t.document.shadow_day = std::clamp(day, 1, 365);
        return true;
    });
}

bool read_view(std::istream& stream, const std::string& line, ReadTarget& t) {
    return read_checked_line(stream, "VIEW", line, [&] {
    LineFields f;
    std::string word;
    Camera c;
    int ortho = 0;
    auto& in = f.reset(line);
    in >> word >> c.eye.x >> c.eye.y >> c.eye.z >> c.target.x >> c.target.y >> c.target.z >>
        c.up.x >> c.up.y >> c.up.z >> c.fov >> ortho >> c.ortho_height;
    if (std::string why = view_fault(c); !why.empty()) {
        return report_line_out_of_bounds(stream, "VIEW", why);
    }
    if (!in) return true;
    for (float v : {c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
                    c.up.z, c.fov, c.ortho_height}) {
        if (!finite(v)) return true;
    }
    if (length_squared(c.eye - c.target) <= 1e-10f || length_squared(c.up) <= 1e-10f) return true;
    c.ortho = ortho != 0;
    t.document.view = c;
    t.document.view_saved = true;
    return true;
    });
}

bool read_materials(std::istream& in, const std::string& header_line, ReadTarget& t) {
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{tab_field(line, 2)}; };
    return read_checked_section(in, header_line, "MATERIALS", spans, [&](const std::string& line,
                                                                           std::uint64_t i) {
        Material m;
        std::string_view rest = line;
        m.id = take_field(rest);
        m.name = take_field(rest);
        bool has_path = false;
        const std::string_view numbers = take_field(rest, &has_path);
        f.reset(numbers) >> m.albedo[0] >> m.albedo[1] >> m.albedo[2] >> m.opacity >> m.roughness >>
            m.metallic;
        if (has_path) m.albedo_map = rest;
        if (std::string why = material_fault(m); !why.empty()) {
            return report_entry_out_of_bounds(in, "MATERIALS", i, why);
        }
        t.materials.add(std::move(m));
        return true;
    });
}

bool read_material_uv(std::istream& in, const std::string& header_line, ReadTarget& t) {
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{line}; };
    return read_checked_section(in, header_line, "MATERIALUV", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        std::int64_t index = 0;
        Material placed;
        placed.uv_scale = {};
        int pattern = 0;
        const bool read = static_cast<bool>(
            f.reset(line) >> index >> placed.uv_scale[0] >> placed.uv_scale[1] >>
            placed.uv_offset[0] >> placed.uv_offset[1] >> placed.uv_rotation >> pattern);
        if (std::string why = material_fault(placed); !why.empty()) {
            return report_entry_out_of_bounds(in, "MATERIALUV", i, why);
        }
        if (!read) return true;
        const std::array<float, 2> scale = placed.uv_scale, offset = placed.uv_offset;
        const float rotation = placed.uv_rotation;
        const auto p = static_cast<std::uint8_t>(pattern == 1 || pattern == 2 ? pattern : 0);
        if (index >= 0 && index <= INT32_MAX) {
            t.materials.set_uv_transform(static_cast<int>(index), scale, offset, rotation, p);
        }
        return true;
    });
}

bool read_scenes(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.scenes.clear();
    LineFields f;
    // The camera's numbers, and the matched-photo values that may follow them after a tab.
    const auto spans = [](std::string_view line) {
        const std::string_view photo = tab_field(line, 2);
        return NumberSpans{tab_field(line, 1),
                           photo.size() > 2 && photo.substr(0, 2) == "G " ? photo.substr(2)
                                                                          : std::string_view()};
    };
    return read_checked_section(in, header_line, "SCENES", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        Scene s;  // eye 8, -12, 6, target 0, 0, 2, up 0, 0, 1, field of view 45
        std::string_view rest = line;
        s.name = take_field(rest);
        auto& is = f.reset(rest);
        is >> s.eye.x >> s.eye.y >> s.eye.z >> s.target.x >> s.target.y >> s.target.z >> s.fov;
        Vec3 up;
        if (is >> up.x >> up.y >> up.z) {
            s.up = up;
            std::string_view tail = f.rest();
            if (!tail.empty() && tail.front() == '\t') {
                tail.remove_prefix(1);
                if (tail.size() > 2 && tail[0] == 'G' && tail[1] == ' ') {
                    std::string_view after = tail.substr(2);
                    bool has_tab = false;
                    const std::string_view values = take_field(after, &has_tab);
                    LineFields vf;
                    auto& vs = vf.reset(values);
                    float v = 0;
                    while (vs >> v) s.photo_match.push_back(v);
                    s.photo = trim_line_ends(after);
                } else {
                    s.photo = trim_line_ends(tail);
                }
            }
        }
        if (std::string why = scene_fault(s); !why.empty()) {
            return report_entry_out_of_bounds(in, "SCENES", i, why);
        }
        t.document.scenes.push_back(std::move(s));
        return true;
    });
}

bool read_scene_props(std::istream& in, const std::string& header_line, ReadTarget& t) {
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{before_tab(line)}; };
    return read_checked_section(in, header_line, "SCENEPROPS", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        std::string_view rest = line;
        const std::string_view numbers = take_field(rest);
        std::int64_t index = 0;
        int ortho = 0, cut = 0, shadows = 0;
        Scene held;  // the values read, checked as a scene's own
        SceneProps& p = held.props;
        const bool read = static_cast<bool>(f.reset(numbers) >> index >> ortho >> p.ortho_height >>
                                            p.style_flags >> p.fog >> cut >> p.active_section >>
                                            shadows >> p.shadow_time >> p.shadow_day);
        if (std::string why = scene_fault(held); !why.empty()) {
            return report_entry_out_of_bounds(in, "SCENEPROPS", i, why);
        }
        if (!read) return true;
        if (index < 0 || static_cast<std::uint64_t>(index) >= t.document.scenes.size()) {
            return true;
        }
        p.saved = true;
        p.ortho = ortho != 0;
        p.section_cuts = cut != 0;
        p.shadows_on = shadows != 0;
        while (!rest.empty()) {
            const std::string_view name = trim_line_ends(take_field(rest));
            if (!name.empty()) p.hidden_tags.emplace_back(name);
        }
        t.document.scenes[static_cast<std::size_t>(index)].props = std::move(p);
        return true;
    });
}

bool read_sections(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.sections.clear();
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{after_tab(line)}; };
    return read_checked_section(in, header_line, "SECTIONS", spans, [&](const std::string& line,
                                                                          std::uint64_t i) {
        SectionPlane s;
        std::string_view rest = line;
        s.name = take_field(rest);
        int active = s.active ? 1 : 0;
        f.reset(rest) >> s.point.x >> s.point.y >> s.point.z >> s.normal.x >> s.normal.y >>
            s.normal.z >> active;
        s.active = active != 0;
        if (std::string why = section_fault(s); !why.empty()) {
            return report_entry_out_of_bounds(in, "SECTIONS", i, why);
        }
        t.document.sections.push_back(std::move(s));
        return true;
    });
}

bool read_lights(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.lights.clear();
    LineFields f;
    const auto spans = [](std::string_view line) {
        return NumberSpans{after_first_word(after_tab(line))};
    };
    return read_checked_section(in, header_line, "LIGHTS", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        Light l;
        std::string_view rest = line;
        l.name = take_field(rest);
        std::string kind;
        int enabled = l.enabled ? 1 : 0;
        auto& is = f.reset(rest);
        is >> kind >> l.position.x >> l.position.y >> l.position.z >> l.direction.x >>
            l.direction.y >> l.direction.z >> l.up.x >> l.up.y >> l.up.z >> l.size[0] >>
            l.size[1] >> l.colour[0] >> l.colour[1] >> l.colour[2] >> l.intensity >> enabled;
        l.enabled = enabled != 0;
        float inner = 0, outer = 0;
        if (is >> inner >> outer) {
            l.cone_inner = inner;
            l.cone_outer = outer;
        }
        if (std::string why = light_fault(l); !why.empty()) {
            return report_entry_out_of_bounds(in, "LIGHTS", i, why);
        }
        std::int32_t k = 0;
        if (!parse_light_kind(kind.c_str(), k)) return true;
        l.kind = k;
        t.document.lights.push_back(std::move(l));
        return true;
    });
}

bool read_labels(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.labels.clear();
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{before_tab(line)}; };
    return read_checked_section(in, header_line, "LABELS", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        TextLabel l;
        const bool read = static_cast<bool>(f.reset(line) >> l.position.x >> l.position.y >>
                                            l.position.z >> l.height >> l.tag_index);
        if (std::string why = label_fault(l); !why.empty()) {
            return report_entry_out_of_bounds(in, "LABELS", i, why);
        }
        if (!read) return true;
        std::string_view rest = f.rest();
        const std::size_t tab_at = rest.find('\t');
        if (tab_at == std::string_view::npos) return true;
        l.text = rest.substr(tab_at + 1);
        t.document.add_label(l);
        return true;
    });
}

bool read_tags(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.tags.clear();
    t.tags_read = true;
    LineFields f;
    const auto spans = [](std::string_view line) { return NumberSpans{after_tab(line)}; };
    return read_checked_section(in, header_line, "TAGS", spans, [&](const std::string& line,
                                                                      std::uint64_t) {
        Tag tag;
        std::string_view rest = line;
        tag.name = take_field(rest);
        int visible = 1;
        f.reset(rest) >> visible;
        tag.visible = visible != 0;
        t.document.tags.push_back(std::move(tag));
        return true;
    });
}

}  // namespace zelkor::native
