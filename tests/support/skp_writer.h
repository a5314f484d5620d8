// The tests' own SKP writer: header strings, model-data records, material descriptions and
// pictures, packed into a zip by python3's zipfile (stored or deflated entries, a comment,
// data descriptors, offsets absolute or relative to the archive start).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelkor::test::skp {

using Bytes = std::string;

// Builds SKP models in memory as nested tagged records and packs them into a file. Each record is
// a 2-byte tag, a 4-byte payload length and the payload, so a parent is made by joining finished
// children and wrapping the result. Entities gathers geometry and hands out ids, the section
// helpers wrap lists of finished records, and model_data puts it all under one root. write_skp
// adds the header and model.dat, then write_container lets a Python script make the zip. Nothing
// here checks that ids are unique or that a reference names an existing record.
inline Bytes le(std::uint64_t v, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}
// The length counts the payload alone, not the six bytes before it. rec(4002, flag(true)) is 7
// bytes: A2 0F, 01 00 00 00, 01.
inline Bytes rec(std::uint16_t tag, const Bytes& payload) {
    return le(tag, 2) + le(payload.size(), 4) + payload;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out += p;
    return out;
}
// The helpers of this header all use the full 8 bytes; a smaller width drops the high bytes of the
// id.
inline Bytes ref(std::uint64_t v, int width = 8) {
    return le(v, width);
}
// A negative number keeps its two's complement form: -1 is written as FF FF FF FF.
inline Bytes i32(std::int32_t v) {
    return le(static_cast<std::uint32_t>(v), 4);
}
inline Bytes dbl(std::initializer_list<double> values) {
    Bytes out;
    for (const double v : values) {
        std::uint64_t bits;
        // The copy takes the bit pattern without an aliasing cast; le() then orders the bytes, so
        // the output is the same whatever the byte order of the host.
        std::memcpy(&bits, &v, 8);
        out += le(bits, 8);
    }
    return out;
}
inline Bytes flag(bool v) {
    return Bytes(1, v ? '\1' : '\0');
}

// 0xFF 0xFE 0xFF, a count, UTF-16LE units.
inline Bytes header_string(const std::u16string& text) {
    Bytes out = "\xFF\xFE\xFF";
    // The count is one byte and counts UTF-16 units, not bytes, so a text may have at most 255
    // units. "SKP Model" gives 9, with 18 bytes after it, 22 in all.
    out.push_back(static_cast<char>(text.size()));
    for (const char16_t c : text) out += le(c, 2);
    return out;
}
inline Bytes file_header(const std::string& version) {
    // Each char is widened on its own, which is right for ASCII only. "21.0.339" becomes the 10
    // units {21.0.339}.
    const std::u16string braced = u"{" + std::u16string(version.begin(), version.end()) + u"}";
    return header_string(u"SKP Model") + header_string(braced);
}

// 1500 holding 1502 = id.
inline Bytes id_record(std::uint64_t id) {
    return rec(1500, rec(1502, ref(id)));
}

// Optional attributes of faces, edges and placements. A material or layer of 0 means no reference
// record is written, so 0 cannot serve as an id to refer to.
struct Attr {
    std::uint64_t material = 0;
    std::uint64_t layer = 0;
    int flags = -1;  // -1: no 2003 record
    Bytes sides;     // extra children of 1500 (1501 material sides)
};
inline Bytes entity_header(std::uint64_t id, const Attr& a = {}) {
    // The sides must lie inside the same 1500 record as the id, so id_record(), which closes that
    // record at once, does not fit here.
    Bytes body = rec(1500, rec(1502, ref(id)) + a.sides);
    if (a.material != 0) body += rec(2001, ref(a.material));
    if (a.layer != 0) body += rec(2002, ref(a.layer));
    // Flags of 0 still write a record, unlike -1. One byte is kept, so values above 255 lose their
    // high bits.
    if (a.flags >= 0) body += rec(2003, Bytes(1, static_cast<char>(a.flags)));
    return rec(2000, body);
}

