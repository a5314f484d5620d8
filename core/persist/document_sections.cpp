// The native format's document sections: length unit, units options, shadow
// settings, saved view, materials with their texture placement, scenes with
// their captured properties, section planes, lights, labels and tags. Each
// section is written in one pass over its list and read line by line through
// a run of numbers checked word by word: a word that is no number (or no whole number where
// one belongs), a count of numbers none of the entry's forms, or a value that places geometry
// past the model's bound refuses the file naming its line; a value of another field past its
// own range (field_ranges.h) is brought into it with a note naming the line.
#include <cmath>

#include "core/document/model_bounds.h"
#include "core/foundation/units.h"
#include "core/persist/line_fields.h"
#include "core/persist/native_sections.h"

namespace zelkor::native {

namespace {

// Flags are written as a single digit, so each one counts as one whole number when the reader
// counts the words of a line.
void flag(NumberWriter& w, bool on) {
    w.output->push_back(on ? '1' : '0');
}

// Names, paths and label texts go through this and not through append_text, because the readers
// split entries at line ends and fields at tabs.
void text(NumberWriter& w, std::string_view s) {
    append_clean_text(*w.output, s);
}

// The count stands before the entries, so a caller that skips some of them must count first. Three
// materials give the line "MATERIALS 3".
void header(NumberWriter& w, std::string_view word, std::uint64_t count) {
    append_text(w, word);
    sp(w);
    w.write_size(count);
    eol(w);
}

// The comparisons are exact: a material with a scale of 1, an offset and rotation of 0 and pattern
// 0 gets no MATERIALUV line, and the slightest difference gives it one. A new placement field must
// be tested here too, or a material that differs in that field alone would lose it on saving.
bool default_uv(const Material& m) {
    return m.uv_scale[0] == 1.0f && m.uv_scale[1] == 1.0f && m.uv_offset[0] == 0.0f &&
           m.uv_offset[1] == 0.0f && m.uv_rotation == 0.0f && m.pattern == 0;
}

// Splits off the text up to the first tab: returns it and leaves REST after
// the tab (empty, with HAD_TAB false, when there is none).
std::string_view take_field(std::string_view& rest, bool* had_tab = nullptr) {
    const std::size_t t = rest.find('\t');
    // With no tab, t is npos and substr(0, npos) is the whole text, so the last field of a line
    // needs no special case.
    std::string_view field = rest.substr(0, t);
    if (had_tab) *had_tab = t != std::string_view::npos;
    // When the tab is the last character, substr(t + 1) is empty as well, so REST alone cannot
    // tell an empty last field from an absent one; HAD_TAB can.
    rest = t == std::string_view::npos ? std::string_view() : rest.substr(t + 1);
    return field;
}

}  // namespace

// The order of the sections is part of the format. MATERIALUV and SCENEPROPS name their entries by
// index, and their readers check that index against what has been read so far, so each must follow
// MATERIALS or SCENES. The order of numbers within a line must likewise match the reads and the
// whole_bits positions in the read functions below.
void write_document_sections(NumberWriter& w, const Document& d, const MaterialLibrary& materials) {
    append_text(w, "LENGTH_UNIT ");
    append_text(w, length_unit_keyword(d.length_unit));
    eol(w);

    // The line is left out when all six values equal the ones tested here. A file without it
    // leaves the reader's document at its initial values, so these constants and those initial
    // values have to agree.
    if (d.length_precision != -1 || d.length_snap_on || d.length_snap != 0.01f ||
        d.angle_precision != 1 || !d.angle_snap_on || d.angle_snap != 15.0f) {
        append_text(w, "UNITS_OPTIONS ");
        w.write_int(d.length_precision);
        sp(w);
        flag(w, d.length_snap_on);
        // append_spaced_reals puts a blank before each number, so no sp comes before it, while
        // write_int and flag need one.
        append_spaced_reals(w, {d.length_snap});
        sp(w);
        w.write_int(d.angle_precision);
        sp(w);
        flag(w, d.angle_snap_on);
        append_spaced_reals(w, {d.angle_snap});
        eol(w);
    }

    // As with the units, a document with shadows off, time 810 and day 312 gets no line.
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
        // Ten reals, the ortho flag and the ortho height make the twelve numbers read_view asks
        // for, with the flag at position 10 counted from 0.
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
        // The first number follows a tab directly, so it is written without the blank that
        // append_spaced_reals would put before it.
        w.write_real(m.albedo[0]);
        append_spaced_reals(w, {m.albedo[1], m.albedo[2], m.opacity, m.roughness, m.metallic});
        // The tab is written together with the path. A line that ends after its six numbers
        // therefore reads back with no map.
        if (!m.albedo_map.empty()) {
            tab(w);
            text(w, m.albedo_map);
        }
        eol(w);
    }

