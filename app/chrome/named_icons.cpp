// The icon table (artwork on a 24-unit grid, #23272E outlines over layered fills), the
// stroke drawings of the commands without an entry, and the drawing of both.
#include "app/chrome/named_icons.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zelkor {
namespace {

// Colours are 0xAARRGGBB with FF as opaque. The see-through fills further down are the same
// colours with a lower first byte: 0x99E88A57 is kOrange at 153 / 255, or 60 percent. A stroke or
// fill of 0 means none at all.
constexpr std::uint32_t kOutline = 0xFF23272E;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Each of the blue, orange and yellow lines runs from light to dark. Most shapes blend from a
// lighter to a darker neighbour down the grid, which makes them look lit from above.
constexpr std::uint32_t kBlueL = 0xFFB7D6F5, kBlue = 0xFF6AA6E6, kBlueD = 0xFF3474C4, kBlueDD = 0xFF1F4C8C;
constexpr std::uint32_t kOrangeL = 0xFFF6C3A2, kOrange = 0xFFE88A57, kOrangeD = 0xFFC9602C, kOrangeDD = 0xFF8F3F18;
constexpr std::uint32_t kYellowL = 0xFFFFE7A3, kYellow = 0xFFF9C646, kYellowD = 0xFFDB9A12, kYellowDD = 0xFF9A6A05;
constexpr std::uint32_t kGrey1 = 0xFFF3F4F6, kGrey2 = 0xFFDADDE2, kGrey3 = 0xFFB4BAC2, kGrey4 = 0xFF858C96,
                        kGrey5 = 0xFF5A616B;
constexpr std::uint32_t kGreen = 0xFF4C9A3A;

// A number of a path text, written without the locale.
std::string num(double v) {
    char buf[32];
    // Three decimals keep the path text short: 17.24685 becomes "17.247". A tiny negative value
    // rounds to minus zero, which the comparison with 0 turns into plain 0 so that no "-0" is
    // written.
    const double rounded = std::round(v * 1000.0) / 1000.0;
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded);
    // to_chars writes no terminator, so the string is cut at END. A failed conversion gives "0",
    // which keeps the path readable.
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A closed ellipse as four cubic pieces.
std::string ellipse_text(double cx, double cy, double rx, double ry) {
    // The usual handle length, as a share of the radius, for a quarter circle drawn as one cubic.
    // A radius of 9.5 gives 0.5523 * 9.5 = 5.247.
    const double k = 0.5523;
    const auto p = [](double x, double y) { return num(x) + " " + num(y); };
    // Starts at the right and goes by the bottom, the left and the top. All ellipses turn the same
    // way, which matters when several share one path under the winding rule.
    return "M " + p(cx + rx, cy) + " C " + p(cx + rx, cy + k * ry) + " " + p(cx + k * rx, cy + ry) + " " +
           p(cx, cy + ry) + " C " + p(cx - k * rx, cy + ry) + " " + p(cx - rx, cy + k * ry) + " " + p(cx - rx, cy) +
           " C " + p(cx - rx, cy - k * ry) + " " + p(cx - k * rx, cy - ry) + " " + p(cx, cy - ry) + " C " +
           p(cx + k * rx, cy - ry) + " " + p(cx + rx, cy - k * ry) + " " + p(cx + rx, cy) + " Z";
}
std::string circle_text(double cx, double cy, double r) { return ellipse_text(cx, cy, r, r); }

// Four stops hold the first colour up to 13 percent and the last from 87 percent, with the blend
// between them. On the default axis, straight down from 0 to 24, the blend runs from y = 3.12 to y
// = 20.88.
IconGradient ramp(std::uint32_t from, std::uint32_t to, float x0 = 12, float y0 = 0, float x1 = 12, float y1 = 24) {
    IconGradient g;
    g.x0 = x0, g.y0 = y0, g.x1 = x1, g.y1 = y1;
    g.count = 4;
    g.colours[0] = g.colours[1] = from;
    g.colours[2] = g.colours[3] = to;
    g.positions[0] = 0, g.positions[1] = 0.13f, g.positions[2] = 0.87f, g.positions[3] = 1;
    return g;
}
// Unlike ramp, this takes the axis before the colours. FROM_END and TO_START replace the two inner
// positions and must keep the stops in ascending order.
IconGradient ramp_stops(float x0, float y0, float x1, float y1, std::uint32_t from, float from_end, std::uint32_t to,
                        float to_start) {
    IconGradient g = ramp(from, to, x0, y0, x1, y1);
    g.positions[1] = from_end;
    g.positions[2] = to_start;
    return g;
}

// A layer filled with a ramp and outlined.
IconPart shaded(std::string path, const IconGradient& g, float width = 1.2f, std::uint32_t stroke = kOutline) {
    // With a gradient of two or more stops the part's plain fill is ignored by draw_icon_part.
    // WIDTH comes before STROKE here, the other way round from solid and pen; swapped arguments
    // would convert silently between float and integer.
    IconPart p;
    p.path = std::move(path);
    p.gradient = g;
    p.stroke = stroke;
    p.width = width;
    return p;
}
// A layer with a plain fill (and an outline unless STROKE is 0).
IconPart solid(std::string path, std::uint32_t fill, std::uint32_t stroke = kOutline, float width = 1.2f) {
    IconPart p;
    p.path = std::move(path);
    p.fill = fill;
    p.stroke = stroke;
    p.width = width;
    return p;
}
// A stroke only.
IconPart pen(std::string path, std::uint32_t stroke, float width, float dash = 0, float gap = 0) {
    // Sets neither gradient nor fill. A DASH of 0 gives a continuous line, and a GAP of 0 with a
    // dash makes the gap as long as the dash.
    IconPart p;
    p.path = std::move(path);
    p.stroke = stroke;
    p.width = width;
    p.dash = dash;
    p.gap = gap;
    return p;
}

// The three faces of a cube seen from above: top, left and right.
const char* const kCubeTop = "M 12 3 L 21 7.5 L 12 12 L 3 7.5 Z";
// The three faces meet at 12,12 and share their edges, so neighbouring outlines fall on each
// other. A corner that moves has to move in each of the strings that holds it.
const char* const kCubeLeft = "M 3 7.5 L 12 12 L 12 21.5 L 3 17 Z";
const char* const kCubeRight = "M 12 12 L 21 7.5 L 21 17 L 12 21.5 Z";

// Parts are painted in the order listed, each over those before it, so the order within an entry
// is part of the drawing. Keys are compared as exact text with those of kCommandKeys and
// tool_icon_name, and the first match wins, so a second entry with the same key would never be
// drawn.
std::vector<NamedIcon> build_icons() {
    std::vector<NamedIcon> t;
    // --- tools ---------------------------------------------------------------------
    t.push_back({"Select",
                 {shaded("M 4.7 1.4 L 4.7 20.2 L 9.2 16 L 12.3 22.6 L 15.9 21 L 12.9 14.6 L 19.3 14.6 Z",
                         ramp_stops(7.034f, -2.422f, 16.966f, 26.422f, kBlue, 0.132f, kBlueD, 0.868f)),
                  pen("M 6 4.6 L 6 16.8", 0xA3FFFFFF, 0.9f)}});
    // The squares are centred on the ends of the line, 4,20 and 20,4, and come after it so that
    // they cover its tips. The thin pale stroke, 0.7 wide, lies inside the 1.6 of the outline.
    t.push_back({"Line",
                 {pen("M 4 20 L 20 4", kOutline, 1.6f),
                  solid("M 2 18 L 6 18 L 6 22 L 2 22 Z", kOrange),
                  solid("M 18 2 L 22 2 L 22 6 L 18 6 Z", kOrange),
                  pen("M 9 15 L 15 9", 0xCFFFFFFF, 0.7f)}});
    t.push_back({"Rectangle",
                 {shaded("M 3 6 L 21 6 L 21 18 L 3 18 Z", ramp(kBlueL, kBlue)),
                  solid("M 19 16 L 23 16 L 23 20 L 19 20 Z", kOrange, kOutline, 1.0f),
                  pen("M 5 8.5 L 12 8.5", 0x99FFFFFF, 0.9f)}});
    // The top and the two sides of a slab get darker ramps in turn, which gives it depth. The
    // arrow comes last because it overlaps the top.
    t.push_back({"PushPull",
                 {shaded("M 3 15 L 12 11 L 21 15 L 12 19 Z", ramp(kGrey1, kGrey3)),
                  shaded("M 3 15 L 12 19 L 12 22 L 3 18 Z", ramp(kGrey3, kGrey4)),
                  shaded("M 12 19 L 21 15 L 21 18 L 12 22 Z", ramp(kGrey4, kGrey5)),
                  shaded("M 12 1.5 L 16.5 6.5 L 13.6 6.5 L 13.6 14 L 10.4 14 L 10.4 6.5 L 7.5 6.5 Z",
                         ramp(kOrange, kOrangeD), 1.1f)}});
    t.push_back({"Move",
                 {shaded("M 13.73 5.57 L 16.41 5.57 L 12 1.35 L 7.59 5.57 L 10.27 5.57 L 10.27 10.27 L 18.43 13.73 "
                         "L 18.43 16.41 L 22.65 12 L 18.43 7.59 L 18.43 10.27 L 13.73 10.27 L 10.27 18.43 L 7.59 18.43 "
                         "L 12 22.65 L 16.41 18.43 L 13.73 18.43 L 13.73 13.73 L 5.57 10.27 L 5.57 7.59 L 1.35 12 "
                         "L 5.57 16.41 L 5.57 13.73 L 10.27 13.73 Z",
                         ramp_stops(4.806f, -2.401f, 19.194f, 26.401f, kOrange, 0.13f, kOrangeD, 0.87f), 1.1f),
                  solid("M 10.46 12 C 10.46 11.149 11.149 10.46 12 10.46 C 12.851 10.46 13.54 11.149 13.54 12 "
                        "C 13.54 12.851 12.851 13.54 12 13.54 C 11.149 13.54 10.46 12.851 10.46 12 Z",
                        kOrangeL, 0)}});
    t.push_back({"Rotate",
                 {pen("M 3 20.5 L 21 20.5", kGrey4, 1.2f),
                  pen("M 4.5 14 C 4.5 8.5 8.5 4.5 13 4.5 C 16.2 4.5 18.9 6.3 20.2 9", kOrangeD, 2.6f),
                  solid("M 22.6 6.2 L 21.6 12.2 L 16.4 9.2 Z", kOrange, kOutline, 1.0f),
                  solid(circle_text(12, 15, 2), kBlueD, kOutline, 0.9f)}});
    t.push_back({"Offset",
                 {shaded("M 2 4 L 22 4 L 22 20 L 2 20 Z", ramp(kBlueL, kBlue)),
                  solid("M 6.5 8.5 L 17.5 8.5 L 17.5 15.5 L 6.5 15.5 Z", kGrey1, kOrangeD, 1.5f)}});
    t.push_back({"Erase",
                 {shaded("M 10 3.5 L 21.5 11.5 L 15.5 18.5 L 4 10.5 Z", ramp(kOrangeL, kOrange)),
                  shaded("M 4 10.5 L 15.5 18.5 L 12.5 22 L 1.5 14.2 Z", ramp(kBlueL, kBlue)),
                  pen("M 14 22 L 22.5 22", kGrey4, 1.2f)}});
    // The tick marks are three separate strokes in one path, so one pen draws them all.
    t.push_back({"Tape",
                 {shaded(circle_text(10, 10, 7.5), ramp(kYellowL, kYellowD)),
                  solid(circle_text(10, 10, 2.5), kGrey3, kOutline, 1.0f),
                  shaded("M 10 15 L 22.5 15 L 22.5 19.5 L 10 19.5 Z", ramp(kYellow, kYellowD), 1.0f),
                  pen("M 14 15 L 14 17 M 17 15 L 17 17 M 20 15 L 20 17", kYellowDD, 0.9f)}});
    t.push_back({"Measure",
                 {pen("M 3 6 L 3 21 M 21 6 L 21 21", kOutline, 1.2f),
                  pen("M 4 14 L 20 14", kBlueD, 1.5f),
                  solid("M 3.2 14 L 8 11.2 L 8 16.8 Z", kBlue, kOutline, 0.9f),
                  solid("M 20.8 14 L 16 11.2 L 16 16.8 Z", kBlue, kOutline, 0.9f),
                  solid("M 8.5 4 L 15.5 4 L 15.5 9 L 8.5 9 Z", kWhite, kOutline, 1.0f)}});
    t.push_back({"Paint",
                 {shaded("M 4 10 L 13.5 4.5 L 19.5 13.5 L 10 19 Z", ramp(kGrey1, kGrey3)),
                  pen("M 6.5 8.5 C 5.5 3.5 10.5 1 13 4.5", kOutline, 1.2f),
                  shaded("M 18.5 14 C 20.5 17 22.5 18.5 21.5 20.8 C 21 22.4 18.6 22.4 18 20.8 C 17.4 19.2 18 17 18.5 14 Z",
                         ramp(kBlue, kBlueD), 1.0f)}});
    // The five blue squares are closed figures of one path and so share one fill and outline; the
    // orange one needs its own part for its colour.
    t.push_back({"Array",
                 {solid("M 2 4 L 7 4 L 7 9 L 2 9 Z", kOrange),
                  solid("M 9.5 4 L 14.5 4 L 14.5 9 L 9.5 9 Z M 17 4 L 22 4 L 22 9 L 17 9 Z "
                        "M 2 15 L 7 15 L 7 20 L 2 20 Z M 9.5 15 L 14.5 15 L 14.5 20 L 9.5 20 Z "
                        "M 17 15 L 22 15 L 22 20 L 17 20 Z",
                        kBlueL),
                  pen("M 4.5 10.5 L 4.5 13.5 M 8 6.5 L 8.8 6.5", kGrey4, 0.9f, 1, 0.8f)}});
    t.push_back({"Circle",
                 {shaded(circle_text(12, 12, 9.5), ramp(kBlueL, kBlue)),
                  pen("M 12 12 L 20.5 7.5", kBlueDD, 1.0f),
                  solid(circle_text(12, 12, 1.6), kOrange, kOutline, 0.9f)}});
    // A regular hexagon of radius 9.5 about 12,12: its tips are at 12 - 9.5 = 2.5 and 12 + 9.5 =
    // 21.5, and its sides lie 9.5 * cos 30°, about 8.2, from the centre.
    t.push_back({"Polygon",
                 {shaded("M 12 2.5 L 20.2 7.25 L 20.2 16.75 L 12 21.5 L 3.8 16.75 L 3.8 7.25 Z",
                         ramp(kBlueL, kBlue)),
                  solid(circle_text(12, 12, 1.6), kOrange, kOutline, 0.9f)}});
    // The pale opening has no outline of its own; the dashed pen goes up one side, across and down
    // the other, leaving the bottom edge undrawn. Its gap of 0 is taken as the dash length, so the
    // pattern is 1.6 on and 1.6 off.
    t.push_back({"Opening",
                 {shaded("M 2 4 L 22 4 L 22 21 L 2 21 Z", ramp(kGrey2, kGrey4)),
                  solid("M 8 9 L 16 9 L 16 21 L 8 21 Z", kGrey1, 0),
                  pen("M 8 21 L 8 9 L 16 9 L 16 21", kOrangeD, 1.5f, 1.6f, 0)}});
    // The quarter slice uses the disc's centre and radius of 9.5. Its curve handle, 17.25 - 12 =
    // 5.25, is the 0.5523 share used by ellipse_text, so its rim follows the disc.
    t.push_back({"Pie",
                 {shaded(circle_text(12, 12, 9.5), ramp(kGrey1, kGrey3)),
                  shaded("M 12 12 L 12 2.5 C 17.25 2.5 21.5 6.75 21.5 12 Z", ramp(kOrange, kOrangeD), 1.1f)}});
    // Half a circle of radius 9 about 12,18, with handles of 4.97. The dashed radius ends at
    // 18.4,11.6, which is 6.4 across and 6.4 up, or 9.05 from the centre, and so meets the arc.
    t.push_back({"ArcCenter",
                 {pen("M 3 18 C 3 13.03 7.03 9 12 9 C 16.97 9 21 13.03 21 18", kBlueD, 2.0f),
                  pen("M 12 18 L 18.4 11.6", kGrey4, 1.0f, 1.5f, 1.0f),
                  solid("M 10.8 16.8 L 13.2 16.8 L 13.2 19.2 L 10.8 19.2 Z", kOrange, kOutline, 0.9f)}});
    t.push_back({"Arc2Point",
                 {pen("M 3 17 C 5 7 19 7 21 17", kBlueD, 2.0f),
                  pen("M 12 17 L 12 10", kGrey4, 1.0f, 1.5f, 1.0f),
                  solid("M 1.5 15.5 L 4.5 15.5 L 4.5 18.5 L 1.5 18.5 Z M 19.5 15.5 L 22.5 15.5 L 22.5 18.5 L 19.5 18.5 Z",
                        kOrange, kOutline, 0.9f)}});
    // The body is half a circle of radius 10 about 12,18, and the arm starts at that same centre.
    // Its handles of 5.52 lift the control points from 18 to 12.48.
    t.push_back({"Protractor",
                 {shaded("M 2 18 C 2 12.48 6.48 8 12 8 C 17.52 8 22 12.48 22 18 Z", ramp(kYellowL, kYellow)),
                  pen("M 5 18 L 5.8 16.5 M 12 11 L 12 12.8 M 19 18 L 18.2 16.5 M 7 13 L 8.2 14.2 M 17 13 L 15.8 14.2",
                      kYellowDD, 0.9f),
                  pen("M 12 18 L 19.5 5", kOrangeD, 1.6f)}});
    // The knob at 12,14 comes last, to cover the joint where the three strokes start.
    t.push_back({"Axes",
                 {pen("M 12 14 L 12 2.5", kBlueD, 2.0f), pen("M 12 14 L 22 19", kOrangeD, 2.0f),
                  pen("M 12 14 L 2 19", kGreen, 2.0f), solid(circle_text(12, 14, 1.7), kYellow, kOutline, 0.9f)}});
    t.push_back({"Tag",
                 {shaded("M 2.5 5 L 13 5 L 21.5 12 L 13 19 L 2.5 19 Z", ramp(kYellowL, kYellowD)),
                  solid(circle_text(6.5, 12, 1.6), kWhite, kOutline, 1.0f),
                  pen("M 10 10 L 15 10 M 10 14 L 14 14", kYellowDD, 1.0f)}});
    t.push_back({"Text",
                 {shaded("M 3 3.5 L 21 3.5 L 21 15.5 L 11 15.5 L 5.5 20.5 L 6.5 15.5 L 3 15.5 Z",
                         ramp(kGrey1, kGrey2)),
                  pen("M 6.5 7.5 L 17.5 7.5 M 6.5 11.5 L 14 11.5", kBlueD, 1.3f)}});
    t.push_back({"Interact",
                 {shaded("M 12 2 L 14 9 L 21.5 9.5 L 15.5 14 L 18 21.5 L 12 17 L 6 21.5 L 8.5 14 L 2.5 9.5 L 10 9 Z",
                         ramp(kYellowL, kYellowD)),
                  solid(circle_text(12, 12.5, 2), kOrangeD, 0)}});
    t.push_back({"Scale",
                 {pen("M 3 3 L 21 3 L 21 21", kGrey4, 1.2f, 1.5f, 1.2f),
                  shaded("M 3 11 L 13 11 L 13 21 L 3 21 Z", ramp(kBlueL, kBlue)),
                  pen("M 9 15 L 19.5 4.5 M 14 4.5 L 19.5 4.5 L 19.5 10", kOrangeD, 1.8f)}});
    t.push_back({"PlaceComponent",
                 {shaded(kCubeTop, ramp(kBlueL, kBlue)), shaded(kCubeLeft, ramp(kBlue, kBlueD)),
                  shaded(kCubeRight, ramp(kBlueD, kBlueDD)),
                  pen("M 1.5 5.5 L 1.5 1.5 L 5.5 1.5 M 18.5 1.5 L 22.5 1.5 L 22.5 5.5", kOrangeD, 1.3f)}});
    // One path is drawn twice, as a grey band 4 wide and then as a thin centre line on it. Both
    // strings must change together, or the line leaves the band.
    t.push_back({"FollowMe",
                 {pen("M 3 20 L 12 20 C 17 20 20 17 20 12 L 20 5", kGrey3, 4.0f),
                  pen("M 3 20 L 12 20 C 17 20 20 17 20 12 L 20 5", kOutline, 0.9f),
                  shaded("M 16.5 1.5 L 23.5 1.5 L 23.5 6.5 L 16.5 6.5 Z", ramp(kOrange, kOrangeD), 1.1f)}});
    // The halves mirror each other about x = 12: 10.31 and 13.69 are each 1.69 away, 2.26 and
    // 21.74 each 9.74. The dashed axis is drawn over both.
    t.push_back({"Mirror",
                 {shaded("M 10.31 3.76 L 10.31 20.24 L 2.26 20.24 L 2.26 12.37 Z",
                         ramp_stops(3.161f, -0.773f, 10.053f, 27.41f, kGrey1, 0.161f, kGrey3, 0.746f)),
                  shaded("M 13.69 3.76 L 13.69 20.24 L 21.74 20.24 L 21.74 12.37 Z",
                         ramp_stops(13.947f, -3.41f, 20.839f, 24.773f, kBlueL, 0.254f, kBlue, 0.839f)),
                  pen("M 12 1.7 L 12 22.3", kOrangeD, 1.8f, 2, 1.5f)}});
    t.push_back({"SplitEdge",
                 {pen("M 2.5 19 L 21.5 5", kOutline, 1.8f),
                  solid(circle_text(12, 12, 3), kBlue, kOutline, 1.1f),
                  pen("M 9 6.5 L 12 9 M 15 17.5 L 12 15", kOrangeD, 1.3f)}});
    t.push_back({"Wall",
                 {shaded("M 2 5 L 22 5 L 22 20 L 2 20 Z", ramp(kOrange, kOrangeD)),
                  pen("M 2 10 L 22 10 M 2 15 L 22 15 M 12 5 L 12 10 M 7 10 L 7 15 M 17 10 L 17 15 M 12 15 L 12 20",
                      kOrangeDD, 0.9f)}});
    t.push_back({"DimRay",
                 {pen("M 2 15 L 22 15", kBlueD, 1.5f),
                  pen("M 2 10.5 L 2 19.5 M 9 10.5 L 9 19.5 M 15 10.5 L 15 19.5 M 22 10.5 L 22 19.5", kOutline, 1.1f),
                  solid("M 3.5 5 L 7.5 5 L 7.5 8.5 L 3.5 8.5 Z M 10 5 L 14 5 L 14 8.5 L 10 8.5 Z "
                        "M 16.5 5 L 20.5 5 L 20.5 8.5 L 16.5 8.5 Z",
                        kWhite, kOutline, 0.9f)}});
    // The blade is 60 percent opaque, so the block painted before it shows through.
    t.push_back({"Slice",
                 {shaded("M 4 7 L 15 7 L 15 21 L 4 21 Z", ramp(kGrey1, kGrey3)),
                  solid("M 1.5 15.5 L 20 4 L 22.5 8 L 4 19.5 Z", 0x99E88A57, kOrangeD, 1.2f)}});
    // The blade's ramp runs diagonally, from 6,4 to 20,18, along the shape instead of straight
    // down.
    t.push_back({"Knife",
                 {shaded("M 6 17 L 16 4.5 C 18.5 2.5 21.5 3 21.5 5.5 L 9.5 20 Z", ramp(kGrey1, kGrey4, 6, 4, 20, 18)),
                  shaded("M 2 21.5 L 5.5 17.5 L 9 20.5 L 5 24 Z", ramp(kOrange, kOrangeD), 1.0f)}});
    t.push_back({"RotatedRectangle",
                 {shaded("M 2.5 14.5 L 12.5 4.5 L 21.5 9.5 L 11.5 19.5 Z", ramp(kBlueL, kBlue)),
                  pen("M 2.5 21.5 L 9.5 21.5 M 6 21.5 C 6 20 5.2 18.7 4.3 17.8", kOrangeD, 1.2f)}});
    t.push_back({"Arc3Point",
                 {pen("M 3 19 C 4 10 11 4.5 20.5 5.5", kBlueD, 2.0f),
                  solid("M 1.5 17.5 L 4.5 17.5 L 4.5 20.5 L 1.5 20.5 Z M 7.8 8.6 L 10.8 8.6 L 10.8 11.6 L 7.8 11.6 Z "
                        "M 19 4 L 22 4 L 22 7 L 19 7 Z",
                        kOrange, kOutline, 0.9f)}});
    t.push_back({"Freehand",
                 {pen("M 2.5 17 C 5.5 8 8.5 8 9.8 14 C 11 20 15 20 16 12 C 17 6 20 5 22 8", kBlueD, 2.0f),
                  solid(circle_text(22, 8, 1.3), kOrange, kOutline, 0.9f)}});
    // The fill is 0x66, 102 / 255 or 40 percent opaque. The part is copied into the list below.
    IconPart plane = solid("M 3 7 L 15 2.5 L 21 15 L 9 20 Z", 0x66E88A57, kOrangeD, 1.5f);
    const std::vector<IconPart> section = {
        plane, pen("M 12 11.5 L 12 22", kOutline, 1.3f), pen("M 9.5 19.5 L 12 22 L 14.5 19.5", kOutline, 1.3f),
        solid(circle_text(12, 11.5, 1.5), kOrangeD, 0)};
    t.push_back({"SectionPlane", section});

    // --- commands ------------------------------------------------------------------
    t.push_back({"FileNew",
                 {shaded("M 4.5 2 L 14.5 2 L 19.5 7 L 19.5 22 L 4.5 22 Z", ramp(kWhite, kGrey2)),
                  solid("M 14.5 2 L 14.5 7 L 19.5 7 Z", kGrey3, kOutline, 1.0f),
                  pen("M 12 11 L 12 19 M 8 15 L 16 15", kOrangeD, 2.0f)}});
    // The darker back of the folder goes first and the lighter front over it; the two share the
    // corners 2,19 and 19.5,19 to within a unit.
    t.push_back({"FileOpen",
                 {shaded("M 2 4.5 L 9 4.5 L 11 7 L 20.5 7 L 20.5 19 L 2 19 Z", ramp(kYellowD, kYellowDD)),
                  shaded("M 2 19 L 5.5 10 L 23 10 L 19.5 19 Z", ramp(kYellowL, kYellow))}});
    t.push_back({"FileSave",
                 {shaded("M 3 3 L 18 3 L 21 6 L 21 21 L 3 21 Z", ramp(kBlue, kBlueDD)),
                  solid("M 7 3 L 16 3 L 16 9 L 7 9 Z", kWhite, kOutline, 1.0f),
                  solid("M 6 13 L 18 13 L 18 21 L 6 21 Z", kGrey1, kOutline, 1.0f),
                  pen("M 13 4.5 L 13 7.5", kGrey5, 1.2f)}});
    t.push_back({"Undo",
                 {shaded("M 3.5 10 L 10 4 L 10 7.5 C 16.5 7.5 21 11 21 18 C 18.8 14 15.5 12.2 10 12.2 L 10 16 Z",
                         ramp(kBlue, kBlueD))}});
    // The Undo arrow mirrored, each x replaced by 24 - x: 3.5 becomes 20.5, 10 becomes 14 and 21
    // becomes 3. A change to one shape needs the same in the other.
    t.push_back({"Redo",
                 {shaded("M 20.5 10 L 14 4 L 14 7.5 C 7.5 7.5 3 11 3 18 C 5.2 14 8.5 12.2 14 12.2 L 14 16 Z",
                         ramp(kOrange, kOrangeD))}});
    // The ring goes first so that the ball covers its middle and seems to float inside it.
    t.push_back({"Orbit",
                 {pen(ellipse_text(12, 12, 10, 5.5), kOrangeD, 1.6f),
                  shaded(circle_text(12, 12, 3.8), ramp(kBlueL, kBlueD)),
                  solid("M 18.5 14.8 L 23 17 L 18.2 19.6 Z", kOrangeD, kOutline, 0.8f)}});
    t.push_back({"Pan",
                 {solid("M 7 21.5 L 4.8 13.5 C 4.4 12 6.4 11.2 7.2 12.6 L 8 14 L 8 5 C 8 3.6 10 3.6 10 5 L 10 11 "
                        "L 10 3.5 C 10 2.1 12 2.1 12 3.5 L 12 11 L 12 4.5 C 12 3.1 14 3.1 14 4.5 L 14 11.5 L 14 6.5 "
                        "C 14 5.1 16 5.1 16 6.5 L 16 15 C 16 18 15 20 14 21.5 Z",
                        kOrangeL)}});
    t.push_back({"Fit",
                 {pen("M 2 7 L 2 2 L 7 2 M 17 2 L 22 2 L 22 7 M 22 17 L 22 22 L 17 22 M 7 22 L 2 22 L 2 17", kOutline,
                      1.6f),
                  solid(circle_text(11, 11, 4.5), kBlueL, kOutline, 1.2f),
                  pen("M 14.3 14.3 L 18 18", kGrey5, 2.2f)}});
    t.push_back({"Zoom",
                 {solid(circle_text(10, 10, 7), 0xCFB7D6F5, kOutline, 1.4f),
                  pen("M 7 7.5 C 8 6.2 9.5 5.6 11 5.8", 0xCFFFFFFF, 1.0f),
                  pen("M 15.2 15.2 L 21.5 21.5", kGrey5, 3.5f)}});
    // Adds an entry made of the three visible cube faces, with the EXTRA parts painted over them.
    // It appends to the table at once, so the calls below also fix the order of entries.
    auto cube = [&](const char* key, std::uint32_t top, std::uint32_t left, std::uint32_t right,
                    std::vector<IconPart> extra) {
        std::vector<IconPart> parts = {solid(kCubeTop, top), solid(kCubeLeft, left), solid(kCubeRight, right)};
        for (IconPart& p : extra) parts.push_back(std::move(p));
        t.push_back({key, std::move(parts)});
    };
    cube("ViewIso", kGrey1, kGrey2, kGrey3, {pen("M 12 12 L 12 21.5", kBlueD, 1.4f)});
    cube("ViewTop", kOrange, kGrey2, kGrey3, {});
    // The bottom is not among the visible faces, so it is laid over them as a 60 percent fill. Its
    // far corner, 12,12.5, lies 9.5 below 12,3, the same height as the cube's visible edges.
    cube("ViewBottom", kGrey1, kGrey2, kGrey3,
         {solid("M 3 17 L 12 12.5 L 21 17 L 12 21.5 Z", 0x99E88A57, kOrangeD, 1.1f)});
    cube("ViewFront", kGrey1, kOrange, kGrey3, {});
    // The hidden face gets a fill without an outline, and a separate dashed pen draws only the
    // edges that the cube itself would hide.
    cube("ViewBack", kGrey1, kGrey2, kGrey3,
         {solid("M 12 3 L 21 7.5 L 21 17 L 12 12.5 Z", 0x99E88A57, 0), pen("M 12 3 L 12 12.5 L 21 17", kOrangeD, 1.1f, 1.2f, 0.9f)});
    cube("ViewLeft", kGrey1, kGrey2, kGrey3,
         {solid("M 3 7.5 L 12 3 L 12 12.5 L 3 17 Z", 0x99E88A57, 0), pen("M 12 3 L 12 12.5 L 3 17", kOrangeD, 1.1f, 1.2f, 0.9f)});
    cube("ViewRight", kGrey1, kGrey2, kOrange, {});
    // A diagonal ramp from 6,4 to 18,20 and a 60 percent white ellipse near the upper left make
    // the disc look like a ball.
    t.push_back({"StyleBeauty",
                 {shaded(circle_text(12, 12, 9.5), ramp(kBlueL, kBlueDD, 6, 4, 18, 20)),
                  solid(ellipse_text(9, 8, 3, 2), 0x99FFFFFF, 0)}});
    t.push_back({"StyleMonochrome",
                 {shaded(circle_text(12, 12, 9.5), ramp(kWhite, kGrey4, 6, 4, 18, 20)),
                  pen("M 5 12 C 5 16 8 19 12 19", kGrey5, 1.0f)}});
    t.push_back({"StyleBackFaces",
                 {solid("M 3 3 L 15 3 L 15 15 L 3 15 Z", kBlueD), solid("M 9 9 L 21 9 L 21 21 L 9 21 Z", kWhite)}});
    // The three faces are joined into one path and only stroked, so nothing is filled. The first
    // has to become a std::string, as two character pointers cannot be added.
    t.push_back({"StyleEdges", {pen(std::string(kCubeTop) + " " + kCubeLeft + " " + kCubeRight, kOutline, 1.3f)}});
    t.push_back({"StyleParallel",
                 {pen("M 9 3 L 21 3 L 21 15 L 9 15 Z", kGrey4, 1.0f),
                  solid("M 3 8 L 15 8 L 15 20 L 3 20 Z", kGrey2),
                  pen("M 3 8 L 9 3 M 15 8 L 21 3 M 15 20 L 21 15", kBlueD, 1.2f)}});
    t.push_back({"StylePerspective",
                 {shaded("M 2 21 L 9.5 6 L 14.5 6 L 22 21 Z", ramp(kGrey2, kGrey4)),
                  pen("M 2 6 L 22 6", kBlueD, 1.2f), pen("M 12 20 L 12 8", kWhite, 1.2f, 1.5f, 1.5f)}});
    // Circles of radius 6.5 on the line y = 12. With centres at 8.5 and 15.5 they overlap between
    // x = 15.5 - 6.5 = 9 and 8.5 + 6.5 = 15.
    auto ring = [](double cx) { return circle_text(cx, 12, 6.5); };
    // Both circles are in one path and turn the same way, so the winding rule fills the overlap
    // too; with fill_mode 1 it would stay empty.
    t.push_back({"SolidUnion", {shaded(ring(8.5) + " " + ring(15.5), ramp(kBlueL, kBlue))}});
    // The subtraction is only painted: the white circle covers part of the blue one, and a dashed
    // pen then goes over its outline.
    t.push_back({"SolidSubtract",
                 {shaded(ring(8.5), ramp(kBlueL, kBlue)), solid(ring(15.5), kWhite, kOutline, 1.2f),
                  pen(ring(15.5), kOrangeD, 1.0f, 1.2f, 1.0f)}});
    // The lens is written out by hand and not computed from the rings. They cross at 12 ± 5.48, so
    // near 6.52 and 17.48, and the lens reaches from 6.3 to 17.7; changed rings need a new lens.
    t.push_back({"SolidIntersect",
                 {pen(ring(8.5) + " " + ring(15.5), kOutline, 1.1f),
                  shaded("M 12 6.3 C 14.6 7.9 14.6 16.1 12 17.7 C 9.4 16.1 9.4 7.9 12 6.3 Z", ramp(kOrange, kOrangeD),
                         1.0f)}});
    t.push_back({"SolidOuterShell",
                 {solid("M 4 4 L 15 4 L 15 11 L 20 11 L 20 20 L 4 20 Z", kGrey2, kOrangeD, 2.2f),
                  pen("M 8 11 L 15 11 L 15 16", kGrey4, 1.0f, 1.2f, 1.0f)}});
    // SectionPlane (2131) is the tool's icon.
    t.push_back({"SectionUpdate",
                 {solid("M 2 8 L 12 4 L 16 13 L 6 17 Z", 0x66E88A57, kOrangeD, 1.3f),
                  pen("M 21.5 14 C 21.5 18.5 18 21.5 14.5 21.5 C 12.5 21.5 10.6 20.6 9.5 19", kBlueD, 1.7f),
                  solid("M 21.5 11 L 23.5 15.5 L 19.5 15.5 Z", kBlueD, kOutline, 0.8f)}});
    // The light green is written out here and in the other green shapes, as the palette above
    // holds only the darker end of this ramp.
    t.push_back({"SandboxSculpt",
                 {shaded("M 2 19 C 6 19 8 7 12 7 C 16 7 18 19 22 19 L 22 22 L 2 22 Z", ramp(0xFF8CC97C, kGreen)),
                  pen("M 12 2 L 12 6 M 10 4 L 12 2 L 14 4", kOrangeD, 1.4f)}});
    t.push_back({"SandboxDrape",
                 {shaded("M 2 21 L 2 17 C 7 11 12 18 16 13 C 18.5 10 20.5 11 22 12 L 22 21 Z", ramp(kGrey2, kGrey4)),
                  pen("M 5 4 L 19 4", kOrangeD, 1.6f), pen("M 7 5 L 7 14 M 12 5 L 12 15.5 M 17 5 L 17 12", kGrey5, 0.9f, 1, 1)}});
    t.push_back({"SandboxStamp",
                 {shaded("M 2 16 L 22 16 L 22 21.5 L 2 21.5 Z", ramp(0xFF8CC97C, kGreen)),
                  shaded("M 8 3 L 16 3 L 16 11 L 8 11 Z", ramp(kOrange, kOrangeD)),
                  pen("M 12 11.5 L 12 15 M 10.5 13.5 L 12 15 L 13.5 13.5", kOutline, 1.1f)}});
    t.push_back({"SandboxAddDetail",
                 {shaded("M 3 20.5 L 12 3.5 L 21 20.5 Z", ramp(0xFF8CC97C, kGreen)),
                  pen("M 7.5 12 L 16.5 12 L 12 20.5 Z", kWhite, 1.1f)}});
    t.push_back({"SandboxFlipEdge",
                 {shaded("M 3 12 L 12 3 L 21 12 L 12 21 Z", ramp(0xFF8CC97C, kGreen)),
                  pen("M 12 3.5 L 12 20.5", kOrangeD, 1.6f), pen("M 6 12 L 18 12", kWhite, 1.0f, 1.2f, 1.0f)}});
    t.push_back({"PanelPushFace",
                 {shaded("M 3 8 L 16 8 L 21 13 L 8 13 Z", ramp(kBlueL, kBlue)),
                  solid("M 3 8 L 8 13 L 8 16 L 3 11 Z", kBlueD),
                  solid("M 8 13 L 21 13 L 21 16 L 8 16 Z", kBlueDD),
                  pen("M 14 2 L 14 10.5 M 11.5 8 L 14 10.5 L 16.5 8", kOrangeD, 1.6f)}});
    // The first two ellipses are one shape with its radii swapped, 10 by 4 and 4 by 10, around a
    // common centre with the circle.
    t.push_back({"PanelRotateXYZ",
                 {pen(ellipse_text(12, 12, 10, 4), kOrangeD, 1.4f), pen(ellipse_text(12, 12, 4, 10), kGreen, 1.4f),
                  pen(circle_text(12, 12, 7), kBlueD, 1.4f)}});
    // The four knobs are one path and sit on the corners of the sheet: 4,6, 19,4, 20,19 and 5,20.
    // They repeat its numbers, so a moved corner must be changed in both parts.
    t.push_back({"PanelFaceMaker",
                 {solid("M 4 6 L 19 4 L 20 19 L 5 20 Z", 0x996AA6E6, kOutline, 1.1f),
                  solid(circle_text(4, 6, 1.8) + " " + circle_text(19, 4, 1.8) + " " + circle_text(20, 19, 1.8) + " " +
                            circle_text(5, 20, 1.8),
                        kOrange, kOutline, 0.9f)}});
    t.push_back({"DivoDavu",
                 {shaded("M 12 2 L 22 12 L 12 22 L 2 12 Z", ramp(kYellowL, kYellowD)),
                  pen("M 12 2.5 L 12 21.5 M 2.5 12 L 21.5 12", kYellowDD, 1.1f)}});
    // One closed outline runs along the outer curve and back along the inner one, which fills only
    // the band between them. At the feet it is 4 units wide, from 3 to 7 and from 17 to 21.
    t.push_back({"DidovOvazov",
                 {shaded("M 3 18 C 3 9 7 4 12 4 C 17 4 21 9 21 18 L 17 18 C 17 11 15 8 12 8 C 9 8 7 11 7 18 Z",
                         ramp(0xFF8CC97C, kGreen)),
                  pen("M 3 21 L 21 21", kOrangeD, 1.5f, 1.5f, 1.0f)}});
    return t;
}

struct CommandKey {
    std::int32_t id;
    const char* key;
};
// A key here that no entry of the table has draws nothing, without an error: draw_command_icon
// ignores the result of draw_named_icon and does not turn to the stroke drawings once a key is
// found.
constexpr CommandKey kCommandKeys[] = {
    {2001, "FileNew"},         {2002, "FileOpen"},         {2003, "FileSave"},       {2004, "Undo"},
    {2005, "Redo"},            {2006, "Orbit"},            {2007, "Pan"},            {2008, "Fit"},
    {2009, "Zoom"},            {2101, "ViewIso"},          {2102, "ViewTop"},        {2103, "ViewBottom"},
    {2104, "ViewFront"},       {2105, "ViewBack"},         {2106, "ViewLeft"},       {2107, "ViewRight"},
    {2111, "StyleBeauty"},     {2112, "StyleMonochrome"},  {2113, "StyleBackFaces"}, {2114, "StyleEdges"},
    {2115, "StyleParallel"},   {2116, "StylePerspective"}, {2121, "SolidUnion"},     {2122, "SolidSubtract"},
    {2123, "SolidIntersect"},  {2124, "SolidOuterShell"},  {2131, "SectionPlane"},   {2132, "SectionUpdate"},
    {2141, "SandboxSculpt"},   {2142, "SandboxDrape"},     {2143, "SandboxStamp"},   {2144, "SandboxAddDetail"},
    {2145, "SandboxFlipEdge"}, {2151, "PanelPushFace"},    {2152, "PanelRotateXYZ"}, {2153, "PanelFaceMaker"},
    {2189, "DivoDavu"},        {2191, "DidovOvazov"},
};

}  // namespace

