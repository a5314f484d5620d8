// ASCII PLY export and import.
#include "exchange/ply.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "core/mesh/bulk_build.h"
#include "core/mesh/ring_rules.h"
#include "core/persist/number_text.h"
#include "exchange/import_finish.h"
#include "exchange/line_feeds.h"
#include "exchange/short_decimal.h"
#include "platform/files.h"

namespace zelkor {

namespace {

constexpr std::string_view kPlyLineEnd = "\r\n";

// Bytes of the shortest vertex line ("0 0 0" and its line feed): no file of S bytes holds
// more than S / 6 vertex lines, whatever its header says.
constexpr std::uint64_t kMinVertexLineBytes = 6;

bool ply_is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of LINE, split at blanks.
void split_words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && ply_is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !ply_is_blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

// The next word of LINE from AT on (blanks skipped before it), AT moved past it; empty when
// the line holds no further word. Walking a line word by word this way gives the words
// split_words lists, in order.
std::string_view next_word(std::string_view line, std::size_t& at) {
    while (at < line.size() && ply_is_blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !ply_is_blank(line[at])) ++at;
    return line.substr(start, at - start);
}

// The whole number at the start of the next word of LINE from AT on, as LineCursor::read_int
// reads that word (a minus sign when SIGNED, then decimal digits; whatever follows them in
// the word is ignored), AT moved past the word. False when there is no word, it does not
// begin so, or its value does not fit in 32 signed bits.
bool read_int_word(std::string_view line, std::size_t& at, bool sign_allowed, std::int64_t& value) {
    const std::size_t end = line.size();
    while (at < end && ply_is_blank(line[at])) ++at;
    const bool negative = sign_allowed && at < end && line[at] == '-';
    if (negative) ++at;
    const std::size_t digits = at;
    std::uint64_t v = 0;
    constexpr std::uint64_t kPastRange = std::uint64_t(1) << 32;
    for (; at < end && line[at] >= '0' && line[at] <= '9'; ++at) {
        if (v <= kPastRange) v = v * 10 + static_cast<std::uint64_t>(line[at] - '0');
    }
    const std::uint64_t limit = negative ? std::uint64_t(1) << 31 : (std::uint64_t(1) << 31) - 1;
    const bool ok = at > digits && v <= limit;
    while (at < end && !ply_is_blank(line[at])) ++at;
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return ok;
}

// Hands out the file's lines one at a time, one trailing carriage return removed.
struct LineReader {
    std::string_view rest;
    std::uint64_t number = 0;  // of the last line handed out, from 1
    bool next(std::string_view& line) {
        if (rest.empty()) return false;
        ++number;
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }
};

struct PlyProperty {
    std::string_view name;
    bool list = false;
};

struct PlyElement {
    std::string_view name;
    std::uint64_t count = 0;
    std::vector<PlyProperty> properties;
};

int find_property(const PlyElement& e, std::initializer_list<std::string_view> names, bool list) {
    for (std::size_t i = 0; i < e.properties.size(); ++i) {
        if (e.properties[i].list != list) continue;
        for (const std::string_view n : names) {
            if (e.properties[i].name == n) return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads the values of one data line property by property: a scalar is one word, a list its
// count and then that many words. Returns the word index of each property's first word in
// STARTS (the count word for a list); false when the line holds too few words.
bool property_starts(const PlyElement& e, const std::vector<std::string_view>& words,
                     std::vector<std::size_t>& starts) {
    starts.clear();
    std::size_t w = 0;
    for (const PlyProperty& p : e.properties) {
        if (w >= words.size()) return false;
        starts.push_back(w);
        if (!p.list) {
            ++w;
            continue;
        }
        std::uint64_t n = 0;
        LineCursor c(words[w]);
        c.read_size(n);
        if (c.failed || n > words.size() - w - 1) return false;
        w += 1 + n;
    }
    return true;
}

// Builds the rings of RINGS (the parts in order) and finishes the import: in one bulk build
// when every ring is buildable, else face by face, each builder refusing its own. The reader
// keeps only rings that add_ngon accepts, so the bulk build fails only for ids past their
// range.
void add_rings_and_finish(Mesh& mesh, const std::vector<RingPart>& rings, std::string* why) {
    std::uint32_t first_face = 0;
    if (build_and_finish_import(mesh, rings, {}, first_face, why)) return;
    std::vector<std::uint32_t> ring;
    for (const RingPart& part : rings) {
        std::uint64_t at = 0;
        for (const std::uint32_t n : part.sizes) {
            const std::uint32_t* r = part.ids.data() + at;
            at += n;
            if (n == 3) {
                mesh.add_triangle(r[0], r[1], r[2]);
            } else if (n == 4) {
                mesh.add_quad(r[0], r[1], r[2], r[3]);
            } else {
                ring.assign(r, r + n);
                mesh.add_ngon(ring);
            }
        }
    }
    finish_import(mesh, PendingUvList{}, why);
}

// Rings per part of a serial read: the builder works on the parts in parallel.
constexpr std::size_t kRingsPerPart = 32768;

// What reading face lines gives: the kept rings, in parts of at most kRingsPerPart rings (or
// one part per block of lines), and the dropped lines (the first by its line number).
struct FaceLines {
    std::vector<RingPart> parts;
    std::uint64_t corners = 0;  // of the kept rings
    ImportReport report;  // the drops of a block read, named by their cause
    std::uint64_t dropped = 0;
    std::uint64_t first_dropped_line = 0;

    // Starts a new part when the last one is full.
    RingPart& part_for_ring() {
        if (parts.empty() || parts.back().sizes.size() >= kRingsPerPart) {
            // Room for a full part of quads up front: the lists never move while they fill.
            RingPart& fresh = parts.emplace_back();
            fresh.sizes.reserve(kRingsPerPart);
            fresh.ids.reserve(4 * kRingsPerPart);
        }
        return parts.back();
    }
    std::uint64_t rings() const {
        std::uint64_t n = 0;
        for (const RingPart& p : parts) n += p.sizes.size();
        return n;
    }
};

// Reads one face line (line number NUMBER) of element E, whose list of vertex indices is
// property PL, into OUT: its ring, or a dropped line (counted in DROPS when its corners are
// the cause). POINTS are the vertices read so far;
// a ring naming one not yet read is kept unchecked and *UNCHECKED is set. WORDS and STARTS
// are the caller's scratch lists.
void read_face_line(std::string_view line, std::uint64_t number, const PlyElement& e, int pl,
                    std::uint64_t vertex_total, const std::vector<Vec3>& points, FaceLines& out,
                    ImportReport& drops, bool* unchecked, std::vector<std::string_view>& words,
                    std::vector<std::size_t>& starts) {
    // A face line that does not hold what its header declares is dropped, like one whose
    // indices run past the vertices.
    const auto drop = [&] {
        if (out.dropped++ == 0) out.first_dropped_line = number;
    };
    // An element of the list alone (the usual face) is read word by word straight from the
    // line; any other is split into its words first, to find the list among them. Either
    // way a line drops when a word is missing or unreadable.
    // (The count is read as a size and as an int: no sign, and it fits in 32 bits.)
    const bool list_alone = e.properties.size() == 1;
    std::size_t at = 0;
    std::size_t w = 0;
    std::int64_t n = 0;
    if (list_alone) {
        if (!read_int_word(line, at, false, n)) n = 0;
    } else {
        split_words(line, words);
        if (!property_starts(e, words, starts)) {
            drop();
            return;
        }
        w = starts[pl];
        std::int32_t count = 0;
        LineCursor cn(words[w]);
        cn.read_int(count);
        n = cn.failed ? 0 : count;
    }
    if (n <= 2) {
        drop();
        return;
    }
    RingPart& part = out.part_for_ring();
    RecordVector<std::uint32_t>& ids = part.ids;
    const std::size_t before = ids.size();
    bool keep = true;
    for (std::int64_t i = 0; i < n && keep; ++i) {
        std::int64_t index = -1;
        if (list_alone) {
            keep = read_int_word(line, at, true, index);
        } else {
            std::int32_t read = -1;
            LineCursor ci(words[w + 1 + static_cast<std::size_t>(i)]);
            ci.read_int(read);
            keep = !ci.failed;
            index = read;
        }
        keep = keep && index >= 0 && std::uint64_t(index) < vertex_total;
        if (keep) ids.push_back(static_cast<std::uint32_t>(index));
    }
    // Two equal ids in a row (the last and first included) would make an edge from a vertex
    // to itself; fewer than three distinct vertices make no face.
    if (keep) keep = ngon_ring_acceptable(ids.data() + before, ids.size() - before, vertex_total);
    // A face on a corner that is not usable (beyond the largest model coordinate) or whose
    // corners collapse is dropped and counted. Vertices read before the faces are known here;
    // the rare file listing faces first is checked by the weld alone.
    if (keep) {
        const std::uint32_t* ring = ids.data() + before;
        const auto corners = static_cast<std::uint32_t>(ids.size() - before);
        bool known = true;
        for (std::uint32_t i = 0; i < corners; ++i) known = known && ring[i] < points.size();
        if (!known) *unchecked = true;
        if (known) {
            const RingFault fault =
                import_ring_fault(corners, [&](std::uint32_t i) { return points[ring[i]]; });
            if (fault != RingFault::kNone) {
                drops.drop(fault);
                keep = false;
            }
        }
    }
    // (A file the reader takes holds far fewer corners than this, in every block.)
    if (!keep || out.corners + (ids.size() - before) >= kNoId / 2) {
        ids.resize(before);
        drop();
        return;
    }
    part.sizes.push_back(static_cast<std::uint32_t>(ids.size() - before));
    out.corners += ids.size() - before;
}

// From this many lines, the face lines when every vertex is read before them, and the vertex
// lines of a vertex element of scalars, are read in parallel blocks.
constexpr std::uint64_t kParallelLines = 65536;
constexpr std::uint64_t kLineBlockBytes = std::uint64_t(1) << 20;

// A text cut into blocks of about kLineBlockBytes at line feeds (every block but the last ends
// with one), with the number of lines before each block (the total last; a last line without
// a line feed counts).
struct LineBlocks {
    std::vector<std::size_t> starts;        // block b is [starts[b], starts[b + 1])
    std::vector<std::uint64_t> first_line;  // lines before block b
    std::size_t size() const { return starts.size() - 1; }
    std::string_view block(std::string_view text, std::size_t b) const {
        return text.substr(starts[b], starts[b + 1] - starts[b]);
    }
};

LineBlocks cut_into_line_blocks(std::string_view rest) {
    LineBlocks out;
    // Block starts: every kLineBlockBytes, moved on past the next line feed.
    out.starts.push_back(0);
    for (std::size_t at = kLineBlockBytes; at < rest.size(); at += kLineBlockBytes) {
        const std::size_t feed = rest.find('\n', std::max(at, out.starts.back()));
        if (feed == std::string_view::npos || feed + 1 >= rest.size()) break;
        if (feed + 1 > out.starts.back()) out.starts.push_back(feed + 1);
    }
    out.starts.push_back(rest.size());
    const std::size_t blocks = out.size();
    // Lines per block: its line feeds, and a last line without one.
    out.first_line.assign(blocks + 1, 0);
    parallel_chunks(blocks, 1, [&](std::uint64_t b, std::uint64_t, std::uint64_t) {
        const std::string_view text = out.block(rest, b);
        std::uint64_t n = count_line_feeds(text);
        if (!text.empty() && text.back() != '\n') ++n;
        out.first_line[b + 1] = n;
    });
    for (std::size_t b = 0; b < blocks; ++b) out.first_line[b + 1] += out.first_line[b];
    return out;
}

// Reads the COUNT face lines of element E at the start of REST (line numbers after NUMBER)
// as read_face_line does, in parallel blocks of about a megabyte cut at line ends, each into
// parts of its own, the parts and drops then put together in block order (the same rings,
// parts aside, and the same first dropped line as the serial read). Returns how many lines
// there were when fewer than COUNT, else COUNT.
std::uint64_t read_face_lines_in_blocks(std::string_view rest, std::uint64_t number,
                                        std::uint64_t count, const PlyElement& e, int pl,
                                        std::uint64_t vertex_total,
                                        const std::vector<Vec3>& points, FaceLines& out) {
    const LineBlocks blocks = cut_into_line_blocks(rest);
    std::vector<FaceLines> read(blocks.size());
    parallel_chunks(blocks.size(), 1, [&](std::uint64_t b, std::uint64_t, std::uint64_t) {
        if (blocks.first_line[b] >= count) return;
        LineReader lines{blocks.block(rest, b), number + blocks.first_line[b]};
        std::vector<std::string_view> words;
        std::vector<std::size_t> field_starts;
        std::string_view line;
        bool unchecked = false;  // never: every vertex is read
        for (std::uint64_t k = blocks.first_line[b]; k < count && lines.next(line); ++k) {
            read_face_line(line, lines.number, e, pl, vertex_total, points, read[b],
                           read[b].report, &unchecked, words, field_starts);
        }
    });
    for (FaceLines& r : read) {
        if (r.dropped > 0 && out.dropped == 0) out.first_dropped_line = r.first_dropped_line;
        out.dropped += r.dropped;
        out.report.add_drops(r.report);
        for (RingPart& part : r.parts) out.parts.push_back(std::move(part));
    }
    return std::min(count, blocks.first_line.back());
}

// Where a vertex line keeps its coordinates: element E and the properties x, y and z.
struct VertexLayout {
    const PlyElement* e = nullptr;
    int px = -1;
    int py = -1;
    int pz = -1;
    // An element of scalars only (the usual x, y, z and whatever follows them) has one word
    // per property, at fixed places.
    bool scalars_only = false;
};

// Reads the coordinate at the start of WORD as LineCursor::read_real does; false when it is
// no finite number.
bool read_coordinate(std::string_view word, float& value) {
    LineCursor c(word);
    read_real_quickly(c, value);
    return !c.failed;
}

// Reads vertex line LINE into P; null when it gives a point, else why not. WORDS and STARTS
// are the caller's scratch lists (unused for an element of scalars only).
const char* read_vertex_line(std::string_view line, const VertexLayout& v,
                             std::vector<std::string_view>& words,
                             std::vector<std::size_t>& starts, Vec3& p) {
    constexpr const char* kShort = "the vertex line does not hold the header's properties";
    std::string_view wx, wy, wz;
    if (v.scalars_only) {
        // One word per property, straight from the line.
        std::size_t at = 0;
        const auto properties = static_cast<int>(v.e->properties.size());
        for (int k = 0; k < properties; ++k) {
            const std::string_view word = next_word(line, at);
            if (word.empty()) return kShort;
            if (k == v.px) wx = word;
            if (k == v.py) wy = word;
            if (k == v.pz) wz = word;
        }
    } else {
        split_words(line, words);
        if (!property_starts(*v.e, words, starts)) return kShort;
        wx = words[starts[v.px]];
        wy = words[starts[v.py]];
        wz = words[starts[v.pz]];
    }
    if (!read_coordinate(wx, p.x) || !read_coordinate(wy, p.y) || !read_coordinate(wz, p.z)) {
        return "a vertex coordinate is not a number";
    }
    return nullptr;
}

// What reading vertex lines in blocks gave: LINES good lines, then either the refused line
// (REASON set) or the end of the file (when LINES is short of the count); END is where the
// text after the last vertex line starts.
struct VertexLines {
    std::uint64_t lines = 0;
    const char* reason = nullptr;
    std::size_t end = 0;
};

// Reads the COUNT vertex lines at the start of REST into POINTS as read_vertex_line does, in
// parallel blocks of about a megabyte cut at line ends; the first refused line (in file
// order) ends the read, as line by line.
VertexLines read_vertex_lines_in_blocks(std::string_view rest, std::uint64_t count,
                                        const VertexLayout& layout, std::vector<Vec3>& points) {
    const LineBlocks blocks = cut_into_line_blocks(rest);
    const std::uint64_t present = std::min(count, blocks.first_line.back());
    points.resize(present);
    std::vector<VertexLines> refused(blocks.size());
    parallel_chunks(blocks.size(), 1, [&](std::uint64_t b, std::uint64_t, std::uint64_t) {
        if (blocks.first_line[b] >= present) return;
        LineReader lines{blocks.block(rest, b)};
        std::vector<std::string_view> words;
        std::vector<std::size_t> starts;
        std::string_view line;
        for (std::uint64_t k = blocks.first_line[b]; k < present && lines.next(line); ++k) {
            const char* reason = read_vertex_line(line, layout, words, starts, points[k]);
            if (reason != nullptr) {
                refused[b] = VertexLines{k, reason, 0};
                return;
            }
        }
    });
    for (const VertexLines& r : refused) {
        if (r.reason != nullptr) return r;
    }
    if (present < count) return VertexLines{present, nullptr, 0};
    // The end of the last vertex line, in the block that holds it.
    std::size_t b = 0;
    while (blocks.first_line[b + 1] < count) ++b;
    std::size_t at = blocks.starts[b];
    for (std::uint64_t k = blocks.first_line[b]; k < count; ++k) {
        const std::size_t feed = rest.find('\n', at);
        at = feed == std::string_view::npos ? rest.size() : feed + 1;
    }
    return VertexLines{count, nullptr, at};
}

bool read_ply(std::string_view bytes, Mesh& mesh, ImportReport& report) {
    bool unchecked_rings = false;  // a face read before its vertices
    std::string* why = &report.refusal;
    LineReader lines{bytes};
    std::string_view line;
    const auto refuse = [&](std::string text) {
        note_refusal(why, std::move(text));
        return false;
    };
    const auto at_line = [&](const std::string& text) {
        return refuse("line " + std::to_string(lines.number) + ": " + text);
    };
    if (!lines.next(line) || line != "ply") return refuse("it does not begin with a \"ply\" line");

    std::vector<PlyElement> elements;
    std::vector<std::string_view> words;
    bool ascii = false;
    while (lines.next(line)) {
        split_words(line, words);
        if (words.empty()) continue;
        if (words[0] == "end_header") break;
        if (words[0] == "format") {
            if (words.size() < 2) return at_line("the \"format\" line names no format");
            if (words[1] == "binary_little_endian" || words[1] == "binary_big_endian") {
                return refuse(std::string(words[1]) + " files are not read (only ascii)");
            }
            if (words[1] != "ascii") return at_line("format " + quote_clip(words[1]) + " is not read");
            ascii = true;
        } else if (words[0] == "element") {
            PlyElement e;
            if (words.size() >= 2) e.name = words[1];
            if (words.size() >= 3) {
                LineCursor c(words[2]);
                c.read_size(e.count);
            }
            elements.push_back(e);
        } else if (words[0] == "property" && !elements.empty()) {
            PlyProperty p;
            p.list = words.size() >= 2 && words[1] == "list";
            const std::size_t name_at = p.list ? 4 : 2;
            if (words.size() > name_at) p.name = words[name_at];
            elements.back().properties.push_back(p);
        }
    }
    if (!ascii) return refuse("the header has no \"format ascii\" line before \"end_header\"");

    const PlyElement* vertex = nullptr;
    const PlyElement* face = nullptr;
    for (const PlyElement& e : elements) {
        if (e.name == "vertex" && vertex == nullptr) vertex = &e;
        if (e.name == "face" && face == nullptr) face = &e;
    }
    if (vertex == nullptr) return refuse("the header declares no \"vertex\" element");
    if (face == nullptr) return refuse("the header declares no \"face\" element");
    const int px = find_property(*vertex, {"x"}, false);
    const int py = find_property(*vertex, {"y"}, false);
    const int pz = find_property(*vertex, {"z"}, false);
    const int pl = find_property(*face, {"vertex_indices", "vertex_index"}, true);
    if (px < 0 || py < 0 || pz < 0) return refuse("the vertex element lacks an x, y or z property");
    if (pl < 0) return refuse("the face element has no vertex_indices list");

    mesh = Mesh{};
    const std::uint64_t room = std::min<std::uint64_t>(vertex->count, bytes.size() / kMinVertexLineBytes);
    if (room >= kNoId) return refuse("the file has more vertices than the model can hold");

    std::vector<std::size_t> starts;
    std::vector<Vec3> points;
    points.reserve(room);
    FaceLines faces;
    // Every vertex line must be present, so a face may name any index below the header's
    // count, whichever of the two elements comes first.
    const std::uint64_t vertex_total = vertex->count;
    VertexLayout layout{vertex, px, py, pz};
    layout.scalars_only = std::none_of(vertex->properties.begin(), vertex->properties.end(),
                                       [](const PlyProperty& p) { return p.list; });
    const auto ends_after = [&](std::uint64_t k, const PlyElement& e) {
        return refuse("the file ends after " + std::to_string(k) + " of the " +
                      std::to_string(e.count) + " lines of element " + quote_clip(e.name));
    };
    std::size_t wanted = 2;  // the vertex and face elements still to read
    for (const PlyElement& e : elements) {
        if (wanted == 0) break;  // whatever follows them is not needed
        if (&e == vertex || &e == face) --wanted;
        // Faces after every vertex: their lines need nothing from one another.
        if (&e == face && wanted == 0 && e.count >= kParallelLines) {
            const std::uint64_t got = read_face_lines_in_blocks(lines.rest, lines.number, e.count,
                                                                e, pl, vertex_total, points, faces);
            report.add_drops(faces.report);
            if (got < e.count) return ends_after(got, e);
            break;
        }
        // Vertex lines of scalars need nothing from one another either (so few that the
        // vertex limit below cannot be reached).
        if (&e == vertex && layout.scalars_only && e.count >= kParallelLines &&
            e.count + 1 < kNoId) {
            const VertexLines got = read_vertex_lines_in_blocks(lines.rest, e.count, layout, points);
            if (got.reason != nullptr) {
                lines.number += got.lines + 1;
                return at_line(got.reason);
            }
            if (got.lines < e.count) return ends_after(got.lines, e);
            lines.rest.remove_prefix(got.end);
            lines.number += e.count;
            continue;
        }
        for (std::uint64_t k = 0; k < e.count; ++k) {
            if (!lines.next(line)) return ends_after(k, e);
            if (&e != vertex && &e != face) continue;
            if (&e == vertex) {
                Vec3 p;
                if (const char* reason = read_vertex_line(line, layout, words, starts, p)) {
                    return at_line(reason);
                }
                if (points.size() + 1 >= kNoId) {
                    return refuse("the file has more vertices than the model can hold");
                }
                points.push_back(p);
                continue;
            }
            read_face_line(line, lines.number, e, pl, vertex_total, points, faces, report,
                           &unchecked_rings, words, starts);
        }
    }
    const std::uint32_t first = add_vertices(mesh, points.data(), points.size());
    // Vertices beyond the largest model coordinate carry no face now: left dead at the origin.
    for (std::size_t i = 0; i < points.size() && !unchecked_rings; ++i) {
        if (is_model_point(points[i])) continue;
        Vertex dead;
        dead.alive = 0;
        mesh.vertices().write(first + i) = dead;
    }
    std::vector<Vec3>().swap(points);
    if (faces.rings() == 0) {
        if (faces.dropped > 0) {
            note_refusal(why, "line " + std::to_string(faces.first_dropped_line) +
                                  ": the face names fewer than three different vertices among "
                                  "the " + std::to_string(vertex_total) +
                                  " vertices, or an index out of range");
        } else {
            note_refusal(why, "the face element holds no face");
        }
    }
    add_rings_and_finish(mesh, faces.parts, why);
    return true;
}

}  // namespace

bool import_ply(const std::string& path, Mesh& mesh, ImportReport* report) {
    ImportReport local;
    ImportReport& r = report != nullptr ? *report : local;
    r = ImportReport{};
    std::string* why = &r.refusal;
    std::string bytes;
    if (!read_file_bytes(path, bytes, why)) return false;
    try {
        if (!read_ply(bytes, mesh, r)) return false;
    } catch (const std::bad_alloc&) {
        mesh = Mesh{};
        note_refusal(why, "the model does not fit in memory");
        return false;
    }
    return holds_alive_face(mesh);
}

namespace {

// The most bytes an export of V vertices and F faces of C corners in all can take: the header,
// vertex lines of three reals of at most 15 characters, and face lines of a count of at most
// 10 digits and C indices, each below V, with their spaces and line ends.
std::uint64_t ply_text_bound(std::uint64_t v, std::uint64_t f, std::uint64_t c) {
    std::uint64_t digits = 1;
    for (std::uint64_t top = v > 0 ? v - 1 : 0; top >= 10; top /= 10) ++digits;
    constexpr std::uint64_t kHeaderBytes = 256;
    constexpr std::uint64_t kRealBytes = 15;
    return kHeaderBytes + v * (3 * kRealBytes + 2 + kPlyLineEnd.size()) +
           f * (10 + kPlyLineEnd.size()) + c * (1 + digits);
}

}  // namespace

namespace io {

bool export_ply(const std::string& path, const Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    std::vector<std::uint32_t> alive;
    std::vector<std::uint32_t> number(vertices.size(), 0);
    for (std::uint64_t v = 0; v < vertices.size(); ++v) {
        if (!vertices[v].alive) continue;
        number[v] = static_cast<std::uint32_t>(alive.size());
        alive.push_back(static_cast<std::uint32_t>(v));
    }
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    // A ring count above 255 does not fit the usual uchar: declare uint when one is larger.
    // The corners give the most the face lines can take: room for the whole text is reserved
    // up front, so that the blocks are appended without the text ever moving (the room is
    // only address space until it is written).
    bool wide = false;
    std::uint64_t corners = 0;
    for (const std::uint32_t f : faces) {
        const std::uint32_t n = mesh.face_side_count(f);
        wide = wide || n > 255;
        corners += n;
    }
    std::string text;
    text.reserve(ply_text_bound(alive.size(), faces.size(), corners));
    NumberWriter w{&text};
    const auto line = [&](std::string_view s) { append_text(w, s).output->append(kPlyLineEnd); };
    line("ply");
    line("format ascii 1.0");
    line("comment Zelkor PLY export");
    append_text(w, "element vertex ").write_size(alive.size()).output->append(kPlyLineEnd);
    line("property float x");
    line("property float y");
    line("property float z");
    append_text(w, "element face ").write_size(faces.size()).output->append(kPlyLineEnd);
    line(wide ? "property list uint int vertex_indices" : "property list uchar int vertex_indices");
    line("end_header");
    format_lines_chunked(w, alive.size(), [&](NumberWriter& out, std::size_t i) {
        const Vertex& v = vertices[alive[i]];
        out.write_real(v.x);
        sp(out);
        out.write_real(v.y);
        sp(out);
        out.write_real(v.z);
        append_text(out, kPlyLineEnd);
    });
    format_lines_chunked(w, faces.size(), [&](NumberWriter& out, std::size_t i) {
        thread_local std::vector<std::uint32_t> ring;
        mesh.face_vertices_into(faces[i], ring);
        out.write_size(ring.size());
        for (const std::uint32_t v : ring) {
            sp(out);
            out.write_uint(v < number.size() ? number[v] : 0);
        }
        append_text(out, kPlyLineEnd);
    });
    return static_cast<bool>(platform::write_file_atomic(path, text));
}

}  // namespace io

}  // namespace zelkor