    std::size_t placed = 0;
    // The header needs the number of entries before the first is written, so this pass applies the
    // same default_uv test as the loop below. If the two differed, the count would not match the
    // lines.
    for (const Material& m : mats) placed += default_uv(m) ? 0 : 1;
    if (placed > 0) {
        header(w, "MATERIALUV", placed);
        for (std::size_t i = 0; i < mats.size(); ++i) {
            const Material& m = mats[i];
            if (default_uv(m)) continue;
            // The index is the position in the full MATERIALS list, not among the placed ones: if
            // just the third material is placed, the section holds one line that starts with 2.
            w.write_size(i);
            append_spaced_reals(
                w, {m.uv_scale[0], m.uv_scale[1], m.uv_offset[0], m.uv_offset[1], m.uv_rotation});
            sp(w);
            w.write_int(m.pattern);
            eol(w);
        }
    }

    // SCENES is written even when the list is empty, as are MATERIALS, SECTIONS and TAGS; LIGHTS
    // and LABELS are left out when they have no entries.
    header(w, "SCENES", d.scenes.size());
    std::size_t with_props = 0;
    for (const Scene& s : d.scenes) {
        // Counted while the scenes are written, since the SCENEPROPS header needs the total before
        // its first line.
        with_props += s.props.saved ? 1 : 0;
        text(w, s.name);
        tab(w);
        w.write_real(s.eye.x);
        // The up vector comes last, after the field of view, so the seven numbers of the shorter
        // form are the first seven of this one and a reader can take both forms in the same order.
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
                // Values 1 and 2 with the path a.png give "G 1 2", a tab and "a.png". With no
                // values the list is "G" and a blank, which reads back as an empty list followed
                // by the path.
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
            // The index is the scene's place in SCENES, so scenes without saved properties leave
            // gaps: if scenes 0 and 2 have them, the lines start with 0 and 2.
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
            // Hidden tags are kept by name, each after its own tab, so their number needs no
            // count: the reader goes on until the line is used up.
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
            // The kind is a word among the numbers of its field, so the reader has to step over it
            // before it checks or reads them.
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
            // Here the numbers come first and the text last, so the reader can cut the line at its
            // first tab and take all that follows as the text.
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
        // Running out of tabs gives an empty field and not the last one, so a line that is too
        // short is judged by its count of numbers. For a material line with one tab, field 2 is
        // empty and counts as zero numbers.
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
    // The blank after the word stays in the result: "VIEW 1 2" gives " 1 2". For a line of one
    // word, i equals the size and the result is empty.
    return line.substr(i);
}

// A one-line section whose COUNT numbers (WHOLE: which are whole numbers) follow its keyword:
// READ(words) reads them once every word is the number its field holds and the count is right.
template <class ReadFn>
bool read_checked_line(std::istream& in, std::string_view name, const std::string& line,
                       std::uint64_t count, std::uint64_t whole, ReadFn&& read) {
    const std::string_view numbers = after_first_word(line);
    std::uint64_t have = 0;
    // All words are checked before READ runs, so READ can take its numbers by position without
    // testing each. The check for a bad word comes before the count, so a line with both faults is
    // reported for its bad word.
    if (auto bad = scan_record_numbers(numbers, {}, whole, have)) {
        return report_line_bad_number(in, name, *bad);
    }
    // The count must match exactly; extra numbers are refused like too few. A VIEW line with 11
    // numbers is reported as holding 11 where that line holds 12.
    if (have != count) {
        std::string m = "The file is damaged: " + line_place(in, name) + ", holds " +
                        std::to_string(have) + (have == 1 ? " number" : " numbers") +
                        " where that line holds " + std::to_string(count) + ".";
        return record_read_failure(m);
    }
    NumberWords words(numbers);
    return read(words);
}

// A whole number of a field with a range of its own, held to [LO, HI] with a note at PLACE
// naming WHAT when it lies outside.
std::int32_t whole_in_range(std::int64_t v, std::int32_t lo, std::int32_t hi,
                            std::string_view place, std::string_view what) {
    // The test and the clamp work on the 64-bit value, and narrowing comes last, so a huge number
    // cannot wrap into the range. A shadow time of 1500 with the range 0 to 1439 is read as 1439
    // with a note.
    if (v >= lo && v <= hi) return static_cast<std::int32_t>(v);
    const std::int32_t into = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
    add_read_repair_note(std::string(place) + ": " + std::string(what) + " = " + std::to_string(v) +
                         " lies outside its range of " + std::to_string(lo) + " to " +
                         std::to_string(hi) + "; it was read as " + std::to_string(into));
    return into;
}

// The arrays below list the counts of numbers an entry may hold; a line with any other count is
// refused. Where two counts are listed, the read function tells the forms apart by the words left
// before it takes the first one.
constexpr std::uint64_t kZeroOrOne[] = {0, 1};
constexpr std::uint64_t kFive[] = {5};
constexpr std::uint64_t kSeven[] = {7};
constexpr std::uint64_t kTen[] = {10};
// A material line written with its six values, or (by earlier writers) with none.
constexpr std::uint64_t kMaterialForms[] = {0, 6};
// A scene line with its up vector, or (by earlier writers) without it.
constexpr std::uint64_t kSceneForms[] = {10, 7};
// A light line with its cone angles, or (by earlier writers) without them.
constexpr std::uint64_t kLightForms[] = {18, 16};

}  // namespace