// Paints one layer, fill first and outline second, so that the inner half of the outline lies over
// the fill. Colours come from the part alone, not from the painter's tint. Trouble is reported
// through canvas.graphics.status.
void draw_icon_part(IconPainter& canvas, const IconPart& part) {
    IconPath path;
    path.fill_rule = part.fill_mode == 1 ? gui::FillRule::EvenOdd : gui::FillRule::Winding;
    canvas.add_path_text(path, part.path);
    // Only a failure is copied, so a good part never clears the error of an earlier one. Drawing
    // goes on with what was read, unless the path is empty.
    if (path.status != kIconStatusOk) canvas.graphics.status = path.status;
    if (path.empty() || !canvas.graphics.surface) return;
    if (!path.path.drawable()) {
        canvas.graphics.status = kIconStatusInvalidParameter;
        return;
    }
    gui::PaintSurface& surface = *canvas.graphics.surface;
    // A gradient with fewer than two stops cannot blend, and the plain fill is used in its place.
    if (part.gradient && part.gradient->count >= 2) {
        const IconGradient& g = *part.gradient;
        // The axis is given in grid units like the path, so its ends go through the painter's
        // mapping to the surface.
        gui::LinearGradient ramp{canvas.px(g.x0), canvas.py(g.y0), canvas.px(g.x1), canvas.py(g.y1), {}, true};
        for (int i = 0; i < std::min(g.count, 6); ++i) ramp.stops.push_back({g.positions[i], g.colours[i]});
        surface.fill_path(path.path, ramp, path.fill_rule);
    } else if (part.fill != 0) {
        surface.fill_path(path.path, part.fill, path.fill_rule);
    }
    if (part.stroke == 0) return;
    // A width of 0 or less falls back to 1.5 grid units, the width the stroke drawings use.
    const float w = part.width > 0 ? part.width : 1.5f;
    gui::StrokeStyle style = icon_round_pen(w * canvas.scale);
    if (part.dash > 0) {
        // Dashes in pen widths, flat at their ends.
        const float gap = part.gap > 0 ? part.gap : part.dash;
        // Round caps would add half a pen width to both ends of a dash and eat into the gaps.
        style.cap = gui::LineCap::Flat;
        // Dividing by the width in grid units gives pen widths, and the pen's real width turns
        // these into surface lengths. For width 1.2, dash 1.5 and gap 1.2 that is 1.25 and 1 pen
        // widths; with a pen of 2.4 the dash is 3.0 and the gap 2.4.
        style.dashes = {part.dash / w * style.width, gap / w * style.width};
    }
    surface.stroke_path(path.path, part.stroke, style);
}