// A texture mapping side (10001 front or 10002 back) with flags, matrix and direction.
inline Bytes mapping(std::uint16_t side, std::int32_t flags, const Bytes& matrix = {},
                     const Bytes& direction = {}) {
    // The flags record is written even when it is 0; matrix and direction are left out when empty,
    // and their lengths are not checked.
    Bytes body = rec(10004, i32(flags));
    if (!matrix.empty()) body += rec(10005, matrix);
    if (!direction.empty()) body += rec(10006, direction);
    return rec(side, rec(10003, body));
}
// Takes one or two mapping() results joined together; the outcome is what Attr::sides expects.
inline Bytes material_sides(const Bytes& sides) {
    return rec(1501, rec(14001, rec(14002, rec(10000, sides))));
}

// One placement (6500) of a definition.
struct Place {
    std::uint64_t definition = 0;
    std::string name;
    std::vector<double> transform;  // 13 values, or empty for none
    Attr attr;
    std::uint64_t id = 0;
};
// An id of 0 is still written in the header, while an empty name, an empty transform or a
// definition of 0 leaves its record out.
inline Bytes placement(const Place& p) {
    Bytes body = entity_header(p.id, p.attr);
    if (!p.name.empty()) body += rec(6501, p.name);
    if (!p.transform.empty()) {
        Bytes t;
        // dbl() takes an initializer list, not a vector, so the values go in one at a time. Their
        // number is not checked.
        for (const double v : p.transform) t += dbl({v});
        body += rec(6502, t);
    }
    if (p.definition != 0) body += rec(6503, ref(p.definition));
    return rec(6500, body);
}

// Collects one entity container: vertices, edges (shared between faces by vertex pair),
// faces with loops, placements, and extra raw children.
class Entities {
  public:
    // Vertices, edges and faces draw from this one counter. Two containers in the same model need
    // starts far enough apart, or their ids collide.
    explicit Entities(std::uint64_t first_id = 100) : next_(first_id) {}

    // Equal positions are not merged. Faces share an edge only if they are given the same vertex
    // ids.
    std::uint64_t vertex(double x, double y, double z) {
        const std::uint64_t id = next_++;
        vertices_ += rec(2500, id_record(id) + rec(2501, dbl({x, y, z})));
        return id;
    }
    // The edge between two vertices (made once per unordered pair); REVERSED says whether
    // the stored edge runs b -> a.
    std::uint64_t edge(std::uint64_t a, std::uint64_t b, bool& reversed, int flags = -1) {
        // Ordering the pair makes a-b and b-a find the same entry. minmax returns references to
        // the two parameters, which live until the function returns.
        const auto key = std::minmax(a, b);
        auto it = edges_by_pair_.find(key);
        if (it == edges_by_pair_.end()) {
            const std::uint64_t id = next_++;
            // The flags count only when the edge is made; a later call for the same pair leaves
            // the stored ones alone.
            Attr attr;
            attr.flags = flags;
            edges_ += rec(3000, entity_header(id, attr) + rec(3001, ref(a)) + rec(3002, ref(b)));
            it = edges_by_pair_.emplace(key, std::make_pair(id, a)).first;
        }
        // The map keeps the vertex the edge starts from. If one face made the edge as 100 to 101,
        // a neighbour walking 101 to 100 gets the same id with reversed true, since 100 is not
        // 101.
        reversed = it->second.second != a;
        return it->second.first;
    }
    // Goes through the same map, so a face drawn later over this pair reuses the edge, and a pair
    // that already has one gets no second.
    std::uint64_t loose_edge(std::uint64_t a, std::uint64_t b, int flags = -1) {
        bool reversed = false;
        return edge(a, b, reversed, flags);
    }
    // A face whose loops are rings of vertex ids (the first the outer one).
    std::uint64_t face(const std::vector<std::vector<std::uint64_t>>& loops, const Attr& attr = {},
                       const Bytes& extra = {}) {
        // The id is taken before the edges are made. On a fresh container square() gives vertices
        // 100 to 103, face 104 and edges 105 to 108.
        const std::uint64_t id = next_++;
        Bytes loop_list;
        for (const auto& ring : loops) {
            Bytes uses;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                bool reversed = false;
                // The modulo closes the ring: with four vertices, index 3 pairs with index 0. The
                // first vertex must not be repeated at the end.
                const std::uint64_t e = edge(ring[i], ring[(i + 1) % ring.size()], reversed);
                uses += rec(4000, rec(4001, ref(e)) + rec(4002, flag(reversed)));
            }
            loop_list += rec(4500, rec(4501, uses));
        }
        faces_ += rec(3500, entity_header(id, attr) + rec(3502, loop_list) + extra);
        return id;
    }
    // Adds no header and takes no id from the counter; the body has to bring everything the face
    // should hold.
    void raw_face(const Bytes& body) { faces_ += rec(3500, body); }
    void instance(const Place& p) { instances_ += placement(p); }
    // A group is the same 6500 placement as an instance, wrapped once more and kept in its own
    // list.
    void group(const Place& p) { groups_ += rec(7500, placement(p)); }
    void extra(const Bytes& child) { extra_ += child; }

    // The payload of the 5000 record (header with ID first).
    Bytes payload(std::uint64_t id) const {
        // Empty lists leave no record behind. The call changes nothing, so it can be repeated, but
        // geometry added later is missing from an earlier result.
        Bytes out = entity_header(id);
        if (!vertices_.empty()) out += rec(5001, vertices_);
        if (!edges_.empty()) out += rec(5002, edges_);
        if (!faces_.empty()) out += rec(5003, faces_);
        if (!instances_.empty()) out += rec(5004, instances_);
        if (!groups_.empty()) out += rec(5005, groups_);
        return out + extra_;
    }
    Bytes record(std::uint64_t id) const { return rec(5000, payload(id)); }

  private:
    std::uint64_t next_;
    Bytes vertices_, edges_, faces_, instances_, groups_, extra_;
    // The key is the lower and the higher vertex id; the value is the edge id and the vertex the
    // stored edge starts from.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::uint64_t, std::uint64_t>>
        edges_by_pair_;
};