bool read_length_unit(std::istream&, const std::string& line, ReadTarget& t) {
    LineFields f;
    std::string word, keyword;
    f.reset(line) >> word >> keyword;
    // A keyword that does not parse leaves the document's unit as it was, adds no note and still
    // returns true, so it does not stop the file from being read.
    if (auto unit = parse_length_unit_keyword(keyword)) t.document.length_unit = *unit;
    return true;
}

bool read_units_options(std::istream& in, const std::string& line, ReadTarget& t) {
    // Positions count from 0 and both ends are included: 0 and 1 are the length precision and its
    // snap flag, 3 and 4 those of the angle. Positions 2 and 5 are the snap steps, which may have
    // fractions.
    const std::uint64_t whole = whole_bits(0, 1) | whole_bits(3, 4);
    return read_checked_line(in, "UNITS_OPTIONS", line, 6, whole, [&](NumberWords& w) {
        const std::string place = line_place(in, "UNITS_OPTIONS");
        Document& d = t.document;
        // Each call on w takes the next word, so these statements must keep the order in which the
        // writer put the values.
        d.length_precision = whole_in_range(w.whole(), -1, 6, place, "the length precision");
        d.length_snap_on = w.flag();
        d.length_snap = w.real();
        d.angle_precision = whole_in_range(w.whole(), 0, 3, place, "the angle precision");
        d.angle_snap_on = w.flag();
        d.angle_snap = w.real();
        // The two precisions were held to their ranges above; this call comes after all six reads,
        // so it sees the complete set of new values.
        bring_units_into_range(d, range_notes_at(place));
        return true;
    });
}

bool read_shadow_info(std::istream& in, const std::string& line, ReadTarget& t) {
    return read_checked_line(in, "SHADOW_INFO", line, 3, kAllWhole, [&](NumberWords& w) {
        const std::string place = line_place(in, "SHADOW_INFO");
        t.document.shadows_on = w.flag();
        t.document.shadow_time = whole_in_range(w.whole(), 0, 1439, place, "the shadow time");
        t.document.shadow_day = whole_in_range(w.whole(), 1, 365, place, "the shadow day");
        return true;
    });
}