namespace {

// --- stroke drawings -------------------------------------------------------------------

void stroke_drawing(IconPainter& c, std::int32_t id) {
    const float w = 1.5f;
    // Takes the points as a braced list, which lives until the call ends, so passing its pointer
    // on is enough.
    const auto poly = [&](std::initializer_list<IconPoint> pts) { c.polyline(pts.begin(), static_cast<int>(pts.size()), w); };
    const auto polygon = [&](std::initializer_list<IconPoint> pts) {
        c.polygon(pts.begin(), static_cast<int>(pts.size()), w);
    };
    // The seven ids from 2211 share this ring, and their cases add only the sign inside it. The
    // signs' points stay within about 6.4 units of the centre, clear of the ring's radius of 9.5.
    if (id >= 2211 && id <= 2217) c.circle(12, 12, 9.5f, w);
    switch (id) {
        case 2201:
            c.rounded_rect(4, 12, 8, 8, 1, w);
            c.rounded_rect(4, 4, 16, 16, 1, w);
            c.line(13, 11, 19, 5, w);
            poly({{13.5f, 5}, {19, 5}, {19, 10.5f}});
            break;
        case 2202:
            polygon({{4, 20}, {20, 20}, {16, 6}, {8, 6}});
            c.line(12, 9, 12, 17, w);
            break;
        case 2203: polygon({{3, 19}, {15, 19}, {21, 6}, {9, 6}}); break;
        case 2204:
            c.rounded_rect(6, 8, 12, 8, 1, w);
            c.line(12, 2, 12, 7, w);
            c.line(12, 17, 12, 22, w);
            poly({{9.5f, 4.5f}, {12, 2}, {14.5f, 4.5f}});
            poly({{9.5f, 19.5f}, {12, 22}, {14.5f, 19.5f}});
            break;
        case 2211:
            c.line(7.5f, 8.5f, 16.5f, 8.5f, w);
            c.line(12, 8.5f, 12, 17, w);
            break;
        case 2212: poly({{14.5f, 7.5f}, {14.5f, 14.5f}, {12.5f, 17}, {9.5f, 16}}); break;
        case 2213:
            poly({{9.5f, 17}, {9.5f, 7.5f}, {13.5f, 7.5f}, {15.5f, 9.5f}, {13.5f, 12}, {9.5f, 12}});
            c.line(13, 12, 15.5f, 17, w);
            break;
        case 2214: poly({{7.5f, 7.5f}, {12, 17}, {16.5f, 7.5f}}); break;
        case 2215: poly({{8.5f, 17}, {8.5f, 7.5f}, {15.5f, 17}, {15.5f, 7.5f}}); break;
        case 2216:
            c.line(8, 7.5f, 16, 17, w);
            c.line(16, 7.5f, 8, 17, w);
            break;
        case 2217:
            poly({{15.5f, 7.5f}, {9.5f, 7.5f}, {9.5f, 17}});
            c.line(9.5f, 12, 14, 12, w);
            break;
        default: break;
    }
}

}  // namespace

