// DWG release table, R13-R2000 section locators, class list, object map and header units.
#include "exchange/dwg_sections.h"

#include "exchange/dwg_bits.h"

namespace zelkor {

namespace {

const std::uint8_t* section_bytes_of(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace

std::int32_t identify_dwg_release(std::string_view tag) {
    struct Entry {
        const char* tag;
        std::int32_t release;
    };
    static constexpr Entry kTable[] = {{"AC1012", 13},   {"AC1014", 14},   {"AC1015", 2000},
                                       {"AC1018", 2004}, {"AC1021", 2007}, {"AC1024", 2010},
                                       {"AC1027", 2013}, {"AC1032", 2018}};
    if (tag.size() < 6) return 0;
    for (const Entry& e : kTable) {
        if (tag.substr(0, 6) == e.tag) return e.release;
    }
    return 0;
}

std::string dwg_release_text(std::int32_t release) {
    return (release <= 14 ? "R" : "") + std::to_string(release);
}

std::string dwg_unknown_tag_error(std::string_view tag) {
    const std::string_view six = tag.substr(0, std::min<std::size_t>(6, tag.size()));
    if (six.starts_with("AC10") || six.starts_with("AC2.") || six.starts_with("AC1.")) {
        return "this is a DWG from before R13 (" + std::string(six) +
               "); open it in AutoCAD or a free converter and save it as a newer DWG or DXF";
    }
    return "not a DWG file (it does not start with an AutoCAD version tag)";
}

bool dwg_has_second_size_word(std::int32_t release, std::uint8_t maintenance_release) {
    return (release >= 2010 && maintenance_release > 3) || release >= 2018;
}

DwgLocatorSlots read_dwg_locators(std::string_view file) {
    DwgLocatorSlots slots;
    std::uint32_t count = 0;
    if (!read_u32_le(file, 21, count)) return slots;
    for (std::uint32_t j = 0; j < count && j <= 7; ++j) {
        if (file.size() < 34u + 9u * j) break;
        const std::uint64_t at = 25u + 9u * j;
        const auto number = static_cast<std::uint8_t>(file[at]);
        std::uint32_t seeker = 0;
        std::uint32_t size = 0;
        read_u32_le(file, at + 1, seeker);
        read_u32_le(file, at + 5, size);
        if (number < 8) slots.slots[number] = {seeker, size};
    }
    return slots;
}

namespace {

// The class records from R's position on, into CLASSES: from R2004 after the highest class
// number, two RC and a bit; each record's texts are its own TVs before R2007 and TUs of STRINGS
// (the section's string stream) after, and from R2004 each ends in five BL (the instance count,
// the release and maintenance numbers that made the class, and two more). The first record
// that fails to read, or whose number lies outside 500 to 10000, ends the list; LEFT, when
// given, receives the bits after the last record stored.
void read_class_records(DwgBitReader& r, DwgBitReader* strings, std::int32_t release,
                        DwgClassMap& classes, DwgClassListEnd* left) {
    const auto note_end = [&] {
        if (left == nullptr) return;
        left->record_bits = r.remaining();
        left->string_bits = strings != nullptr ? strings->remaining() : 0;
    };
    if (release >= 2004) {
        r.read_bitshort();
        r.read_raw_char();
        r.read_raw_char();
        r.read_bit();
        if (!r.ok || r.position >= r.end) return;
    }
    note_end();
    while (classes.size() < 4096) {
        const std::int32_t number = r.read_bitshort();
        r.read_bitshort();
        std::string dxf_name;
        if (strings != nullptr) {
            strings->read_unicode_text();
            strings->read_unicode_text();
            dxf_name = strings->read_unicode_text();
        } else {
            r.skip_text(release);
            r.skip_text(release);
            dxf_name = r.read_text();
        }
        r.read_bit();
        r.read_bitshort();
        if (release >= 2004) {
            for (int i = 0; i < 5; ++i) r.read_bitlong();
        }
        if (!r.ok || (strings != nullptr && !strings->ok) || number < 500 || number > 10000) break;
        classes[number] = std::move(dxf_name);
        note_end();
    }
}

}  // namespace

DwgClassMap read_class_list(std::string_view bytes, std::uint64_t start, std::int32_t release,
                            std::uint8_t maintenance_release, DwgClassListEnd* left) {
    DwgClassMap classes;
    if (left != nullptr) *left = {std::uint64_t(bytes.size()) * 8, std::uint64_t(bytes.size()) * 8};
    if (release >= 2007) {
        // After the sentinel and the byte size (and, where the release carries one, the size's
        // second word) an RL gives the data's size in bits; the names lie in a string stream
        // that ends that many bits past the RL's own start in R2007 and R2010 files, and 192
        // bits past the section's start from R2013 on (where the RL lies there but for a file
        // of maintenance release 3 or less), as the DWG peer reads them.
        const std::uint64_t size_word =
            start + 20 + (dwg_has_second_size_word(release, maintenance_release) ? 4 : 0);
        const std::uint64_t origin = release >= 2013 ? start * 8 + 192 : size_word * 8;
        std::uint32_t bit_size = 0;
        if (start > bytes.size() || bytes.size() - start < 24 ||
            !read_u32_le(bytes, size_word, bit_size)) {
            return classes;
        }
        const std::uint64_t limit = std::uint64_t(bytes.size()) * 8;
        const std::uint64_t end_bit = origin + bit_size;
        DwgBitReader strings;
        if (end_bit > limit ||
            !locate_dwg_string_stream(section_bytes_of(bytes), bytes.size(), end_bit, limit, strings)) {
            return classes;
        }
        // The records end where their strings begin.
        DwgBitReader r(section_bytes_of(bytes), bytes.size(), (size_word + 4) * 8, strings.position);
        read_class_records(r, &strings, release, classes, left);
        return classes;
    }
    std::uint32_t size = 0;
    if (bytes.size() < 20 || start > bytes.size() - 20 || !read_u32_le(bytes, start + 16, size)) {
        return classes;
    }
    const std::uint64_t first = start + 20;
    const std::uint64_t last = std::min<std::uint64_t>(bytes.size(), first + size);
    DwgBitReader r(section_bytes_of(bytes), bytes.size(), first * 8, last * 8);
    read_class_records(r, nullptr, release, classes, left);
    return classes;
}

DwgObjectMap read_object_map(std::string_view bytes, std::uint64_t start) {
    DwgObjectMap map;
    const std::uint8_t* data = section_bytes_of(bytes);
    std::uint64_t offset = start;
    while (bytes.size() >= 2 && offset <= bytes.size() - 2) {
        const std::uint32_t size = (std::uint32_t(data[offset]) << 8) | data[offset + 1];
        if (size <= 2) break;
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), offset + size));
        std::size_t at = static_cast<std::size_t>(offset + 2);
        std::uint64_t handle = 0;
        std::int64_t location = 0;
        while (at < end) {
            std::uint64_t dh = 0;
            std::int64_t dl = 0;
            if (!read_modular_char(data, end, at, dh) ||
                !read_modular_char_signed(data, end, at, dl)) {
                return map;
            }
            handle += dh;
            // Wrapping arithmetic: a hostile file cannot make the sum undefined.
            location = static_cast<std::int64_t>(static_cast<std::uint64_t>(location) +
                                                 static_cast<std::uint64_t>(dl));
            if (location >= 0) map[handle] = location;
        }
        offset = offset + size + 2;
    }
    return map;
}