// A square face of side S (inches) at height Z, counter-clockwise seen from above.
inline void square(Entities& e, double s, double z = 0, const Attr& attr = {}) {
    const auto a = e.vertex(0, 0, z), b = e.vertex(s, 0, z), c = e.vertex(s, s, z),
               d = e.vertex(0, s, z);
    e.face({{a, b, c, d}}, attr);
}

// A 100 x 100 inch square face with a 20 x 20 hole in its middle, with its plane record.
inline std::uint64_t face_with_hole(Entities& e, const Attr& attr = {}) {
    const auto o0 = e.vertex(0, 0, 0), o1 = e.vertex(100, 0, 0), o2 = e.vertex(100, 100, 0),
               o3 = e.vertex(0, 100, 0);
    const auto h0 = e.vertex(40, 40, 0), h1 = e.vertex(60, 40, 0), h2 = e.vertex(60, 60, 0),
               h3 = e.vertex(40, 60, 0);
    // The hole is passed from h3 back to h0, so it runs clockwise against the counter-clockwise
    // outer ring. The net area is 10000 - 400 = 9600 square inches. The plane record gives the
    // normal (0, 0, 1) and offset 0.
    return e.face({{o0, o1, o2, o3}, {h3, h2, h1, h0}}, attr, rec(3501, dbl({0, 0, 1, 0})));
}

