// The nesting commands' reports: plain text in the default notation (six significant
// digits), built in a stream bound to the classic locale so that no user setting changes a
// number. Cost: the nesting's own, plus one line per pile, sheet, strip and placement.
#include "cli/commands/nesting_commands.h"

#include <iostream>
#include <sstream>
#include <string>

#include "cli/console_text.h"
#include "cli/value_parsers.h"

namespace zelkor {
namespace {

// Reads the cut list with the sheet's thickness and material as the rows' defaults; false
// after the front end's refusal on standard error.
bool read_cut_list(const CliOptions& o, std::vector<CutListPart>& parts) {
    // Filled by the parser for the refusal text; it is read only when parsing fails.
    std::string bad_row;
    // The sheet's thickness and material go in before any row is read, so even nest-boards, which
    // lays out no sheet, depends on the sheet options for rows that leave these out.
    if (parse_cut_list(o.cut_list, o.sheet.thickness, o.sheet.material, parts, bad_row))
        return true;
    // The refusal is printed here, so callers return 1 and must not print a second message.
    std::cerr << cut_list_refusal(bad_row) << "\n" << std::flush;
    return false;
}

}  // namespace

// Exit codes: 0 after a report, 1 when --out was given, 2 when the grouping itself fails. Nothing
// reaches standard output in the last two cases.
int cmd_nest_boards(const std::vector<CutListPart>& parts, bool out_given) {
    // Tested before any grouping, so a run that expects a file is refused at once and does not get
    // a report with no file beside it.
    if (out_given) {
        std::cerr
            << "nest-boards is read-only; nesting produces no geometry (nesting: \"NOTHING HERE "
               "TOUCHES A Mesh, and that is a decision rather than an omission\")\n"
            << std::flush;
        return 1;
    }
    const BoardGrouping grouping = group_parts_by_board(parts);
    if (!grouping.ok) {
        std::cerr << "nest-boards: " << grouping.error << "\n" << std::flush;
        return 2;
    }
    // The whole report is collected here and sent to std::cout in one piece, which leaves the
    // format settings of std::cout untouched.
    std::ostringstream out = classic_text_stream();
    out << "nest-boards rows=" << grouping.row_count << " boards=" << grouping.piles.size()
        << " bad_thickness=" << grouping.bad_thickness << "\n";
    for (std::size_t i = 0; i < grouping.piles.size(); ++i) {
        const BoardPile& pile = grouping.piles[i];
        out << "  board " << i << " \"" << pile.key << "\" rows=" << pile.rows.size()
            << " instances=" << pile.instances << " from rows:";
        // Prints the row numbers the grouping stored, which lets a reader trace a pile back to its
        // cut list rows; the copies are counted separately in instances.
        for (std::uint64_t row : pile.rows) out << " " << row;
        out << "\n";
    }
    // The note appears only when there is such a row. These rows are not an error here: they stay
    // in the report and the exit code is still 0.
    if (grouping.bad_thickness != 0)
        out << "  " << grouping.bad_thickness
            << " row(s) carry a non-finite or non-positive thickness and grouped under \"? mm\" -- "
               "nest-sheet will refuse each of them by name\n";
    std::cout << out.str() << std::flush;
    return 0;
}

// Uses the same exit codes as cmd_nest_boards, but a failed nesting still prints its first line on
// standard output.
int cmd_nest_sheet(const std::vector<CutListPart>& parts, const SheetSpec& sheet, bool out_given) {
    if (out_given) {
        std::cerr
            << "nest-sheet is read-only; a sheet layout is a drawing, not geometry -- every "
               "placement below carries x,y,w,h, so a caller that wants a diagram already has "
               "the rectangles\n"
            << std::flush;
        return 1;
    }
    // PARTS must stay in the order given to this call: the placements refer back to it by index
    // when names are looked up below.
    const NestResult r = nest_parts(parts, sheet.to_nest_sheet());
    std::ostringstream out = classic_text_stream();
    // Written before the result is tested, so the sheet's settings are shown on failure too. The
    // int() around the faces value makes it print as a number.
    out << "nest-sheet board=\"" << board_key(sheet.material, sheet.thickness)
        << "\" sheet=" << sheet.width << "x" << sheet.height << " trim=" << sheet.trim
        << " kerf=" << sheet.kerf << " grained=" << (sheet.grained ? "yes" : "no")
        << " finished_faces=" << int(sheet.faces) << "\n";
    // Standard output is flushed before the error is written, so on a shared console the settings
    // line comes first and the reason after it.
    if (!r.ok) {
        std::cout << out.str() << std::flush;
        std::cerr << "nest-sheet: " << r.error << "\n" << std::flush;
        return 2;
    }
    out << "  usable=" << r.usable_width << "x" << r.usable_height << " = " << r.usable_area
        << " m^2 per sheet\n";
    // Rows and instances are different counts: rows is the number of cut list lines, while
    // instances, placed and rotated come from the nesting result.
    out << "  parts: rows=" << parts.size() << " refused=" << r.refused.size()
        << " instances=" << r.instances << " placed=" << r.placed << " rotated=" << r.rotated
        << " grain_locked=" << r.grain_locked << " grain_ignored=" << r.grain_ignored
        << " zero_quantity=" << r.zero_quantity << "\n";
    // The trailing underscore in double_ is there because double is a C++ keyword; the printed
    // label drops it.
    out << "  faces: unfinished=" << r.unfinished << " single=" << r.single
        << " double=" << r.double_ << "\n";
    out << "  sheets=" << r.sheets.size() << " strips=" << r.strip_count()
        << " utilisation=" << r.utilisation << " gross_utilisation=" << r.gross_utilisation
        << " part_area=" << r.part_area << " kerf_area=" << r.kerf_area
        << " cut_length=" << r.cut_length << "\n";
    if (r.grain_ignored != 0)
        out << "  " << r.grain_ignored
            << " row(s) declared a grain onto a board that has none (--sheet-ungrained), so the "
               "declaration was dropped -- that is the one honest answer to \"why did my grain "
               "setting "
               "do nothing\"\n";
    // Running totals over all sheets for the waste line; with no sheets they stay 0 and the line
    // is still printed.
    float headroom = 0.0f, tails = 0.0f, offcuts = 0.0f, slivers = 0.0f;
    for (std::size_t i = 0; i < r.sheets.size(); ++i) {
        const NestSheetLayout& s = r.sheets[i];
        out << "  sheet " << i << ": strips=" << s.strips.size() << " placements=" << s.placements
            << " utilisation=" << s.utilisation << " rips=" << s.rips
            << " crosscuts=" << s.crosscuts << " cut_length=" << s.cut_length
            << " offcut_height=" << s.offcut_height << "\n";
        // Adds the six area shares of one sheet so that the reader can compare the sum with the
        // usable area. Shares of 2, 0.1, 0.4, 0.2, 0.25 and 0.05 give 3, to be read against "of
        // 3". The code does not compare them itself, and float rounding may leave a small
        // difference.
        const float accounted =
            s.part_area + s.kerf_area + s.headroom + s.tail + s.offcut + s.sliver;
        out << "    area: part=" << s.part_area << " kerf=" << s.kerf_area
            << " headroom=" << s.headroom << " tail=" << s.tail << " offcut=" << s.offcut
            << " sliver=" << s.sliver << " accounted=" << accounted << " of " << r.usable_area
            << "\n";
        // Strip numbers restart at 0 on each sheet, so a strip is identified by sheet and strip
        // together.
        for (std::size_t j = 0; j < s.strips.size(); ++j) {
            const NestStrip& strip = s.strips[j];
            out << "    strip " << j << ": y=" << strip.y << " height=" << strip.height
                << " used_width=" << strip.used_width << " tail_width=" << strip.tail_width
                << " parts=" << strip.parts << "\n";
        }
        // Four of the six shares are summed as waste. Part area is the useful share, and kerf is
        // kept apart, as the waste line says.
        headroom += s.headroom;
        tails += s.tail;
        offcuts += s.offcut;
        slivers += s.sliver;
    }
    out << "  waste: headroom=" << headroom << " tails=" << tails << " offcuts=" << offcuts
        << " slivers=" << slivers
        << " m^2 (the kerf is neither waste nor utilisation -- it left the building as dust)\n";
    out << "  cut order -- sheets in order, strips bottom to top, parts left to right:\n";
    // Walks one flat list for all sheets and prints the stored order number, not a loop counter;
    // the sheet and strip numbers tie each line to the sections above.
    for (const NestPlacement& p : r.cut_order) {
        // Guards the lookup: with 3 parts, index 2 finds a name and index 3 gives an empty one, so
        // the line is still printed without reading past the end.
        const std::string name = p.part < parts.size() ? parts[p.part].name : std::string();
        out << "    " << p.order << ": part=" << p.part << " copy=" << p.copy << " \"" << name
            << "\" sheet=" << p.sheet << " strip=" << p.strip << " at " << p.x << "," << p.y
            << " size " << p.w << "x" << p.h << (p.rotated ? " ROTATED" : "") << "\n";
    }
    // Refused rows are listed by number, name and reason, but the run still counts as a success
    // and returns 0. A script that needs each row placed has to read the refused count.
    if (!r.refused.empty()) {
        out << "  refused parts (one bad row must not cost the other rows their layout):\n";
        for (const NestRefusal& f : r.refused)
            out << "    row " << f.row << " \"" << f.name << "\": " << f.reason << "\n";
    }
    std::cout << out.str() << std::flush;
    return 0;
}

// The cut list is read before --out is looked at, so a bad list combined with --out gives the cut
// list refusal. Either way the exit code is 1.
int run_nest_boards(const CliOptions& o) {
    std::vector<CutListPart> parts;
    if (!read_cut_list(o, parts)) return 1;
    return cmd_nest_boards(parts, o.out_given);
}

// o.sheet serves twice: read_cut_list takes its thickness and material as row defaults, then the
// same sheet is nested on. Rows that name neither therefore match the board being laid out.
int run_nest_sheet(const CliOptions& o) {
    std::vector<CutListPart> parts;
    if (!read_cut_list(o, parts)) return 1;
    return cmd_nest_sheet(parts, o.sheet, o.out_given);
}

}  // namespace zelkor
