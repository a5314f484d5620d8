// The two cut-list nesting commands: nest-boards splits a cut list into one pile per board
// (material and thickness), nest-sheet lays one board's parts out on stock sheets as a panel
// saw cuts them. Both read no model and write none (they refuse --out). The run_ entries are
// the front end's: they check and read the cut list, then call the cmd_ handlers.
#pragma once

#include <vector>

#include "cli/cli_options.h"
#include "cli/command_registry.h"
#include "generators/nesting.h"

namespace zelkor {

#define ZELKOR_CUT_LIST_REQUIRED(command)                                             \
    command                                                                           \
        " requires --cut-list \"NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,MATERIAL]]]];" \
        "...\" -- rows split on ';', fields on ','"
inline constexpr CommandCheck kNestBoardsChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.cut_list_given; },
                 ZELKOR_CUT_LIST_REQUIRED("nest-boards")}};
inline constexpr CommandCheck kNestSheetChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.cut_list_given; },
                 ZELKOR_CUT_LIST_REQUIRED("nest-sheet")}};
#undef ZELKOR_CUT_LIST_REQUIRED

// Report of the piles on standard output; 1 when OUT_GIVEN, 2 when the grouping refuses.
int cmd_nest_boards(const std::vector<CutListPart>& parts, bool out_given);
// Report of the layout on standard output; 1 when OUT_GIVEN, 2 when the sheet or the whole
// list is refused. Refused rows are listed and leave the exit code 0.
int cmd_nest_sheet(const std::vector<CutListPart>& parts, const SheetSpec& sheet, bool out_given);

int run_nest_boards(const CliOptions& o);
int run_nest_sheet(const CliOptions& o);

}  // namespace zelkor