// Has no id field: the only id in the finished record is the one in the header of the entities
// record. An empty guid or name, or a kind of 0, is left out.
struct Definition {
    Bytes entities;  // the 5000 record (or empty for none)
    std::string name;
    Bytes guid;  // 16 bytes, or empty
    std::int32_t kind = 0;
};
inline Bytes definition(const Definition& d) {
    Bytes body = d.entities;
    if (!d.guid.empty()) body += rec(5501, d.guid);
    if (!d.name.empty()) body += rec(5502, d.name);
    if (d.kind != 0) body += rec(5507, i32(d.kind));
    return rec(5500, body);
}
// Takes definition records joined end to end. As in the other section helpers, an empty list still
// gives a section, holding an empty list record.
inline Bytes definitions_section(const Bytes& records) {
    return rec(505, rec(6000, rec(6001, records)));
}
inline Bytes material_record(std::uint64_t id, const std::string& name, bool skipped = false) {
    Bytes body = id_record(id) + rec(13004, name);
    // Written only when true, whereas layer_record writes its hidden flag in both cases.
    if (skipped) body += rec(13002, flag(true));
    return rec(13000, body);
}
inline Bytes materials_section(const Bytes& records) {
    return rec(503, rec(12500, rec(12501, records)));
}
inline Bytes layer_record(std::uint64_t id, const std::string& name, bool hidden = false) {
    return rec(15500, id_record(id) + rec(15501, name) + rec(15502, flag(hidden)));
}
inline Bytes layers_section(const Bytes& records) {
    return rec(504, rec(15000, rec(15001, records)));
}
inline Bytes camera(std::initializer_list<double> eye, std::initializer_list<double> target,
                    std::initializer_list<double> up, bool perspective = true,
                    double fov = 35, double height = 0) {
    // Field of view and height are both written whatever the projection. Each point should have
    // three values; the count is not checked.
    return rec(13500, rec(13501, dbl(eye)) + rec(13502, dbl(target)) + rec(13503, dbl(up)) +
                          rec(13506, flag(perspective)) + rec(13508, dbl({fov})) +
                          rec(13507, dbl({height})));
}
// The two switches differ in width: edges is a 4-byte integer, profiles a single byte.
inline Bytes view_flags(bool edges, bool profiles) {
    return rec(29500, rec(29505, i32(edges ? 1 : 0)) + rec(29519, flag(profiles)));
}
inline Bytes scene_record(const std::string& name, const Bytes& camera_record,
                          const std::vector<std::uint64_t>& layers = {},
                          const Bytes& flags = {}) {
    Bytes list;
    // Each entry is 9 bytes, the byte 08 and then the 8-byte id, with no record header between
    // entries; two layers give 18 bytes.
    for (const std::uint64_t id : layers) list += Bytes(1, '\x08') + ref(id);
    Bytes body = rec(28500, rec(28501, name));
    if (!camera_record.empty()) body += rec(29002, camera_record);
    if (!layers.empty()) body += rec(29008, list);
    if (!flags.empty()) body += rec(29005, flags);
    return rec(29000, body);
}
inline Bytes scenes_section(const Bytes& records) {
    return rec(519, rec(28000, rec(28001, records)));
}
inline Bytes units_section(std::int32_t unit, std::int32_t format,
                           const std::string& provider = "UnitsOptions") {
    // A key and its value are neighbours, not parent and child, so only their order ties them
    // together.
    const Bytes pairs = rec(25005, "LengthUnit") + rec(14500, rec(14503, i32(unit))) +
                        rec(25005, "LengthFormat") + rec(14500, rec(14503, i32(format)));
    return rec(512, rec(25000, rec(25001, rec(25002, rec(25003, provider) + rec(25004, pairs)))));
}
// The model data: root record 500 around the sections; the model section (502) first.
inline Bytes model_data(const Bytes& top_entities, const Bytes& sections = {}) {
    return rec(500, rec(502, top_entities) + sections);
}

// A material description.
inline std::string material_xml(const std::string& material_attrs,
                                const std::string& texture_attrs = {},
                                const std::string& image_attrs = {}) {
    // The attribute texts go in as they are, so the caller must quote and escape them, and include
    // a declaration of the mat prefix where one is wanted.
    std::string xml = "<?xml version=\"1.0\"?>\n<mat:material " + material_attrs + ">\n";
    if (!texture_attrs.empty()) xml += "  <mat:texture " + texture_attrs + "/>\n";
    if (!image_attrs.empty()) xml += "  <mat:image " + image_attrs + "/>\n";
    return xml + "</mat:material>\n";
}

struct Entry {
    std::string name;
    Bytes data;
    bool deflate = true;
};
struct Packing {
    bool relative = false;     // offsets relative to the archive start (else absolute)
    bool descriptors = false;  // entries written with data descriptors
    std::size_t comment = 0;   // archive comment length
};

