// The tool object of each kind, made when the tool switcher activates it.
#include "app/actions/tool_factory.h"

#include <memory>

#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/array_tool.h"
#include "tools/cut_tools.h"
#include "tools/edit_tools.h"
#include "tools/face_tools.h"
#include "tools/follow_me_tool.h"
#include "tools/freehand_tool.h"
#include "tools/line_tool.h"
#include "tools/measure_tool.h"
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/scale_tool.h"
#include "tools/section_plane_tool.h"
#include "tools/select_tool.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {

// Chooses the class by kind and returns a default-constructed object that the caller owns.
// Remembered sizes, selections and locks are given to it afterwards by make_configured_tool, which
// casts the pointer by kind without a check. A class changed here must therefore still fit the
// cast made there.
std::unique_ptr<Tool> make_tool(ToolKind kind) {
    switch (kind) {
        case kToolSelect: return std::make_unique<SelectTool>();
        case kToolLine: return std::make_unique<LineTool>();
        case kToolRectangle: return std::make_unique<RectangleTool>();
        case kToolPushPull: return std::make_unique<PushPullTool>();
        // Move, Rotate and Array receive select_what_a_tool_made as their selection callback after
        // this.
        case kToolMove: return std::make_unique<MoveTool>();
        case kToolRotate: return std::make_unique<RotateTool>();
        case kToolOffset: return std::make_unique<OffsetTool>();
        case kToolErase: return std::make_unique<EraseTool>();
        case kToolTape: return std::make_unique<TapeTool>();
        case kToolMeasure: return std::make_unique<MeasureTool>();
        case kToolPaint: return std::make_unique<PaintTool>();
        case kToolArray: return std::make_unique<ArrayTool>();
        // Circle and Polygon must both derive from RingTool, because the switcher sets their side
        // count through that base.
        case kToolCircle: return std::make_unique<CircleTool>();
        case kToolPolygon: return std::make_unique<PolygonTool>();
        case kToolOpening: return std::make_unique<OpeningTool>();
        // The Pie kind makes ArcTool. It and CenterArcTool get their segment count through
        // CentreArcBase.
        case kToolPie: return std::make_unique<ArcTool>();
        case kToolCenterArc: return std::make_unique<CenterArcTool>();
        // This one and ThreePointArcTool share EndPointArcBase instead, so the cast for the two
        // arc families is not interchangeable.
        case kToolTwoPointArc: return std::make_unique<TwoPointArcTool>();
        case kToolProtractor: return std::make_unique<ProtractorTool>();
        case kToolAxes: return std::make_unique<AxesTool>();
        case kToolTag: return std::make_unique<TagTool>();
        case kToolText: return std::make_unique<TextTool>();
        case kToolInteract: return std::make_unique<InteractTool>();
        case kToolScale: return std::make_unique<ScaleTool>();
        case kToolPlaceComponent: return std::make_unique<PlaceComponentTool>();
        case kToolFollowMe: return std::make_unique<FollowMeTool>();
        case kToolMirror: return std::make_unique<MirrorTool>();
        case kToolSplitEdge: return std::make_unique<SplitEdgeTool>();
        case kToolWall: return std::make_unique<WallTool>();
        // The kind and the class differ in name here; the switcher fills this tool's options with
        // fixed spacings and the view direction.
        case kToolDimensionRun: return std::make_unique<DimRayTool>();
        case kToolSlice: return std::make_unique<SliceTool>();
        case kToolKnife: return std::make_unique<KnifeTool>();
        case kToolRotatedRectangle: return std::make_unique<RotatedRectangleTool>();
        case kToolThreePointArc: return std::make_unique<ThreePointArcTool>();
        case kToolFreehand: return std::make_unique<FreehandTool>();
        case kToolSectionPlane: return std::make_unique<SectionPlaneTool>();
        // A kind without a case ends here too. activate_tool tests the pointer before it sets the
        // length unit, so a null tool passes through the switch.
        default: return nullptr;
    }
}

}  // namespace zelkor