bool read_view(std::istream& in, const std::string& line, ReadTarget& t) {
    return read_checked_line(in, "VIEW", line, 12, whole_bits(10, 10), [&](NumberWords& w) {
        const std::string place = line_place(in, "VIEW");
        // The values go into a local camera, so a view that is refused or left out leaves the
        // document's view and its view_saved flag untouched.
        Camera c;
        for (float* v : {&c.eye.x, &c.eye.y, &c.eye.z, &c.target.x, &c.target.y, &c.target.z,
                         &c.up.x, &c.up.y, &c.up.z, &c.fov}) {
            *v = w.real();
        }
        c.ortho = w.flag();
        c.ortho_height = w.real();
        bring_into_range(c, range_notes_at(place));
        // Ranges are applied before the check for faults, so the check judges the values as they
        // would be kept. False refuses the file, unlike the true returned below for a view that is
        // merely left out.
        if (!refuse_value_fault(place, view_fault(c))) return false;
        // Both limits are on squared lengths: 1e-10 stands for a length of 0.00001. At or below
        // it, no direction of view or of up can be derived. If both fail, the note names the up
        // direction, which is tested first.
        if (length_squared(c.eye - c.target) <= 1e-10f || length_squared(c.up) <= 1e-10f) {
            add_read_repair_note(place + ": the saved view has " +
                                 (length_squared(c.up) <= 1e-10f
                                      ? std::string("no up direction")
                                      : std::string("its eye at its target")) +
                                 ", so the model opens without it");
            return true;
        }
        t.document.view = c;
        t.document.view_saved = true;
        return true;
    });
}

bool read_materials(std::istream& in, const std::string& header_line, ReadTarget& t) {
    const auto spans = [](std::string_view line) {
        // Field 2 is the part after the id and the name. The check covers this field alone, so
        // digits or other words in a name or a path are not counted.
        return NumberSpans{tab_field(line, 2)}.forms(kMaterialForms, "6");
    };
    return read_checked_section(in, header_line, "MATERIALS", spans, [&](const std::string& line,
                                                                           std::uint64_t i) {
        Material m;
        std::string_view rest = line;
        m.id = take_field(rest);
        m.name = take_field(rest);
        bool has_path = false;
        NumberWords w(take_field(rest, &has_path));
        // With no numbers on the line, the values a new Material starts with stay in place.
        if (w.left() != 0) {
            for (float* v : {&m.albedo[0], &m.albedo[1], &m.albedo[2], &m.opacity, &m.roughness,
                             &m.metallic}) {
                *v = w.real();
            }
        }
        // REST now begins after the third tab, so the path is all that remains of the line.
        if (has_path) m.albedo_map = rest;
        bring_into_range(m, range_notes_at(entry_place(in, "MATERIALS", i)));
        t.materials.add(std::move(m));
        return true;
    });
}

bool read_material_uv(std::istream& in, const std::string& header_line, ReadTarget& t) {
    const auto spans = [](std::string_view line) {
        return NumberSpans{line}
            .whole_numbers(whole_bits(0, 0) | whole_bits(6, 6))
            .forms(kSeven, "7");
    };
    return read_checked_section(
        in, header_line, "MATERIALUV", spans, [&](const std::string& line, std::uint64_t i) {
            NumberWords w(line);
            const std::int64_t index = w.whole();
            const std::string place = entry_place(in, "MATERIALUV", i);
            // The sign is tested first, because -1 turned into an unsigned value would be a huge
            // index. An index equal to the size is already outside. The entry is skipped with a
            // note and reading goes on.
            if (index < 0 || static_cast<std::uint64_t>(index) >= t.materials.size()) {
                add_read_repair_note(place + ": it names material " + std::to_string(index) +
                                     ", but the file holds " + std::to_string(t.materials.size()) +
                                     " materials before it; the line was left out");
                return true;
            }
            // This is a copy: bring_into_range takes a whole Material, but just the placement is
            // handed back through set_uv_transform below. The other fields of the stored material
            // are not written from here.
            Material placed = *t.materials.get(static_cast<std::uint32_t>(index));
            for (float* v : {&placed.uv_scale[0], &placed.uv_scale[1], &placed.uv_offset[0],
                             &placed.uv_offset[1], &placed.uv_rotation}) {
                *v = w.real();
            }
            // The pattern stays a 64-bit number until it has been compared. Narrowed to 8 bits
            // first, 257 would become 1 and pass for a checker.
            const std::int64_t pattern = w.whole();
            bring_into_range(placed, range_notes_at(place));
            if (pattern != 0 && pattern != 1 && pattern != 2) {
                add_read_repair_note(place + ": the pattern " + std::to_string(pattern) +
                                     " is none of 0 (none), 1 (checker) and 2 (brick); it was read "
                                     "as 0");
            }
            const auto p = static_cast<std::uint8_t>(pattern == 1 || pattern == 2 ? pattern : 0);
            t.materials.set_uv_transform(static_cast<int>(index), placed.uv_scale, placed.uv_offset,
                                         placed.uv_rotation, p);
            return true;
        });
}

