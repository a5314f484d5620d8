// Conversions from the console's option sub-records to the records the generators take.
// Constant time; nothing is checked here, the generators validate what they receive.
#include "cli/option_records.h"

namespace zelkor {

PanelBox PanelBoxOptions::to_panel_box() const {
    PanelBox box;  // identity frame: the world axes
    box.origin = origin;
    box.length = length;
    box.width = width;
    box.thickness = thickness;
    return box;
}

NestSheet SheetSpec::to_nest_sheet() const {
    NestSheet sheet;
    sheet.width = width;
    sheet.height = height;
    sheet.thickness = thickness;
    sheet.material = material;
    sheet.edge_trim = trim;
    sheet.saw_kerf = kerf;
    sheet.grained = grained;
    sheet.finished_faces = faces;
    return sheet;
}

}  // namespace zelkor
