// The menu bar: every menu item by item, the mnemonics after both passes, the catalogues'
// popups, the toolset popups and the workspaces that move Site and Panel into Window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "app/chrome/menu_mnemonics.h"
#include "app/toolsets/toolset_tables.h"

namespace zelkor {
namespace {

using gui::MenuItem;

// A label as shown: markers removed, "&&" read as '&'.
std::string shown(const std::string& label) {
    // The parser splits a label into the visible text, the position of the mnemonic and a suffix.
    // The suffix must go back on at the end because the expected labels below still carry the tab
    // and the shortcut, as in "New", tab, "Ctrl+N".
    const ParsedMenuLabel p = parse_menu_label(label);
    std::string out;
    // The parsed display text still holds a literal ampersand as two characters. The inner step
    // copies the first and jumps over the second, so "A&&B" comes out as "A&B", while a lone '&'
    // is copied as it is.
    for (std::size_t i = 0; i < p.display.size(); ++i) {
        out += p.display[i];
        if (p.display[i] == '&' && i + 1 < p.display.size() && p.display[i + 1] == '&') ++i;
    }
    return out + p.suffix;
}

// One line per item, two spaces per level: "-" a separator, "> label" a popup, "id label"
// an item; the toolbars' and the quad-face tools' popups as one placeholder line.
void outline(const std::vector<MenuItem>& items, int depth, std::ostringstream& out) {
    for (const MenuItem& m : items) {
        // The cast to size_t comes before the multiplication, so the width is computed unsigned,
        // as the string constructor takes it. Depth 0 gives no indent and depth 2 gives four
        // spaces.
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        // All three conditions are needed. An unnamed profile without an id also yields an empty
        // label, but it has a nonzero id, so it must print as an item and not as a separator.
        if (m.id == 0 && m.label.empty() && m.children.empty()) {
            out << "-\n";
        } else if (!m.children.empty()) {
            // The popup name is compared after the markers are removed, so the two placeholder
            // checks keep working whichever letter the mnemonic passes pick.
            const std::string label = shown(m.label);
            out << "> " << label << "\n";
            if (label == "Toolbars")
                out << std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') << "<toolbars>\n";
            else if (label == "RoriDara Tools")
                out << std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') << "<roridara>\n";
            else
                outline(m.children, depth + 1, out);
        } else {
            // Greyed and checked states are not printed, so a change in them does not alter the
            // outline. The later tests look at those flags directly.
            out << m.id << " " << shown(m.label) << "\n";
        }
    }
}

// Starts the recursion at depth 0. Each printed line, the last one included, ends in a newline,
// which is why the outline test appends one to the expected text.
std::string outline(const std::vector<MenuItem>& items) {
    std::ostringstream out;
    outline(items, 0, out);
    return out.str();
}

// Fills in just the two fields that these tests vary. Everything else in the profile keeps its
// default, so a test that depends on another field has to set it itself.
Profile profile(const char* id, const char* name) {
    Profile p;
    p.id = id;
    p.name = name;
    return p;
}

// Builds a style from layer thicknesses in metres; the menu shows their sum in millimetres. The
// layers 0.02, 0.26 and 0.02 add up to 0.30 m, hence "Brick 1 (300 mm)" in the expected bar.
WallStyle wall_style(const std::string& name, std::vector<float> layers) {
    WallStyle w;
    // An empty name still gets a nonempty id, so a style made here is not left without both.
    w.id = name.empty() ? "id" : name;
    w.name = name;
    for (float t : layers) w.layers.push_back(WallStyleLayer{"l", "l", t, ""});
    return w;
}

// Owns the sample catalogues that the menu inputs point to. The second profile has no name on
// purpose: it makes the default bar show the fallback to the id, "p2", under item 1992. Tests that
// need other contents edit the vectors and then build the bar again.
struct Catalogues {
    std::vector<Profile> profiles = {profile("p1", "Cornice"), profile("p2", "")};
    std::vector<WallStyle> styles = {wall_style("Brick 1", {0.02f, 0.26f, 0.02f})};
    // Workspace 0 is the default because it leaves all ten menus on the bar, which is what the
    // tests that look into a particular menu rely on.
    MenuBarInputs inputs(std::int32_t workspace = 0) const {
        MenuBarInputs in;
        in.workspace = workspace;
        // The inputs hold addresses of this object's vectors, not copies, so the Catalogues object
        // must outlive them. Inputs taken from a temporary would be left with dangling pointers
        // after that statement.
        in.profiles = &profiles;
        in.wall_styles = &styles;
        in.crash_reports = true;
        return in;
    }
};

// Searches one level and does not descend, so a nested popup is reached by calling this again on
// the children of the first result. Plain items with the same text are skipped. The returned
// pointer refers into the given vector and ends with it; no match gives nullptr.
const MenuItem* find_popup(const std::vector<MenuItem>& items, const std::string& label) {
    for (const MenuItem& m : items)
        if (!m.children.empty() && shown(m.label) == label) return &m;
    return nullptr;
}

// Walks the tree depth first in menu order and returns the first match, or nullptr when the id is
// absent. Like find_popup, it returns a pointer into the caller's vector.
const MenuItem* find_id(const std::vector<MenuItem>& items, int id) {
    for (const MenuItem& m : items) {
        // An entry with children is not a match even if its id is equal; the search goes on inside
        // it. This keeps a lookup of id 0 or of a command from landing on a popup.
        if (m.children.empty() && m.id == id) return &m;
        if (const MenuItem* found = find_id(m.children, id)) return found;
    }
    return nullptr;
}

// Every menu of the bar with the labels as they read before the mnemonic passes (markers
// removed), one item per line.
const char* const kBarOutline = R"(> File
  1001 New	Ctrl+N
  1002 Open...	Ctrl+O
  1985 Import...	Ctrl+Shift+O
  2055 Import Image...
  -
  1003 Save	Ctrl+S
  1004 Save As...	Ctrl+Shift+S
  3200 Save a Copy As...
  -
  > Export
    1026 3D Model...
    3201 2D Graphic...	Ctrl+E
  -
  3289 (no recent files)
  -
  1005 Exit
> Edit
  1006 Undo	Ctrl+Z
  1007 Redo	Ctrl+Y
  -
  1701 Delete	Del
  -
  1135 Cut	Ctrl+X
  1136 Copy	Ctrl+C
  1137 Paste	Ctrl+V
  1138 Paste In Place	Ctrl+Shift+V
  -
  1134 Delete Guides	Ctrl+Shift+T
  -
  1702 Select All	Ctrl+A
  1703 Select None	Ctrl+T
  1704 Invert Selection	Ctrl+Shift+I
  > Select
    1708 Grow	Ctrl+Alt+Shift+=
    1709 Shrink	Ctrl+Alt+Shift+-
    -
    1710 Connected	Ctrl+Alt+Shift+G
    1711 Coplanar	Ctrl+Alt+Shift+C
    1712 Same Material	Ctrl+Alt+Shift+S
    1713 Same Layer	Ctrl+Alt+Shift+A
    1714 Up-Facing	Ctrl+Alt+Shift+U
    -
    1715 Edge Loop
    1716 Edge Ring
    1717 Face Loop
    1719 Quad Loop
    1718 Boundary Edges of Selection
  -
  1705 Hide	Ctrl+H
  1706 Unhide Selected / All	Ctrl+Shift+H
  1720 Unhide Last
  2091 Soften/Smooth Edges	Ctrl+Shift+F
  1721 Toggle Group/Instance Visible	Ctrl+Alt+H
  > Intersect Faces
    1726 With Model
    1722 With Selection
    1727 With Context
  -
  > Flip Along
    1029 Component's Red
    1030 Component's Green
    1031 Component's Blue
  -
  1141 Make Component...	G
  1143 Close Group/Component
  -
  1145 Lock
  1146 Unlock
  1147 Unlock All
  1707 Make Group	Ctrl+G
  1725 Explode	Ctrl+Shift+G
  -
  > Align
    1933 Axis: X
    1934 Axis: Y
    1935 Axis: Z
    -
    1936 Align Min
    1937 Align Center
    1938 Align Max
    1939 Distribute Centers
  > Number Parts
    1940 Preview Numbering
    1941 Apply “Part 01”, “Part 02”, ...
  1942 Isolate Group/Component
> View
  1008 Beauty Shading
  1009 Anti-aliasing	F7
  -
  1011 Guides	Ctrl+\
  1012 Dimensions	Ctrl+Shift+\
  1013 Edges
  1027 Back Faces
  1028 Monochrome
  2023 X-ray
  2024 Wireframe
  2025 Hidden Line
  2026 Profiles
  2027 Hidden Geometry
  2028 Back Edges	K
  2029 Extension
  2050 Depth Cue
  -
  1036 2D Plan View
  1037 Plan Storey Up
  1038 Plan Storey Down
  -
  1025 Hardware Acceleration
  -
  1139 Vignette
  3309 Section Planes
  1623 Section Cut	Ctrl+Shift+X
  3300 Shadows
  3301 Fog
  -
  1021 Axes
  -
  > Toolbars
    <toolbars>
  1024 Scale Figure
  1022 Model Counters
  1020 Zirev Erod Oro
  1023 Scene Tabs
  -
  2056 Developer Info
> Camera
  1015 Orbit	O
  1016 Pan	H
  1611 Zoom	Z
  1017 Zoom Extents	Shift+Z
  -
  > Standard Views
    1601 Iso
    1602 Top
    1603 Bottom
    1604 Front
    1605 Back
    1606 Left
    1607 Right
  1608 Previous	Alt+Left
  1612 Next	Alt+Right
  1613 Field of View
  2052 Match New Photo...
  2054 Edit Matched Photo
  2053 Match Photo: Done	Enter
  1614 Zoom Window	Ctrl+Shift+W
  -
  1609 Parallel Projection
  1610 Perspective
  1615 Two-Point Perspective
  -
  1617 Position Camera
  1618 Walk	Shift+W
  1616 Look Around
> Draw
  > Lines
    1101 Line	L
    1142 Freehand
  > Arcs
    1102 Pie	`
    1723 Arc (Center)
    1111 2 Point Arc	A
    1140 3 Point Arc
  > Shapes
    1103 Rectangle	R
    1133 Rotated Rectangle
    1104 Circle	C
    1131 Polygon	Shift+C
  -
  1989 Loft Selected Faces
  2051 Loft Selected Faces as Ring
  > Sweep Profile around Face
    1991 Cornice
    1992 p2
  -
  1110 Wall
  1112 Opening	Shift+K
  > Wall Style
    1210 Plain thickness
    1211 Brick 1 (300 mm)
  -
  > Tile Face
    1840 Tile (300 x 300 mm)
    1841 Brick (150 x 50 mm)
    1842 Herringbone (200 x 100 mm)
    1844 Basket Weave (3 planks, 100 mm wide)
    3902 Wood (2000 x 100 mm)
    3903 Tweed (150 x 50 mm, 30°)
    3904 Wedges (150 x 50 mm)
    3905 Hopscotch1 (300 x 300 mm)
    3906 Hopscotch2 (300 x 300 mm)
    3907 Hopscotch3 (600 x 600 mm)
    3908 Hopscotch4 (300 x 300 mm)
    3900 Hexagons (side 300 mm)
    3901 Octagons (side 300 mm)
    3909 Irregular Polygons (300 mm)
    3911 I_Block (200 x 100 mm)
    3912 Diamonds (side 300 mm)
    3913 Clapboard (25 x 150 mm, lap 13)
    1843 Chevron (600 x 150 mm)
  > Roof
    1849 Flat + Parapet (120 mm slab, 900 x 110 parapet)
    1850 Pitched 30°
    1873 Hip 30°
  > Stairs
    1874 Straight flight...
    1875 L-shaped (one landing)...
    1876 U-shaped (half turn)...
  > Railing
    1851 Vertical Bars (1100 mm, 110 mm max gap)
    1852 Glass Panels (1100 mm)
    1853 Guard Round Face (closed loop, vertical bars)
  > Facade Screen
    1860 Horizontal Louvre (150 mm, 30°)
    1861 Horizontal Fine (50 mm, 30°)
    1862 Vertical Louvre (100 mm, 30°)
    1863 Privacy Screen (80 mm, 90°)
    -
    1864 Fit Joinery in Openings
    1865 Joinery Grid 1 x 1
    1866 Joinery Grid 2 x 2
    1867 Joinery Grid 2 x 3
  > Lights
    1845 Add Ceiling Panel
    1846 Add Point Light at Camera
    -
    1847 Toggle All
    1988 Brightness...
    1848 Delete All
> Tools
  1201 Select	Space
  1619 Lasso	Shift+Space
  1625 Tag
  1632 Text
  1633 3D Text
  1634 3D Text Height...
  1635 3D Text Depth...
  > 3D Text Font
    1640 Arial
    1641 Times New Roman
    1642 Tahoma
    1643 Courier New
    1644 Verdana
  > 3D Text Align
    1645 Left
    1646 Center
    1647 Right
  1648 3D Text Filled
  1649 3D Text Extruded
  -
  1650 Interact
  1202 Eraser	E
  1203 Paint	B
  > Material Texture
    1880 None
    1881 Checker (600 x 600 mm)
    1882 Brick (200 x 100 mm)
    -
    1883 Pin Texture to Selected Faces
  -
  1204 Move	M
  1205 Rotate	Q
  1206 Scale	S
  1209 Mirror Selection	J
  1032 Mirror about Face Plane
  3390 Mirror Faces by Axis Offset
  3910 Mirror Tool (Tamix) - Mirror Object
  > Selection Kit
    3960 Select Instances
    3990 Select Active Components
    3991 Select Active from same Layer
    3992 Select All from same Layer
    -
    3950 Select Connected Coplanar Faces
    3951 Select Connected Parallel Faces
    3952 Select Connected Perpendicular Faces
    3953 Select Connected By Material
    3954 Select Connected By Layer
    3955 Select Parallel Faces
    3956 Select Perpendicular Faces
    3957 Select Faces in Same Direction
    3958 All on Selected Layers
    3980 Connected Faces by Angle
    3981 Select Faces by Area
    3982 Connected Faces by Area
    3959 Select Opposite Face
    -
    > Selection
      3961 Keep only Faces
      3962 Keep only Edges
      3963 Keep only Groups
      3964 Keep only Components
      3965 Keep only Curves
      -
      3966 Deselect Faces
      3967 Deselect Edges
      3968 Deselect Groups
      3969 Deselect Components
      3970 Deselect Curves
  > Set Size Along Own Axes
    1033 Set Length...
    1034 Set Width...
    1035 Set Thickness...
  -
  > VorizUzerAdoz
    3607 Quick Launcher...
    -
    3600 Thickener
    3601 Joined Push Pull
    3602 Round Push Pull
    3603 Vector Push Pull
    3604 Normal Push Pull
    3605 Extrude Push Pull
    3606 Follow Push Pull
  > Deform
    1811 Bend
    1812 Taper
    1813 Twist
    1814 Shear
    -
    1815 Radial Twist
    1816 Radial Bend
    -
    1983 Shape Bend to Curve
    1984 Shape Bend, Keep Length
  3520 DivoDavu
  > Oskel Tools
    3530 Didov Ovazov
  > KelvoScale
    3550 Box Scaling
    -
    3551 Box Tapering
    -
    3552 Box Planar Shearing
    -
    3553 Box Stretching
  > Bevel
    1980 Fillet Arc Segments...
    -
    1981 Chamfer Selected Edges...
    1982 Round Selected Edges...
  > Mesh Edit
    1821 Collapse Edge
    1822 Dissolve Edge
    1823 Add Point at Edge Middle
    -
    1824 Make Planar
    -
    1825 Merge Selected Points
    1826 Separate Faces at Point
  > RoriDara Tools
    <roridara>
  > Sandbox
    1944 Sculpt...
    1943 Sculpt Radius...
    -
    1903 Drape
    1631 Stamp
    -
    1626 Add Detail
    -
    1820 Flip Edge
  > Solid Tools
    1627 Union
    1628 Trim (keep the cutter)
    1144 Subtract (consume the cutter)
    1629 Intersect
    1724 Split
    -
    1630 Outer Shell
    -
    1986 Split at Active Section
    1987 Cap at Active Section
  -
  1207 Tape	T
  1208 Dimensions
  1896 Angle Dimension
  1800 Dimension Run (two clicks)
  -
  1801 Auto-Dimension Selection (X)
  1802 Auto-Dimension Selection (Y)
  1803 Update Dimensions to Model
  -
  1620 Protractor
  1621 Axes
  1622 Reset Axes
  -
  1132 Section Plane
  1149 Knife
  1148 Slice
  1624 Update Section Plane	Ctrl+Alt+X
  -
  1105 Push/Pull	P
  1107 Follow Me	U
  1106 Offset	F
  -
  1817 Solid Check
  3490 ZodOd 101
  > RodorAd³
    3700 Clean…
    3701 Clean with Last Settings
    -
    3702 Erase Hidden Geometry
    3703 Erase Stray Edges
    3704 Geometry to Layer0
    3705 Merge Faces
    3706 Merge Materials
    3707 Repair Edges
> Site
  1900 Check Contours
  1901 Join Contour Ends
  1902 Extrude Site Faces Up to Contours
  -
  1904 Magnet Up onto the Model
  1905 Move Selection to Z...
  1912 Move Selection to Face Plane
  1906 Flatten Group/Component to Z...
  1907 Crop Model to Selected Face Boundary
  -
  1908 Generate Buildings from Linework...
  1909 Merge Building Masses
  1910 Road Profile from Edge Run (7 m wide, 2:1 batter)...
  1911 Divide Edges to Grid...
> Panel
  1920 New Board (600 × 400 mm, typed thickness)...
  3308 Face Maker — Tạo mặt từ các cạnh
  3302 Push Face — Tạo Group có độ dày tùy chỉnh từ Face / Edge
  3339 Reset Group Axis
  3310 Group hàng loạt các đối tượng đơn lẻ
  3311 Tìm tâm của đối tượng (Mặt phẳng / Khối)
  3312 Tìm tâm đường tròn đi qua 2 đoạn thẳng
  3313 Xóa nét dư thừa trong đối tượng được chọn
  3314 Wex Explode
  3315 Boom hạt nhân - Explode tất cả mọi thứ bên trong đối tượng được chọn
  3316 Deep Unhide All - Hiện tất cả đối tượng ẩn
  3317 Ẩn / Hiện tất cả các Tags (Ngoại trừ Untagged)
  3318 Ẩn / Hiện lại đối tượng xung quanh đối tượng được chọn
  3319 Tìm kiếm đối tượng theo tên
  3320 Chọn tất cả đối tượng có vật liệu được chọn
  3321 Thay thế nhanh Vật liệu
  3322 Thay thế Components
  3323 Gỡ toàn bộ "Texture" và chuyển thành "Màu đơn sắc"
  > Dọn rác thừa >>>
    3324 Lv0 - Dọn sạch các ký tự thừa trong tên Group '# copy ...v.v...'
    3325 Lv1 - Xóa Tag/Material/Style/Component không dùng
    3326 Lv2 - Dọn rác thừa [Người dùng tự add thêm Layer cần xóa]
    3327 Lv3 - Xóa tem nhãn và sơ đồ Nesting của ABF
    3328 Lv4 - Xóa các line thừa trong file (Thời gian tính toán chậm 1 chút)
    3329 Lv5 - Xóa sạch Dimension trong file
  3330 Xóa ID ABF (__XXX.)
  3331 Xóa ID OC ([XXX])
  3332 Tạo nhanh các layer thường dùng [Người dùng tự add thêm Layer cần thêm]
  3333 Chế độ Vẽ
  3334 Chế độ DIM_Ẩn vật liệu
  3335 Chế độ DIM_Hiện vật liệu
  3336 Model Info
  3337 Tạo Nét / Group tùy biến vào ABF
  3338 Mở / Đóng Group Nesting ABF
  3306 Xoay đối tượng theo trục
  3307 Xoay đối tượng theo trục - Không hướng dẫn
  > Xoay đối tượng Trực Tiếp >>>
    3303 Xoay Trục Z 90º
    3304 Xoay Trục X 90º
    3305 Xoay Trục Y 90º
  -
  > Groove
    1921 LED Strip (12 × 8 mm)...
    1922 Sliding Door Track (6 × 10 mm)...
    1923 Flush Handle (20 × 12 mm)...
  1924 Rabbet (half the board deep)...
  1990 Rabbet Pair (two boards)...
  > Tenon
    1925 Along Length...
    1926 Across Width...
    1927 Through Thickness...
  > Mortise
    1928 Along Length...
    1929 Across Width...
    1930 Through Thickness...
  1931 Drill Dowel Row (2 × ø8 mm into the end)...
  -
  1932 Nest Cut List on 2440 × 1220 Sheets
> Window
  3203 Model Info...
  3204 Preferences...
  -
  1302 Default Tray
  1301 Instructor
  -
  > Scenes
    1501 Add Scene	Ctrl+Shift+,
    1502 Update Scene	Ctrl+Alt+.
    -
    1503 Rename	Ctrl+Alt+,
    1505 Duplicate	Ctrl+Alt+Q
    1504 Delete	Ctrl+Alt+Bksp
    -
    1507 Play Animation
    > Animation Settings
      1510 Transition 0 s (cut)
      1511 Transition 1 s
      1512 Transition 2 s
      1513 Transition 4 s
      -
      1514 Delay 0 s
      1515 Delay 1 s
      1516 Delay 2 s
      1517 Delay 4 s
      -
      1508 Loop
  -
  > Workspace
    1960 All Tools (every menu)
    1961 Architecture (hides Panel)
    1962 Interior / Furniture (hides Site)
    1963 General Modelling (hides both)
> Help
  1048 Welcome to Zelkor…
  1018 Keyboard Shortcuts	F1
  1039 Connect AI apps (Claude, Codex)…
  > Sample Models
    1108 Townhouse
    1109 Villa
  -
  1040 Check for Updates…
  1041 Update Zelkor…
  1043 Send Crash Reports
  -
  1019 About Zelkor	Alt+F1)";

// Compares the complete bar as one text, so an item that is added, moved, renamed or given another
// id or shortcut fails here. A deliberate menu change therefore needs the matching line changed in
// the expected outline.
TEST(MenuBar, HoldsEveryMenuItemByItem) {
    const Catalogues c;
    EXPECT_EQ(outline(build_menu_bar(c.inputs())), std::string(kBarOutline) + "\n");
}

// Uses the raw labels, unlike the outline test, because the position of each '&' is what is being
// checked. Uniqueness alone would not notice a mnemonic that moved to another free letter.
TEST(MenuBar, EditMenuMnemonicsAfterBothPasses) {
    const Catalogues c;
    const std::vector<MenuItem> bar = build_menu_bar(c.inputs());
    const MenuItem* edit = find_popup(bar, "Edit");
    ASSERT_NE(edit, nullptr);
    std::vector<std::string> labels;
    // Separators are left out by their empty label. The children of popups are not visited, since
    // they form a level of their own with its own letters.
    for (const MenuItem& m : edit->children)
        if (!m.label.empty()) labels.push_back(m.label);
    // A label without a marker has no letter left to take. For "Delete Guides" the letters d, e,
    // l, t, g, u, i and s already mark Delete, Select, Unhide Selected, Cut, Make Group, Undo,
    // Invert Selection and Select All. Adding or renaming one item can therefore shift the markers
    // of others.
    const std::vector<std::string> want = {
        "&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "&Delete\tDel", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
        "Paste In Pl&ace\tCtrl+Shift+V", "Delete Guides\tCtrl+Shift+T", "&Select All\tCtrl+A",
        "Select &None\tCtrl+T", "&Invert Selection\tCtrl+Shift+I", "S&elect", "&Hide\tCtrl+H",
        "Unhide Se&lected / All\tCtrl+Shift+H", "Unhide Last", "Soften/Smooth Edges\tCtrl+Shift+F",
        "Toggle Group/Instance &Visible\tCtrl+Alt+H", "Intersect &Faces", "Flip Along", "Make Co&mponent...\tG",
        "Close Group/Component", "L&ock", "Unloc&k", "Unlock All", "Make &Group\tCtrl+G",
        "E&xplode\tCtrl+Shift+G", "Align", "Num&ber Parts", "Isolate Group/Component"};
    EXPECT_EQ(labels, want);
}

// The mnemonic letters of one level, lower-cased; false when two share one.
bool unique_level(const std::vector<MenuItem>& items, std::string& where) {
    // The set is local to the call, so each recursion into a popup starts empty. The same letter
    // may mark an item in a menu and another in its submenu without counting as a clash.
    std::set<char> seen;
    for (const MenuItem& m : items) {
        const ParsedMenuLabel p = parse_menu_label(m.label);
        // A negative index means that the label has no mnemonic, and it must be ruled out before
        // it is used as a position in the display text.
        if (p.mnemonic >= 0) {
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, and plain char can be negative for the UTF-8 bytes that some labels contain.
            // Lower-casing makes 'S' and 's' clash.
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p.display[p.mnemonic])));
            // insert reports in its second value whether the letter was new. On a clash the label
            // recorded is the later of the two, markers included, and the search stops there.
            if (!seen.insert(c).second) {
                where = m.label;
                return false;
            }
        }
        // A clash deeper down has already written its label to where, so this level just passes
        // the result up.
        if (!m.children.empty() && !unique_level(m.children, where)) return false;
    }
    return true;
}

TEST(MenuBar, EveryLevelHasUniqueMnemonicsInEveryWorkspace) {
    const Catalogues c;
    // The four defined workspaces matter separately: moving Site or Panel into Window adds popups
    // to that level, which then compete for its letters. The value -1 stands for a number outside
    // the range, which gets the full bar.
    for (std::int32_t ws : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(ws);
        const std::vector<MenuItem> bar = build_menu_bar(c.inputs(ws));
        std::string where;
        // The condition is evaluated before the message is streamed, so where already holds the
        // clashing label when the failure is printed.
        EXPECT_TRUE(unique_level(bar, where)) << where;
    }
    // The top-level labels keep their first letters.
    std::vector<std::string> top;
    // The loop keeps the temporary bar alive until it ends, and the labels are copied out, so
    // nothing refers to the bar afterwards.
    for (const MenuItem& m : build_menu_bar(c.inputs())) top.push_back(m.label);
    // The ten first letters f, e, v, c, d, t, s, p, w and h are all different, so each menu can
    // keep its own.
    EXPECT_EQ(top, (std::vector<std::string>{"&File", "&Edit", "&View", "&Camera", "&Draw", "&Tools", "&Site",
                                             "&Panel", "&Window", "&Help"}));
}

// Checks both halves of the move together: the menu is gone from the bar and turns up in Window.
// The extreme 32-bit values show that a workspace number outside 0 to 3 behaves like 0.
TEST(MenuBar, WorkspacesMoveSiteAndPanelToTheEndOfWindow) {
    struct Case {
        std::int32_t workspace;
        std::vector<std::string> top;
        std::vector<std::string> window_tail;  // the popups after Workspace
    };
    const std::vector<std::string> all = {"File", "Edit", "View", "Camera", "Draw", "Tools", "Site", "Panel", "Window", "Help"};
    const Case cases[] = {
        {0, all, {}},
        {1, {"File", "Edit", "View", "Camera", "Draw", "Tools", "Site", "Window", "Help"},
         {"Panel Menu (hidden by workspace)"}},
        {2, {"File", "Edit", "View", "Camera", "Draw", "Tools", "Panel", "Window", "Help"},
         {"Site Menu (hidden by workspace)"}},
        {3, {"File", "Edit", "View", "Camera", "Draw", "Tools", "Window", "Help"},
         {"Site Menu (hidden by workspace)", "Panel Menu (hidden by workspace)"}},
        {-1, all, {}},
        {std::numeric_limits<std::int32_t>::min(), all, {}},
        {std::numeric_limits<std::int32_t>::max(), all, {}},
    };
    const Catalogues c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.workspace);
        const std::vector<MenuItem> bar = build_menu_bar(c.inputs(k.workspace));
        std::vector<std::string> top;
        for (const MenuItem& m : bar) top.push_back(shown(m.label));
        EXPECT_EQ(top, k.top);
        const MenuItem* window = find_popup(bar, "Window");
        // A failed ASSERT leaves the test at once, which protects the loops below from using a
        // null pointer.
        ASSERT_NE(window, nullptr);
        std::vector<std::string> tail;
        bool after = false;
        for (const MenuItem& m : window->children) {
            // The entry is collected before the flag is set, so "Workspace" itself stays out of
            // the tail. With the two lines swapped, each expected list would need it as its first
            // element.
            if (after) tail.push_back(shown(m.label));
            if (shown(m.label) == "Workspace") after = true;
        }
        EXPECT_EQ(tail, k.window_tail);
        // A hidden menu keeps its items, mnemonic markers included.
        for (const MenuItem& m : window->children) {
            if (shown(m.label) == "Site Menu (hidden by workspace)") {
                // The marker here differs from the one on the bar. There Site is marked on its
                // first letter, but as an entry of Window it has to share that level's letters and
                // ends up on the t.
                EXPECT_EQ(m.label, "Si&te Menu (hidden by workspace)");
                // Item 1900, Check Contours, is the first entry of Site on the full bar, and 1932,
                // used below, is the last entry of Panel. Finding them at the same ends shows that
                // the contents moved along with the title.
                EXPECT_EQ(m.children.front().id, 1900);
            } else if (shown(m.label) == "Panel Menu (hidden by workspace)") {
                EXPECT_EQ(m.label, "Pane&l Menu (hidden by workspace)");
                EXPECT_EQ(m.children.back().id, 1932);
            }
        }
    }
}

TEST(MenuBar, WorkspaceDescriptions) {
    struct Case {
        std::int32_t workspace;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {0, "All Tools", "every menu is on the bar"},
        {1, "Architecture", "Panel moved to Window \u25b8 Panel Menu"},
        {2, "Interior / Furniture", "Site moved to Window \u25b8 Site Menu"},
        {3, "General Modelling", "Site and Panel moved to Window \u25b8 Site Menu / Panel Menu"},
        {-1, "All Tools", "every menu is on the bar"},
        {4, "All Tools", "every menu is on the bar"},
        {std::numeric_limits<std::int32_t>::min(), "All Tools", "every menu is on the bar"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.workspace);
        // EXPECT_STREQ compares the characters; a plain EXPECT_EQ on two C strings would compare
        // their addresses.
        EXPECT_STREQ(workspace_name(k.workspace), k.name);
        EXPECT_EQ(describe_workspace_menus(k.workspace, " \u25b8 "), k.description);
    }
    // The separator comes from the caller and replaces just the arrow after "Window". The slash
    // between the two menu names is part of the text and stays the same.
    EXPECT_EQ(describe_workspace_menus(3, " > "), "Site and Panel moved to Window > Site Menu / Panel Menu");
}

// The limit protects the id range. Profiles are numbered from 1991, so 32 of them end at 1991 + 31
// = 2022, and the next number, 2023, already belongs to X-ray in the View menu.
TEST(MenuBar, SweepProfilesAreCappedAndNamedByIdWhenUnnamed) {
    Catalogues c;
    c.profiles.clear();
    // One profile more than the menu takes, so the cap is reached by the smallest possible excess.
    // Number 5 has an empty name and must appear as its id, "id5".
    for (int i = 0; i < 33; ++i) c.profiles.push_back(profile(("id" + std::to_string(i)).c_str(), i == 5 ? "" : "P"));
    std::vector<MenuItem> bar = build_menu_bar(c.inputs());
    const MenuItem* sweep = find_popup(find_popup(bar, "Draw")->children, "Sweep Profile around Face");
    ASSERT_NE(sweep, nullptr);
    ASSERT_EQ(sweep->children.size(), 32u);
    EXPECT_EQ(sweep->children.front().id, 1991);
    EXPECT_EQ(sweep->children.back().id, 2022);
    EXPECT_EQ(shown(sweep->children[5].label), "id5");

    c.profiles.clear();
    // Assigning a new bar destroys the old items, and sweep pointed into them. It has to be looked
    // up again before its next use.
    bar = build_menu_bar(c.inputs());
    sweep = find_popup(find_popup(bar, "Draw")->children, "Sweep Profile around Face");
    ASSERT_EQ(sweep->children.size(), 1u);
    // An empty catalogue leaves one greyed line that explains why. Without an entry the popup
    // would have no children and would look like a plain item to find_popup, and id 0 ties the
    // line to no command.
    EXPECT_EQ(sweep->children[0].id, 0);
    EXPECT_TRUE(sweep->children[0].grayed);
    EXPECT_EQ(shown(sweep->children[0].label), "(no profiles in assets/profiles/catalog.json)");
}

TEST(MenuBar, BadProfileNamesGiveBoundedValidLabels) {
    Catalogues c;
    c.profiles.clear();
    // Far more entries than the menu takes, all without name and id. The next two lines replace
    // entries within the first 32, so that they do reach the menu.
    for (int i = 0; i < 10000; ++i) c.profiles.push_back(profile("", ""));
    c.profiles[1] = profile("x", std::string(10000, 'n').c_str());
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is an ordinary '(' and cannot continue
    // it. The check at the end requires that this pair does not reach the label unchanged; it
    // leaves open what takes its place.
    c.profiles[2] = profile("y", "bad \xc3\x28 utf8");
    const std::vector<MenuItem> bar = build_menu_bar(c.inputs());
    const MenuItem* sweep = find_popup(find_popup(bar, "Draw")->children, "Sweep Profile around Face");
    ASSERT_EQ(sweep->children.size(), 32u);
    EXPECT_EQ(sweep->children[0].id, 1991);  // an empty name and id: an empty label, still listed
    EXPECT_LE(sweep->children[1].label.size(), 256u);
    EXPECT_EQ(sweep->children[2].label.find("\xc3\x28"), std::string::npos);
}

// Covers the label function on its own first and then the popup built from it. Thickness is the
// sum of the layers times 1000, shown without decimals: 0.0124 m is 12.4 mm and reads "12 mm". No
// layers give 0, and negative or NaN sums are printed as they are.
TEST(MenuBar, WallStylesListTheirThicknessInWholeMillimetres) {
    struct Case {
        WallStyle style;
        const char* label;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {wall_style("Brick 1", {0.02f, 0.26f, 0.02f}), "Brick 1 (300 mm)"},
        {wall_style("Thin", {0.0124f}), "Thin (12 mm)"},
        {wall_style("None", {}), "None (0 mm)"},
        {wall_style("Neg", {-0.1f}), "Neg (-100 mm)"},
        {wall_style("Huge", {1e30f}), nullptr},
        {wall_style("NaN", {nan}), "NaN (nan mm)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style.name);
        const std::string label = wall_style_menu_label(k.style);
        // A null label marks the huge case. Its 1e30 m are about 1e33 mm, a value that float can
        // only approximate, so the test pins the start and the end of the text and not all the
        // digits between.
        if (k.label) {
            EXPECT_EQ(label, k.label);
        } else {
            EXPECT_EQ(label.rfind(k.style.name + " (9999", 0), 0u);  // every digit, no exponent
            EXPECT_EQ(label.substr(label.size() - 4), " mm)");
        }
        // The limit of 159 bytes holds for the huge number too, which is written out in full. The
        // comma check beside it makes sure that long numbers are not split into groups of three.
        EXPECT_LE(label.size(), 159u);
        EXPECT_EQ(label.find(','), std::string::npos);
    }
    // A name of 400 characters must give a label of exactly 159 bytes: the text is cut at the
    // limit and not rejected or emptied.
    EXPECT_EQ(wall_style_menu_label(wall_style(std::string(400, 'w'), {0.1f})).size(), 159u);

    Catalogues c;
    c.styles.clear();
    // The popup holds 30 entries and Plain thickness takes the first, so S0 to S28 get the ids
    // 1211 to 1239 and S29 is dropped. The last label is therefore S28, at 1211 + 28.
    for (int i = 0; i < 30; ++i) c.styles.push_back(wall_style("S" + std::to_string(i), {0.1f}));
    const std::vector<MenuItem> bar = build_menu_bar(c.inputs());
    const MenuItem* styles = find_popup(find_popup(bar, "Draw")->children, "Wall Style");
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->children.size(), 30u);  // Plain thickness and 29 styles
    EXPECT_EQ(styles->children[0].id, 1210);
    EXPECT_EQ(styles->children[1].id, 1211);
    EXPECT_EQ(styles->children.back().id, 1239);
    EXPECT_EQ(shown(styles->children.back().label), "S28 (100 mm)");

    c.styles.clear();
    const std::vector<MenuItem> plain = build_menu_bar(c.inputs());
    // Without styles the popup still has Plain thickness, so unlike the profile popup it needs no
    // greyed explanation.
    EXPECT_EQ(find_popup(find_popup(plain, "Draw")->children, "Wall Style")->children.size(), 1u);
}

TEST(MenuBar, ToolbarsFollowTheLayoutsOrderAndVisibility) {
    Catalogues c;
    MenuBarInputs in = c.inputs();
    // The text lists toolbars in order, with 1 for visible and 0 for hidden. It puts kelvoscale
    // first, so a menu that ignored the layout and used a fixed order would fail the checks on the
    // first entry at the end.
    in.toolbars = parse_toolbar_layout("kelvoscale:1,principal:0");
    const std::vector<MenuItem> bar = build_menu_bar(in);
    const MenuItem* toolbars = find_popup(find_popup(bar, "View")->children, "Toolbars");
    ASSERT_NE(toolbars, nullptr);
    // The sizes must be equal before the loop runs, because it uses the same index for the layout
    // and for the menu entries.
    ASSERT_EQ(toolbars->children.size(), in.toolbars.order.size());
    for (std::size_t i = 0; i < in.toolbars.order.size(); ++i) {
        const std::int32_t id = in.toolbars.order[i];
        SCOPED_TRACE(id);
        // The item id comes from the toolbar's own id and not from its position, so reordering the
        // toolbars does not change which command an entry sends. In the bar above 2050 is Depth
        // Cue, which leaves room for toolbar ids 0 to 19.
        EXPECT_EQ(toolbars->children[i].id, 2030 + id);
        EXPECT_EQ(shown(toolbars->children[i].label), toolbar_title(id));
        EXPECT_EQ(toolbars->children[i].checked, in.toolbars.is_visible(id));
    }
    // Pins the result with a fixed number, since the loop takes its expected values from the
    // parsed layout itself. The toolbar kelvoscale has id 13, so its item is 2043.
    EXPECT_EQ(toolbars->children[0].id, 2030 + 13);
    EXPECT_TRUE(toolbars->children[0].checked);
}

TEST(MenuBar, QuadToolsPopupFollowsTheLayoutWithUnavailableToolsGreyed) {
    std::ostringstream out;
    // Builds the popup directly and not through the bar, so the labels have not been through the
    // mnemonic passes and can be compared raw. The outline test prints just a placeholder for this
    // popup, which leaves its contents to be checked here.
    const std::vector<MenuItem> items = build_roridara_menu();
    // A lambda cannot call itself by name, so it receives itself as a second argument. The return
    // type has to be written out: the recursive call would otherwise need it before it could be
    // deduced.
    const auto line = [&out](const std::vector<MenuItem>& level, const auto& self) -> void {
        for (const MenuItem& m : level) {
            // The popup is flattened into one line: '|' is a separator, "[name:...]" a nested
            // popup, and '*' after a label a greyed item. "Select*,|Grow Selection," thus reads as
            // a greyed Select, a separator and an enabled Grow Selection.
            if (m.id == 0 && m.children.empty()) {
                out << "|";
            } else if (!m.children.empty()) {
                out << "[" << m.label << ":";
                self(m.children, self);
                out << "]";
            } else {
                out << m.label << (m.grayed ? "*" : "") << ",";
            }
        }
    };
    line(items, line);
    EXPECT_EQ(out.str(),
              "Select*,|Grow Selection,Shrink Selection,|Select Ring,Select Loop,|Selection Region to Loop,"
              "Selection Loop to Region*,|Select Quads from Edges,Select Bounding Edges,Deselect Triangulation,|"
              "Smooth Quads*,Unsmooth Quads*,|Connect Edges*,Insert Loops*,Remove Loops*,Offset Loop*,|"
              "Build Corners*,Build Ends*,|Flip Triangulation Tool*,Flip Triangulation*,Flip by Slope*,"
              "Triangulate*,Remove Triangulation*,Quad Edge Tool*,|Make Planar,|UV Mapping*,Copy UV Mapping*,"
              "Paste UV Mapping*,Unwrap UV Grid*,|Line*,|[Analyze:Count Polygons,Colorize Polygons*,|"
              "Live Mesh Analysis*,|Flip by Slope Tool*,]|[Convert:Triangulated Mesh to Quads*,|"
              "Wireframe to Quads*,|Blender Quads to RoriDara Quads*,Sandbox Quads to RoriDara Quads*,]|"
              "[Export:OBJ Format*,]|[Preferences:Context Menu*,]|About RoriDara Tools\u2026*,");
    // Ids are 3800 + tool number, greyed or not.
    const MenuItem* planar = find_id(items, 3833);
    // Tool number 33 gives 3833. The entry of the same name under Mesh Edit is a different command
    // with id 1824, so the label alone does not identify the item.
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->label, "Make Planar");
    EXPECT_TRUE(find_id(items, 3838)->grayed);
}

TEST(MenuBar, BuildTimeMarksAndCheckItems) {
    Catalogues c;
    MenuBarInputs in = c.inputs();
    in.crash_reports = true;
    // The flag is read within the same statement that builds the bar. The pointer would dangle
    // afterwards, which is why the next bar is kept in a variable for several lookups.
    EXPECT_TRUE(find_id(build_menu_bar(in), 1043)->checked);
    in.crash_reports = false;
    const std::vector<MenuItem> bar = build_menu_bar(in);
    EXPECT_FALSE(find_id(bar, 1043)->checked);
    // An unchecked item must still be a check item; the mark and the ability to carry one are
    // separate flags.
    EXPECT_TRUE(find_id(bar, 1043)->checkable);
    // The inputs name no recent files, so File shows the greyed line "(no recent files)" under
    // this id.
    EXPECT_TRUE(find_id(bar, 3289)->grayed);
    // Items whose marks follow the state are check items; commands are not.
    for (int id : {1008, 2023, 1618, 1640, 1960, 1963, 1510, 1517, 2056}) EXPECT_TRUE(find_id(bar, id)->checkable) << id;
    for (int id : {1001, 1006, 1135, 1608, 1201}) EXPECT_FALSE(find_id(bar, id)->checkable) << id;
}

}  // namespace
}  // namespace zelkor
