// The COLLADA import front end: read the whole file, parse it, find the COLLADA element, run
// the scene walk over a fresh document, print the optional profile line and judge the result.
// The caller's report is written once, at the end. Allocation failures caused by what a file
// claims end the import with a sentence instead of an exception.
#include "exchange/dae_import.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/foundation/utf16_text.h"
#include <iostream>
#include <new>
#include <stdexcept>

#include "exchange/import_finish.h"
#include "platform/env.h"

namespace zelkor {

namespace {

// The geometry builder may parse the file's number text this many times over, plus a fixed
// allowance: a geometry placed with several sets of bindings is built once per set, and every
// byte of index text can become a corner that the model then holds (some hundred bytes each), so
// the budget bounds both the time and the memory a small file can ask for.
constexpr std::uint64_t kTextBudgetFactor = 4;
constexpr std::uint64_t kTextBudgetExtra = std::uint64_t(4) << 20;

void fixed2(std::string& out, double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    out.append(buf, r.ptr);
}

void print_profile(double xml_s, double run_s, const DaeProfileTimes& t, std::size_t elements) {
    std::string line = "dae profile: xml ";
    fixed2(line, xml_s);
    line += " | run ";
    fixed2(line, run_s);
    line += " | leaf build ";
    fixed2(line, t.leaf_build);
    const std::pair<const char*, double> parts[] = {
        {" (parse ", t.parse},      {" clean ", t.clean},
        {" faces ", t.faces},       {" link ", t.link},
        {" flags ", t.flags},       {" loose ", t.loose},
        {" headroom ", t.headroom}, {"; ngon ", t.ngon},
        {" attrs ", t.attrs},       {" uv ", t.uv}};
    for (const auto& [label, value] : parts) {
        line += label;
        fixed2(line, value);
    }
    line += ") | elements " + std::to_string(elements) + "\n";
    std::cerr << line << std::flush;
}

bool finish(const DaeImportReport& local, DaeImportReport* report, bool result) {
    if (report != nullptr) *report = local;
    return result;
}

// A text that opens with a UTF-16 byte-order mark (either byte order) becomes UTF-8; any
// other text is left as it is.
void utf16_with_mark_to_utf8(std::string& bytes) {
    if (bytes.size() < 2) return;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    const bool little = b0 == 0xFF && b1 == 0xFE;
    const bool big = b0 == 0xFE && b1 == 0xFF;
    if (!little && !big) return;
    std::u16string units;
    units.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    bytes = utf16_to_utf8(units);
}

}  // namespace

DaeProfileTimes& dae_profile_times() {
    thread_local DaeProfileTimes times;
    return times;
}

double dae_clock_seconds() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e9;
}

bool import_dae_text(std::string_view text, const std::string& base_dir, Document& document,
                     MaterialLibrary& materials, DaeImportReport* report,
                     std::uint64_t placement_limit) {
    DaeImportReport local;
    try {
        dae_profile_times() = DaeProfileTimes{};
        XmlDocument xml;
        const double t0 = dae_clock_seconds();
        xml.parse(text);
        const double t1 = dae_clock_seconds();
        std::int32_t collada = -1;
        for (std::int32_t c = xml.node(0).first_child; c >= 0 && collada < 0;
             c = xml.node(c).next_sibling) {
            collada = xml.find_element(c, "COLLADA", 7);
        }
        if (collada < 0) {
            local.error = "not a COLLADA file (no <COLLADA> element)";
            return finish(local, report, false);
        }
        if (xml.malformed) local.truncated = true;
        document = Document();
        DaeImporter importer(xml, document, materials, &local, base_dir);
        importer.text_budget = kTextBudgetFactor * text.size() + kTextBudgetExtra;
        importer.placement_limit = placement_limit;
        importer.run(collada);
        if (platform::get_env("ZELKOR_DAE_PROFILE")) {
            print_profile(t1 - t0, dae_clock_seconds() - t1, dae_profile_times(), xml.nodes.size());
        }
        if (!importer.abort_reason.empty()) {
            document = Document();
            local.error = importer.abort_reason;
            return finish(local, report, false);
        }
    } catch (const std::bad_alloc&) {
        document = Document();
        local.error = "the file asks for more memory than the import can have";
        return finish(local, report, false);
    } catch (const std::length_error&) {
        document = Document();
        local.error = "the file asks for more memory than the import can have";
        return finish(local, report, false);
    }
    if (local.faces_stored != 0 || local.loose_edges != 0) return finish(local, report, true);
    document = Document();
    local.error = local.geometry_placements == 0 ? "the file places no geometry in its scene"
                                                 : "the file's geometry has no readable polygons";
    return finish(local, report, false);
}

bool import_dae(const std::string& path, Document& document, MaterialLibrary& materials,
                DaeImportReport* report) {
    std::string bytes;
    if (path.empty() || path.find('\0') != std::string::npos ||
        !read_file_bytes(std::filesystem::path(path), bytes)) {
        DaeImportReport local;
        local.error = "the file could not be opened";
        return finish(local, report, false);
    }
    const std::string base_dir = std::filesystem::path(path).parent_path().string();
    utf16_with_mark_to_utf8(bytes);
    return import_dae_text(bytes, base_dir.empty() ? std::string(".") : base_dir, document,
                           materials, report);
}

bool import_dae_into_mesh(const std::string& path, Mesh& target, DaeImportReport* report) {
    Document document;
    MaterialLibrary materials;
    materials.add(Material{});
    if (!import_dae(path, document, materials, report)) return false;
    Mesh flat;
    document.flatten_world(flat);
    target = std::move(flat);
    return true;
}

}  // namespace zelkor