const std::vector<NamedIcon>& named_icons() {
    // Built at the first call and kept until the program ends. Initialisation of a local static
    // runs once even with several threads, and references to the table stay valid.
    static const std::vector<NamedIcon> icons = build_icons();
    return icons;
}

const char* command_icon_name(std::int32_t id) {
    for (const CommandKey& k : kCommandKeys)
        if (k.id == id) return k.key;
    return nullptr;
}

// These ranges must match the cases of stroke_drawing; 2205 to 2210 lie between them and have no
// drawing. A case added there but not here is never reached, as draw_command_icon returns before
// it.
bool command_has_stroke_drawing(std::int32_t id) { return (id >= 2201 && id <= 2204) || (id >= 2211 && id <= 2217); }

// True means that the key was found, not that each part was drawn well; failures are in
// canvas.graphics.status. A null or unknown key gives false and leaves the canvas untouched.
bool draw_named_icon(IconPainter& canvas, const char* key) {
    if (!key) return false;
    for (const NamedIcon& icon : named_icons()) {
        if (std::strcmp(icon.key, key) != 0) continue;
        for (const IconPart& part : icon.parts) draw_icon_part(canvas, part);
        return true;
    }
    return false;
}

// A kind without an icon name leaves the surface alone and returns the status as it was.
int draw_tool_icon(IconGraphics& graphics, ToolKind kind, float x, float y, float w, float h, gui::Argb tint) {
    const char* key = tool_icon_name(kind);
    if (!key) return graphics.status;
    IconPainter canvas = IconPainter::for_rect(graphics.surface, x, y, w, h, tint);
    // The painter has a status of its own, so the caller's is copied in here and back out after
    // drawing. An earlier failure is thus kept, and a new one reaches the caller.
    canvas.graphics.status = graphics.status;
    if (canvas.usable()) draw_named_icon(canvas, key);
    graphics.status = canvas.graphics.status;
    return graphics.status;
}

// A table icon takes precedence, and the stroke drawing serves only ids without a key. An id with
// neither returns before a painter is made.
int draw_command_icon(IconGraphics& graphics, std::int32_t id, float x, float y, float w, float h, gui::Argb tint) {
    const char* key = command_icon_name(id);
    if (!key && !command_has_stroke_drawing(id)) return graphics.status;
    IconPainter canvas = IconPainter::for_rect(graphics.surface, x, y, w, h, tint);
    canvas.graphics.status = graphics.status;
    if (canvas.usable()) {
        if (key)
            draw_named_icon(canvas, key);
        else
            stroke_drawing(canvas, id);
    }
    graphics.status = canvas.graphics.status;
    return graphics.status;
}

}  // namespace zelkor