bool read_scenes(std::istream& in, const std::string& header_line, ReadTarget& t) {
    // The section replaces the scenes held so far instead of adding to them. The indexes in
    // SCENEPROPS rely on this, as they count from the first scene of the file.
    t.document.scenes.clear();
    // The camera's numbers, and the matched-photo values that may follow them after a tab.
    const auto spans = [](std::string_view line) {
        const std::string_view photo = tab_field(line, 2);
        // For "G 1 2" followed by a tab and a path, field 2 is "G 1 2" and "1 2" is checked as
        // numbers. A plain path is passed as an empty span, so its words are not taken for
        // numbers.
        return NumberSpans{tab_field(line, 1), photo.size() > 2 && photo.substr(0, 2) == "G "
                                                   ? photo.substr(2)
                                                   : std::string_view()}
            .forms(kSceneForms, "10 (or 7, without its up vector)");
    };
    return read_checked_section(in, header_line, "SCENES", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        Scene s;  // eye 8, -12, 6, target 0, 0, 2, up 0, 0, 1, field of view 45
        std::string_view rest = line;
        s.name = take_field(rest);
        bool has_photo = false;
        NumberWords w(take_field(rest, &has_photo));
        // This has to be asked before the first read, because left() counts the words not yet
        // taken: after the seven reads below, a full line would show 3.
        const bool with_up = w.left() == 10;
        for (float* v :
             {&s.eye.x, &s.eye.y, &s.eye.z, &s.target.x, &s.target.y, &s.target.z, &s.fov}) {
            *v = w.real();
        }
        // In the shorter form the up vector keeps the value a new Scene starts with.
        if (with_up) {
            s.up.x = w.real();
            s.up.y = w.real();
            s.up.z = w.real();
        }
        // The photo part follows only the full form, as the writer writes it.
        if (with_up && has_photo) {
            // More than two characters are needed, as in the check above, so a bare "G" and blank
            // is taken as a path. Both tests must stay alike, or values could be read that were
            // not checked.
            if (rest.size() > 2 && rest[0] == 'G' && rest[1] == ' ') {
                std::string_view after = rest.substr(2);
                // take_field moves AFTER past the tab, which leaves the path for the line below.
                // With an empty list the field is empty, the loop does not run, and photo_match
                // stays empty.
                NumberWords values(take_field(after));
                while (values.left() != 0) s.photo_match.push_back(values.real());
                s.photo = trim_line_ends(after);
            } else {
                s.photo = trim_line_ends(rest);
            }
        }
        const std::string place = entry_place(in, "SCENES", i);
        bring_into_range(s, range_notes_at(place));
        if (!refuse_value_fault(place, scene_fault(s))) return false;
        t.document.scenes.push_back(std::move(s));
        return true;
    });
}