// Writes header + zip of ENTRIES to PATH through /usr/bin/python3's zipfile.
inline bool write_container(const std::filesystem::path& path, const Bytes& header,
                            const std::vector<Entry>& entries, const Packing& packing = {}) {
    // The parts lie next to the target file, so its folder must be writable. Passing them as files
    // keeps binary data and entry names off the command line.
    const std::filesystem::path work = path.string() + ".parts";
    std::filesystem::create_directories(work);
    const auto put = [](const std::filesystem::path& p, const Bytes& b) {
        // The temporary stream closes at the end of the statement, so the parts are complete on
        // disk before Python starts.
        std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    };
    put(work / "header", header);
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Parts are numbered and the real name has a file of its own, because the script splits
        // each list line at spaces: "entry0 8" gives file and method.
        const std::string file = "entry" + std::to_string(i);
        put(work / file, entries[i].data);
        put(work / (file + ".name"), entries[i].name);
        list += file + (entries[i].deflate ? " 8\n" : " 0\n");
    }
    put(work / "list", list);
    // For absolute offsets the zip is written behind the header in the same file; for relative
    // ones it is built in a buffer and appended. With the default version the header takes 22 + 24
    // = 46 bytes, so the first entry is recorded at 46 or at 0. The sink that cannot seek stops
    // zipfile from going back to fill in sizes, so it writes data descriptors. The fixed date
    // keeps the clock out of the output.
    static const char* kScript = R"PY(
import io, sys, zipfile, os
work, out, relative, descriptors, comment = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4] == '1', int(sys.argv[5])
header = open(os.path.join(work, 'header'), 'rb').read()
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def tell(self): return self.f.tell()
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
def pack(target):
    sink = Unseekable(target) if descriptors else target
    with zipfile.ZipFile(sink, 'w') as z:
        for line in open(os.path.join(work, 'list')):
            name, method = line.split()
            data = open(os.path.join(work, name), 'rb').read()
            entry = open(os.path.join(work, name + '.name'), 'rb').read().decode('utf-8')
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if method == '8' else zipfile.ZIP_STORED
            if descriptors:
                with z.open(info, 'w') as w: w.write(data)
            else:
                z.writestr(info, data)
        z.comment = b'c' * comment
if relative:
    buf = io.BytesIO(); pack(buf)
    open(out, 'wb').write(header + buf.getvalue())
else:
    with open(out, 'wb') as f:
        f.write(header); pack(f)
)PY";
    put(work / "pack.py", kScript);
    // The paths stand in single quotes, so they may contain spaces but no single quote.
    const std::string command = "/usr/bin/python3 -W ignore '" + (work / "pack.py").string() + "' '" +
                                work.string() + "' '" + path.string() + "' " +
                                (packing.relative ? "1" : "0") + " " +
                                (packing.descriptors ? "1" : "0") + " " +
                                std::to_string(packing.comment);
    const int rc = std::system(command.c_str());
    // With an error code a failed clean-up does not throw; the result rests on the script's status
    // alone.
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return rc == 0;
}

// The usual file: header of VERSION, model.dat and further entries.
inline bool write_skp(const std::filesystem::path& path, const Bytes& model,
                      std::vector<Entry> more = {}, const std::string& version = "21.0.339",
                      const Packing& packing = {}) {
    // The list is taken by value, so the caller's entries stay as they were; model.dat goes first,
    // deflated.
    more.insert(more.begin(), Entry{"model.dat", model, true});
    return write_container(path, file_header(version), more, packing);
}

// A tiny uncompressed 24-bit BMP of W x H pixels of one colour (stb reads it).
inline Bytes bmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Rows are padded to a multiple of 4 bytes: width 1 gives 4, width 2 gives 8, width 4 gives
    // 12.
    const int stride = (w * 3 + 3) / 4 * 4;
    // The pixels start after a 14-byte file header and a 40-byte info header, hence 54. A 2 x 2
    // picture has 54 + 16 = 70 bytes.
    Bytes out = "BM" + le(54 + stride * h, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) +
                le(h, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(stride * h, 4) + le(2835, 4) +
                le(2835, 4) + le(0, 4) + le(0, 4);
    for (int y = 0; y < h; ++y) {
        Bytes row;
        // BMP stores blue, green, red. Its bottom-up row order does not matter with a single
        // colour.
        for (int x = 0; x < w; ++x) row += cat({Bytes(1, char(b)), Bytes(1, char(g)), Bytes(1, char(r))});
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

}  // namespace zelkor::test::skp