namespace {

// Walks the header variables that precede INSUNITS in releases 2000 and later, in the
// format's order, each read with its own code and dropped. Texts and handles of R2007 and
// later live in the header's other streams, except the handle seed, which stays in this one.
void skip_header_variables(DwgBitReader& r, std::int32_t v) {
    auto bits = [&](int n) { for (int i = 0; i < n; ++i) r.read_bit(); };
    auto shorts = [&](int n) { for (int i = 0; i < n; ++i) r.read_bitshort(); };
    auto longs = [&](int n) { for (int i = 0; i < n; ++i) r.read_bitlong(); };
    auto doubles = [&](int n) { for (int i = 0; i < n; ++i) r.read_bitdouble(); };
    auto points = [&](int n) { for (int i = 0; i < n; ++i) r.read_3bitdouble(); };
    auto texts = [&](int n) { for (int i = 0; i < n; ++i) r.skip_text(v); };
    auto handles = [&](int n) {
        if (v >= 2007) return;
        for (int i = 0; i < n; ++i) r.read_handle();
    };
    auto colour = [&] { r.read_color(v); };

    doubles(4);
    texts(4);
    longs(2);
    if (v < 2004) handles(1);  // current viewport entity header
    bits(2);                   // DIMASO, DIMSHO
    bits(7);                   // PLINEGEN .. LIMCHECK
    if (v >= 2004) bits(1);
    bits(4);  // USRTIMER, SKPOLY, ANGDIR, SPLFRAME
    bits(2);  // MIRRTEXT, WORLDVIEW
    bits(3);  // TILEMODE, PLIMCHECK, VISRETAIN
    bits(2);  // DISPSILH, PELLIPSE
    shorts(1);  // PROXYGRAPHICS
    shorts(5);  // TREEDEPTH, LUNITS, LUPREC, AUNITS, AUPREC
    shorts(2);  // ATTMODE, PDMODE
    if (v >= 2004) longs(3);
    shorts(19);   // USERI1-5 .. TEXTQLTY
    doubles(21);  // LTSCALE .. CELTSCALE
    if (v <= 2004) texts(1);  // MENUNAME
    longs(4);                 // TDCREATE, TDUPDATE
    if (v >= 2004) longs(3);
    longs(4);  // TDINDWG, TDUSRTIMER
    colour();  // CECOLOR
    r.read_handle();  // HANDSEED, in this stream for every release
    handles(3);       // CLAYER, TEXTSTYLE, CELTYPE
    if (v >= 2007) handles(1);  // CMATERIAL
    handles(2);                 // DIMSTYLE, CMLSTYLE
    doubles(1);                 // PSVPSCALE
    for (int space = 0; space < 2; ++space) {
        points(3);  // INSBASE, EXTMIN, EXTMAX
        r.read_2rawdouble();
        r.read_2rawdouble();  // LIMMIN, LIMMAX
        doubles(1);           // ELEVATION
        points(3);            // UCSORG, UCSXDIR, UCSYDIR
        handles(1);           // UCSNAME
        handles(1);           // UCSORTHOREF
        shorts(1);            // UCSORTHOVIEW
        handles(1);           // UCSBASE
        points(6);            // UCSORG TOP .. BACK
    }
    texts(2);    // DIMPOST, DIMAPOST
    doubles(9);  // DIMSCALE .. DIMTM
    if (v >= 2007) {
        doubles(2);  // DIMFXL, DIMJOGANG
        shorts(1);   // DIMTFILL
        colour();    // DIMTFILLCLR
    }
    bits(6);    // DIMTOL .. DIMSE2
    shorts(3);  // DIMTAD, DIMZIN, DIMAZIN
    if (v >= 2007) shorts(1);  // DIMARCSYM
    doubles(8);                // DIMTXT .. DIMGAP
    doubles(1);                // DIMALTRND
    bits(1);                   // DIMALT
    shorts(1);                 // DIMALTD
    bits(4);                   // DIMTOFL, DIMSAH, DIMTIX, DIMSOXD
    colour();
    colour();
    colour();    // DIMCLRD, DIMCLRE, DIMCLRT
    shorts(11);  // DIMADEC .. DIMJUST
    bits(2);     // DIMSD1, DIMSD2
    shorts(4);   // DIMTOLJ, DIMTZIN, DIMALTZ, DIMALTTZ
    bits(1);     // DIMUPT
    shorts(1);   // DIMATFIT
    if (v >= 2007) bits(1);  // DIMFXLON
    if (v >= 2010) {
        bits(1);     // DIMTXTDIRECTION
        doubles(1);  // DIMALTMZF
        texts(1);    // DIMALTMZS
        doubles(1);  // DIMMZF
        texts(1);    // DIMMZS
    }
    handles(5);  // DIMTXSTY, DIMLDRBLK, DIMBLK, DIMBLK1, DIMBLK2
    if (v >= 2007) handles(3);  // DIMLTYPE, DIMLTEX1, DIMLTEX2
    shorts(2);                  // DIMLWD, DIMLWE
    handles(9);                 // the table control objects
    if (v <= 2000) handles(1);  // viewport entity header control
    handles(3);                 // ACAD_GROUP, ACAD_MLINESTYLE, named objects
    shorts(2);                  // TSTACKALIGN, TSTACKSIZE
    texts(2);                   // HYPERLINKBASE, STYLESHEET
    handles(3);                 // LAYOUTS, PLOTSETTINGS, PLOTSTYLES
    if (v >= 2004) handles(2);  // MATERIALS, COLORS
    if (v >= 2007) handles(1);  // VISUALSTYLE
    if (v >= 2013) handles(1);
    longs(1);  // packed line-weight and display flags
}

}  // namespace

std::int32_t read_header_insunits(std::string_view header, std::int32_t release,
                                  std::uint8_t maintenance_release) {
    if (release <= 14 || header.size() < 24) return 0;
    const std::uint64_t start = dwg_has_second_size_word(release, maintenance_release) ? 24 : 20;
    DwgBitReader r(section_bytes_of(header), header.size(), start * 8, std::uint64_t(header.size()) * 8);
    if (release >= 2007) r.read_raw_long();
    if (release >= 2013) r.read_bitlonglong();
    skip_header_variables(r, release);
    const std::uint16_t insunits = r.read_bitshort();
    return r.ok && insunits <= 24 ? insunits : 0;
}

bool is_dwg_section_read(std::string_view name) {
    return name == "AcDb:AcDbObjects" || name == "AcDb:Handles" || name == "AcDb:Header" ||
           name == "AcDb:Classes";
}

std::string dwg_impossible_size_error(std::string_view name) {
    return "section \"" + std::string(name) + "\" declares an impossible size (damaged file)";
}

}  // namespace zelkor