bool read_scene_props(std::istream& in, const std::string& header_line, ReadTarget& t) {
    const auto spans = [](std::string_view line) {
        // Positions 2 and 4, the ortho height and the fog, are the two reals. The others are the
        // index, flags and whole numbers. The hidden tags after the first tab stay out of the
        // check.
        return NumberSpans{before_tab(line)}
            .whole_numbers(whole_bits(0, 1) | whole_bits(3, 3) | whole_bits(5, 9))
            .forms(kTen, "10");
    };
    return read_checked_section(in, header_line, "SCENEPROPS", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        std::string_view rest = line;
        NumberWords w(take_field(rest));
        const std::int64_t index = w.whole();
        const std::string place = entry_place(in, "SCENEPROPS", i);
        if (index < 0 || static_cast<std::uint64_t>(index) >= t.document.scenes.size()) {
            add_read_repair_note(place + ": it names scene " + std::to_string(index) +
                                 ", but the file holds " +
                                 std::to_string(t.document.scenes.size()) +
                                 " scenes before it; the line was left out");
            return true;
        }
        Scene& scene = t.document.scenes[static_cast<std::size_t>(index)];
        // scene_fault judges a whole Scene, so the properties are tried on a copy that has this
        // scene's camera. If the check fails, the scene in the document is unchanged.
        Scene held = scene;  // the values read, checked as the scene's own
        SceneProps& p = held.props;
        // Starting from fresh properties means that a second line for the same scene replaces the
        // first; otherwise its hidden tags would be added to the earlier ones.
        p = SceneProps();
        p.ortho = w.flag();
        p.ortho_height = w.real();
        // The bounds match what the 32-bit fields can hold, with -1 as the lowest active section.
        p.style_flags = static_cast<std::uint32_t>(w.whole_within(0, UINT32_MAX));
        p.fog = w.real();
        p.section_cuts = w.flag();
        p.active_section = static_cast<std::int32_t>(w.whole_within(-1, INT32_MAX));
        p.shadows_on = w.flag();
        // Time and day are limited here to the field's type alone; their own ranges are left to
        // bring_into_range, which runs once all values are in.
        p.shadow_time = static_cast<std::int32_t>(w.whole_within(INT32_MIN, INT32_MAX));
        p.shadow_day = static_cast<std::int32_t>(w.whole_within(INT32_MIN, INT32_MAX));
        bring_into_range(held, range_notes_at(place));
        if (!refuse_value_fault(place, scene_fault(held))) return false;
        p.saved = true;
        // take_field empties REST when it finds no further tab, which ends the loop. Empty names
        // are dropped, so two tabs in a row do not add a tag without a name.
        while (!rest.empty()) {
            const std::string_view name = trim_line_ends(take_field(rest));
            if (!name.empty()) p.hidden_tags.emplace_back(name);
        }
        // Just the properties go back. Whatever bring_into_range may have changed in the copy's
        // camera or name is dropped with the copy.
        scene.props = std::move(p);
        return true;
    });
}

bool read_sections(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.sections.clear();
    const auto spans = [](std::string_view line) {
        // The name ends at the first tab, so digits in it are not counted. Six reals for point and
        // normal are followed by the active flag at position 6.
        return NumberSpans{after_tab(line)}.whole_numbers(whole_bits(6, 6)).forms(kSeven, "7");
    };
    return read_checked_section(in, header_line, "SECTIONS", spans, [&](const std::string& line,
                                                                          std::uint64_t i) {
        SectionPlane s;
        std::string_view rest = line;
        s.name = take_field(rest);
        NumberWords w(rest);
        for (float* v :
             {&s.point.x, &s.point.y, &s.point.z, &s.normal.x, &s.normal.y, &s.normal.z}) {
            *v = w.real();
        }
        s.active = w.flag();
        const std::string place = entry_place(in, "SECTIONS", i);
        bring_into_range(s, range_notes_at(place));
        if (!refuse_value_fault(place, section_fault(s))) return false;
        t.document.sections.push_back(std::move(s));
        return true;
    });
}

bool read_lights(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.lights.clear();
    const auto spans = [](std::string_view line) {
        // Both the name and the kind are stepped over. The fifteen reals from position to
        // intensity take positions 0 to 14, so the enabled flag is at 15 and the cone angles at 16
        // and 17.
        return NumberSpans{after_first_word(after_tab(line))}
            .whole_numbers(whole_bits(15, 15))
            .forms(kLightForms, "18 (or 16, without its cone angles)");
    };
    return read_checked_section(in, header_line, "LIGHTS", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        Light l;
        std::string_view rest = line;
        l.name = take_field(rest);
        // This finds the kind by the same blanks as after_first_word, so the numbers read here are
        // the very ones that were checked. A change to one must be made in the other.
        std::size_t k = 0;
        while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t')) ++k;
        std::size_t e = k;
        while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
        const std::string kind(rest.substr(k, e - k));
        NumberWords w(rest.substr(e));
        // Asked before any number is taken, as for the scenes. A line of 16 numbers keeps the cone
        // angles a new Light starts with.
        const bool with_cones = w.left() == 18;
        for (float* v : {&l.position.x, &l.position.y, &l.position.z, &l.direction.x,
                         &l.direction.y, &l.direction.z, &l.up.x, &l.up.y, &l.up.z, &l.size[0],
                         &l.size[1], &l.colour[0], &l.colour[1], &l.colour[2], &l.intensity}) {
            *v = w.real();
        }
        l.enabled = w.flag();
        if (with_cones) {
            l.cone_inner = w.real();
            l.cone_outer = w.real();
        }
        const std::string place = entry_place(in, "LIGHTS", i);
        std::int32_t parsed_kind = 0;
        // An unknown kind drops this light alone. Its line has been used up and true is returned,
        // so the next entry is read as usual. Since this comes before light_fault, a dropped light
        // cannot refuse the file through its values.
        if (!parse_light_kind(kind.c_str(), parsed_kind)) {
            add_read_repair_note(place + ": the light \"" + l.name + "\" is of the kind " +
                                 quoted_excerpt(kind) +
                                 ", which is none of sun, rect, point and spot; it was left out");
            return true;
        }
        l.kind = parsed_kind;
        bring_into_range(l, range_notes_at(place));
        if (!refuse_value_fault(place, light_fault(l))) return false;
        t.document.lights.push_back(std::move(l));
        return true;
    });
}

bool read_labels(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.labels.clear();
    const auto spans = [](std::string_view line) {
        return NumberSpans{before_tab(line)}.whole_numbers(whole_bits(4, 4)).forms(kFive, "5");
    };
    return read_checked_section(in, header_line, "LABELS", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        TextLabel l;
        // The numbers end at the first tab and the text starts after it, so a text such as "12 m"
        // does not add to the count of five.
        NumberWords w(before_tab(line));
        l.position.x = w.real();
        l.position.y = w.real();
        l.position.z = w.real();
        l.height = w.real();
        l.tag_index = static_cast<std::int32_t>(w.whole_within(INT32_MIN, INT32_MAX));
        const std::string place = entry_place(in, "LABELS", i);
        bring_into_range(l, range_notes_at(place));
        // The values are checked before the text, so a label with a value fault refuses the file
        // even if it has no text and would have been left out.
        if (!refuse_value_fault(place, label_fault(l))) return false;
        l.text = after_tab(line);
        if (l.text.empty()) {
            add_read_repair_note(place +
                                 ": the label has no text, and a label without one is "
                                 "not kept; it was left out");
            return true;
        }
        t.document.add_label(l);
        return true;
    });
}

bool read_tags(std::istream& in, const std::string& header_line, ReadTarget& t) {
    t.document.tags.clear();
    // Set as soon as the section is met, before any entry is read, so a section with no tags is
    // told apart from a file without the section.
    t.tags_read = true;
    const auto spans = [](std::string_view line) {
        // The number may be absent, so a line with just a tag's name is accepted.
        return NumberSpans{after_tab(line)}.whole_numbers(kAllWhole).forms(kZeroOrOne, "1");
    };
    return read_checked_section(in, header_line, "TAGS", spans, [&](const std::string& line,
                                                                      std::uint64_t) {
        Tag tag;
        std::string_view rest = line;
        tag.name = take_field(rest);
        NumberWords w(rest);
        // The test for no words comes first, so flag() is not called when there is nothing to
        // take; such a tag is visible.
        tag.visible = w.left() == 0 || w.flag();
        t.document.tags.push_back(std::move(tag));
        return true;
    });
}

}  // namespace zelkor::native
