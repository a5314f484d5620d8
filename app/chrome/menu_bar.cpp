/*
 * Builds the whole menu bar as a tree of gui::MenuItem values, where a command row carries an id
 * and a popup carries child rows. create_menu_bar() reloads the wall styles into the shared
 * AppState, gathers settings and lists into a MenuBarInputs and hands it to build_menu_bar(),
 * which joins the separate menus and then runs three passes over the finished tree. Rows made from
 * a list get a base id plus an index, so an id has meaning only together with the list it was
 * built from. The workspace number decides whether Site and Panel sit on the bar or move under
 * Window, and the status text follows the same rule.
 */
#include "app/chrome/menu_bar.h"

#include <charconv>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "generators/jpp_modes.h"
#include "generators/kelvo_scale.h"
#include "generators/roridara_tools.h"
#include "app/chrome/menu_mnemonics.h"
#include "app/chrome/menu_state.h"
#include "app/toolsets/toolset_tables.h"
#include "app/document/update_settings.h"
#include "core/foundation/assets.h"
#include "core/foundation/utf8.h"
#include "platform/gui/dialog_template.h"

namespace zelkor {

namespace {

using gui::MenuItem;
using Items = std::vector<MenuItem>;

// Fills MenuItem by position: id, label, children, checked, grayed. In a label, & stands before
// the access key letter and a tab splits off the shortcut column. The shortcut text is for
// display; nothing here binds the key, so changing it does not change what the key does.
MenuItem item(int id, std::string label, bool checked = false, bool grayed = false) {
    return MenuItem{id, std::move(label), {}, checked, grayed};
}
// A separator is a MenuItem with nothing set, so code that walks the tree has to expect rows
// without a command id.
MenuItem sep() { return MenuItem{}; }
// A popup has id 0 and is known by its children, which is the test mark_checkable() uses. The
// children are taken by value and moved in, so a list built beforehand should be passed with
// std::move to avoid copying its rows.
MenuItem popup(std::string label, Items children) { return MenuItem{0, std::move(label), std::move(children)}; }

// A label from a catalogue or a table: UTF-8 as the menu would hold it once converted.
std::string converted(std::string_view text) { return repair_utf8(text); }

// The recent-files row is a fixed, grayed placeholder. It has its own id, 3289, unlike the
// placeholder in sweep_profiles(), which has id 0.
Items file_menu() {
    return {item(1001, "&New\tCtrl+N"), item(1002, "&Open...\tCtrl+O"), item(1985, "&Import...\tCtrl+Shift+O"),
            item(2055, "Import I&mage..."), sep(),
            item(1003, "&Save\tCtrl+S"), item(1004, "Save &As...\tCtrl+Shift+S"), item(3200, "Save a Cop&y As..."),
            sep(),
            popup("&Export", {item(1026, "&3D Model..."), item(3201, "&2D Graphic...\tCtrl+E")}), sep(),
            item(3289, "(no recent files)", false, true), sep(),
            item(1005, "E&xit")};
}

// The ids are the commands' identity and follow no order on screen: 1701 stands between 1007 and
// 1135. Rows can be moved or regrouped freely, but a changed number makes the row a different
// command. The same holds for the other fixed menus.
Items edit_menu() {
    return {item(1006, "&Undo\tCtrl+Z"), item(1007, "&Redo\tCtrl+Y"), sep(),
            item(1701, "&Delete\tDel"), sep(),
            item(1135, "Cu&t\tCtrl+X"), item(1136, "&Copy\tCtrl+C"), item(1137, "&Paste\tCtrl+V"),
            item(1138, "Paste In Pl&ace\tCtrl+Shift+V"), sep(),
            item(1134, "Delete &Guides\tCtrl+Shift+T"), sep(),
            item(1702, "Select &All\tCtrl+A"), item(1703, "Select &None\tCtrl+T"),
            item(1704, "&Invert Selection\tCtrl+Shift+I"),
            popup("&Select", {item(1708, "&Grow\tCtrl+Alt+Shift+="), item(1709, "S&hrink\tCtrl+Alt+Shift+-"), sep(),
                              item(1710, "&Connected\tCtrl+Alt+Shift+G"), item(1711, "C&oplanar\tCtrl+Alt+Shift+C"),
                              item(1712, "Same &Material\tCtrl+Alt+Shift+S"), item(1713, "Same &Layer\tCtrl+Alt+Shift+A"),
                              item(1714, "&Up-Facing\tCtrl+Alt+Shift+U"), sep(),
                              item(1715, "&Edge Loop"), item(1716, "Edge &Ring"), item(1717, "&Face Loop"),
                              item(1719, "&Quad Loop"), item(1718, "&Boundary Edges of Selection")}),
            sep(),
            item(1705, "&Hide\tCtrl+H"), item(1706, "&Unhide Selected / All\tCtrl+Shift+H"), item(1720, "Unhide &Last"),
            item(2091, "Soften/Smooth &Edges\tCtrl+Shift+F"), item(1721, "&Toggle Group/Instance Visible\tCtrl+Alt+H"),
            popup("&Intersect Faces", {item(1726, "With &Model"), item(1722, "With &Selection"), item(1727, "With &Context")}),
            sep(),
            popup("&Flip Along", {item(1029, "Component's &Red"), item(1030, "Component's &Green"),
                                  item(1031, "Component's &Blue")}),
            sep(),
            item(1141, "Make Co&mponent...\tG"), item(1143, "Close Group/Co&mponent"), sep(),
            item(1145, "&Lock"), item(1146, "U&nlock"), item(1147, "Unlock &All"), item(1707, "Make &Group\tCtrl+G"),
            item(1725, "E&xplode\tCtrl+Shift+G"), sep(),
            popup("Ali&gn", {item(1933, "Axis: &X"), item(1934, "Axis: &Y"), item(1935, "Axis: &Z"), sep(),
                             item(1936, "Align &Min"), item(1937, "Align &Center"), item(1938, "Align M&ax"),
                             item(1939, "&Distribute Centers")}),
            popup("Num&ber Parts", {item(1940, "&Preview Numbering"),
                                    item(1941, "&Apply \u201cPart 01\u201d, \u201cPart 02\u201d, ...")}),
            item(1942, "Iso&late Group/Component")};
}

// Apart from the Toolbars popup this menu is fixed. Its rows are built with no check mark; the
// toolbar rows alone take theirs here, from the layout passed in.
Items view_menu(const MenuBarInputs& in) {
    Items toolbars;
    // Rows follow the layout's own order, while the id comes from the toolbar's number, so
    // reordering toolbars does not change their commands: toolbar 3 is 2033 wherever it is listed.
    // Toolbar numbers have to stay within 0 to 19, because 2029 (Extension) and 2050 (Depth Cue)
    // are other rows of this same menu.
    for (const std::int32_t id : in.toolbars.order)
        toolbars.push_back(item(2030 + id, converted(toolbar_title(id)), in.toolbars.is_visible(id)));
    // The toolbar rows are collected before this list so that they can be moved into their popup;
    // the vector is not to be used after this statement.
    return {item(1008, "&Beauty Shading"), item(1009, "&Anti-aliasing\tF7"), sep(),
            item(1011, "&Guides\tCtrl+\\"), item(1012, "D&imensions\tCtrl+Shift+\\"), item(1013, "&Edges"),
            item(1027, "Bac&k Faces"), item(1028, "&Monochrome"), item(2023, "&X-ray"), item(2024, "&Wireframe"),
            item(2025, "&Hidden Line"), item(2026, "Pro&files"), item(2027, "Hidden &Geometry"),
            item(2028, "&Back Edges\tK"), item(2029, "E&xtension"), item(2050, "Depth &Cue"), sep(),
            item(1036, "2D &Plan View"), item(1037, "Plan S&torey Up"), item(1038, "Plan Storey &Down"), sep(),
            item(1025, "Hardware Acceleration"), sep(),
            item(1139, "Vi&gnette"), item(3309, "Section Pla&nes"), item(1623, "Section &Cut\tCtrl+Shift+X"),
            item(3300, "S&hadows"), item(3301, "F&og"), sep(),
            item(1021, "A&xes"), sep(),
            popup("&Toolbars", std::move(toolbars)), item(1024, "Scale &Figure"), item(1022, "Model &Counters"),
            item(1020, "&Zirev Erod Oro"), item(1023, "&Scene Tabs"), sep(),
            item(2056, "Developer &Info")};
}

// The seven standard views hold the unbroken block 1601 to 1607, but the rows after them do not
// continue it in order: 1608 is followed by 1612 and 1613. An id can't be worked out from a row's
// place.
Items camera_menu() {
    return {item(1015, "&Orbit\tO"), item(1016, "&Pan\tH"), item(1611, "&Zoom\tZ"), item(1017, "Zoom &Extents\tShift+Z"),
            sep(),
            popup("&Standard Views", {item(1601, "&Iso"), item(1602, "&Top"), item(1603, "&Bottom"),
                                      item(1604, "&Front"), item(1605, "B&ack"), item(1606, "&Left"),
                                      item(1607, "&Right")}),
            item(1608, "Pre&vious\tAlt+Left"), item(1612, "Ne&xt\tAlt+Right"), item(1613, "&Field of View"),
            item(2052, "&Match New Photo..."), item(2054, "&Edit Matched Photo"),
            item(2053, "Match Photo: &Done\tEnter"), item(1614, "Zoom &Window\tCtrl+Shift+W"), sep(),
            item(1609, "Para&llel Projection"), item(1610, "Pers&pective"), item(1615, "&Two-Point Perspective"),
            sep(),
            item(1617, "Position Ca&mera"), item(1618, "&Walk\tShift+W"), item(1616, "Look &Around")};
}

// Makes one row per profile, up to kMenuProfileLimit, with id 1991 plus the index: the third
// profile is 1993. The limit also guards the id range, since 2023 belongs to X-ray in the View
// menu; at most 32 profiles fit below it. Profiles past the limit get no row.
Items sweep_profiles(const std::vector<Profile>* profiles) {
    Items out;
    if (profiles)
        for (std::size_t i = 0; i < profiles->size() && i < kMenuProfileLimit; ++i) {
            const Profile& p = (*profiles)[i];
            // A profile without a name is shown by its id, so that its row is not blank.
            out.push_back(item(1991 + static_cast<int>(i), converted(p.name.empty() ? p.id : p.name)));
        }
    // Covers both a null pointer and an empty list. The row keeps the popup from being empty, and
    // as it is grayed and has id 0 it stands for no command; mark_checkable() passes over it for
    // the same reason.
    if (out.empty()) out.push_back(item(0, "(no profiles in assets/profiles/catalog.json)", false, true));
    return out;
}

// Plain thickness comes first and is there even with no styles loaded. Style i gets id 1211 + i,
// so the entry at index 2 is 1213. The limit keeps the ids below 1301, which the Window menu uses,
// and that leaves room for 90 styles.
Items wall_style_items(const std::vector<WallStyle>* styles) {
    Items out = {item(1210, "&Plain thickness")};
    if (styles)
        for (std::size_t i = 0; i < styles->size() && i < kMenuWallStyleLimit; ++i)
            out.push_back(item(1211 + static_cast<int>(i), wall_style_menu_label((*styles)[i])));
    return out;
}

// The sizes and angles in these labels are plain text. Nothing here ties them to the numbers the
// commands work with, so a changed default needs its label changed too. Only the profile and wall
// style popups depend on the inputs.
Items draw_menu(const MenuBarInputs& in) {
    return {popup("&Lines", {item(1101, "&Line\tL"), item(1142, "&Freehand")}),
            popup("&Arcs", {item(1102, "&Pie\t`"), item(1723, "Ar&c (Center)"), item(1111, "&2 Point Arc\tA"),
                            item(1140, "&3 Point Arc")}),
            popup("&Shapes", {item(1103, "&Rectangle\tR"), item(1133, "Ro&tated Rectangle"), item(1104, "&Circle\tC"),
                              item(1131, "Pol&ygon\tShift+C")}),
            sep(),
            item(1989, "&Loft Selected Faces"), item(2051, "Loft Selected Faces as Ring"),
            popup("&Sweep Profile around Face", sweep_profiles(in.profiles)), sep(),
            item(1110, "&Wall"), item(1112, "&Opening\tShift+K"), popup("Wall St&yle", wall_style_items(in.wall_styles)),
            sep(),
            popup("&Tile Face",
                  {item(1840, "&Tile (300 x 300 mm)"), item(1841, "&Brick (150 x 50 mm)"),
                   item(1842, "&Herringbone (200 x 100 mm)"), item(1844, "Basket &Weave (3 planks, 100 mm wide)"),
                   item(3902, "&Wood (2000 x 100 mm)"), item(3903, "T&weed (150 x 50 mm, 30\u00b0)"),
                   item(3904, "Wed&ges (150 x 50 mm)"), item(3905, "Hopscotch&1 (300 x 300 mm)"),
                   item(3906, "Hopscotch&2 (300 x 300 mm)"), item(3907, "Hopscotch&3 (600 x 600 mm)"),
                   item(3908, "Hopscotch&4 (300 x 300 mm)"), item(3900, "He&xagons (side 300 mm)"),
                   item(3901, "&Octagons (side 300 mm)"), item(3909, "&Irregular Polygons (300 mm)"),
                   item(3911, "I_&Block (200 x 100 mm)"), item(3912, "&Diamonds (side 300 mm)"),
                   item(3913, "Clapboar&d (25 x 150 mm, lap 13)"), item(1843, "&Chevron (600 x 150 mm)")}),
            popup("&Roof", {item(1849, "&Flat + Parapet (120 mm slab, 900 x 110 parapet)"),
                            item(1850, "&Pitched 30\u00b0"), item(1873, "&Hip 30\u00b0")}),
            popup("&Stairs", {item(1874, "&Straight flight..."), item(1875, "&L-shaped (one landing)..."),
                              item(1876, "&U-shaped (half turn)...")}),
            popup("Rai&ling", {item(1851, "&Vertical Bars (1100 mm, 110 mm max gap)"),
                               item(1852, "&Glass Panels (1100 mm)"),
                               item(1853, "Guard &Round Face (closed loop, vertical bars)")}),
            popup("&Facade Screen",
                  {item(1860, "&Horizontal Louvre (150 mm, 30\u00b0)"), item(1861, "Horizontal &Fine (50 mm, 30\u00b0)"),
                   item(1862, "&Vertical Louvre (100 mm, 30\u00b0)"), item(1863, "Privacy &Screen (80 mm, 90\u00b0)"),
                   sep(), item(1864, "Fit &Joinery in Openings"), item(1865, "Joinery Grid &1 x 1"),
                   item(1866, "Joinery Grid &2 x 2"), item(1867, "Joinery Grid 2 x &3")}),
            popup("&Lights", {item(1845, "Add &Ceiling Panel"), item(1846, "Add &Point Light at Camera"), sep(),
                              item(1847, "&Toggle All"), item(1988, "&Brightness..."), item(1848, "&Delete All")})};
}

// Builds its rows in several id blocks that must not overlap: 3950 to 3959, 3960, 3961 to 3970,
// 3980 to 3982 and 3990 to 3992.
Items selection_kit() {
    Items kit = {item(3960, "Select Instances"), item(3990, "Select Active Components"),
                 item(3991, "Select Active from same Layer"), item(3992, "Select All from same Layer"), sep()};
    // The twelve named entries are split over two blocks, because a single run from 3950 would
    // reach 3959 to 3961, which other rows of this popup hold. Entries 0 to 8 become 3950 to 3958,
    // and entries 9 to 11 become 3980 to 3982: for q = 10 the sum is 3980 + 10 - 9 = 3981.
    for (int q = 0; q <= 8; ++q) kit.push_back(item(3950 + q, converted(selection_toy_name(q))));
    for (int q = 9; q <= 11; ++q) kit.push_back(item(3980 + q - 9, converted(selection_toy_name(q))));
    kit.push_back(item(3959, "Select Opposite Face"));
    kit.push_back(sep());
    // The order of these words fixes the ids of both groups below: Groups, at index 2, gives 3963
    // for keeping and 3968 for deselecting. Inserting a word in the middle would shift the
    // commands after it, and a sixth word would make the two groups overlap at 3966.
    static const char* const kWords[5] = {"Faces", "Edges", "Groups", "Components", "Curves"};
    Items selection;
    for (int i = 0; i < 5; ++i) selection.push_back(item(3961 + i, std::string("Keep only ") + kWords[i]));
    selection.push_back(sep());
    for (int i = 0; i < 5; ++i) selection.push_back(item(3966 + i, std::string("Deselect ") + kWords[i]));
    kit.push_back(popup("Selection", std::move(selection)));
    return kit;
}

// The launcher row comes first on screen but has the id just after the seven mode rows.
Items joined_push_pull_menu() {
    Items out = {item(3607, "Quick Launcher..."), sep()};
    const std::vector<std::int32_t> modes = jpp_menu_modes();
    // The id holds the place in jpp_menu_modes(), not the mode number. If that list began with
    // modes 4 and 2, then 3600 would be mode 4 and 3601 mode 2, so whoever turns an id back into a
    // mode has to go through the same list. The bound of 7 keeps the last id at 3606, since 3607
    // is the launcher.
    for (std::size_t i = 0; i < modes.size() && i < 7; ++i)
        out.push_back(item(3600 + static_cast<int>(i), converted(jpp_mode(modes[i]).menu_label)));
    return out;
}

// Here the id does hold the mode number: modes 0 to 3 are 3550 to 3553.
Items kelvo_scale_menu() {
    Items out;
    for (int m = 0; m < 4; ++m) {
        // Putting the separator before each mode but the first leaves none at the top or the
        // bottom of the popup.
        if (m > 0) out.push_back(sep());
        out.push_back(item(3550 + m, converted(kelvo_scale_mode(m).label)));
    }
    return out;
}

// Four submenus are filled by other functions: selection_kit(), joined_push_pull_menu(),
// kelvo_scale_menu() and build_roridara_menu(). They compute their ids from the bases 3950 and up,
// 3600, 3550 and 3800, so a new fixed id here must keep clear of those ranges as well as of the
// numbers written out in the other menus.
Items tools_menu() {
    return {item(1201, "&Select\tSpace"), item(1619, "&Lasso\tShift+Space"), item(1625, "Ta&g"), item(1632, "Te&xt"),
            item(1633, "&3D Text"), item(1634, "3D Text &Height..."), item(1635, "3D Text &Depth..."),
            popup("3D Text &Font", {item(1640, "&Arial"), item(1641, "&Times New Roman"), item(1642, "Ta&homa"),
                                    item(1643, "&Courier New"), item(1644, "&Verdana")}),
            popup("3D Text A&lign", {item(1645, "&Left"), item(1646, "&Center"), item(1647, "&Right")}),
            item(1648, "3D Text Fille&d"), item(1649, "3D Text E&xtruded"), sep(),
            item(1650, "&Interact"), item(1202, "&Eraser\tE"), item(1203, "&Paint\tB"),
            popup("Material Te&xture", {item(1880, "&None"), item(1881, "&Checker (600 x 600 mm)"),
                                        item(1882, "&Brick (200 x 100 mm)"), sep(),
                                        item(1883, "&Pin Texture to Selected Faces")}),
            sep(),
            item(1204, "&Move\tM"), item(1205, "&Rotate\tQ"), item(1206, "Sca&le\tS"), item(1209, "Mirror Selection\tJ"),
            item(1032, "Mirror about &Face Plane"), item(3390, "Mirror Faces by &Axis Offset"),
            item(3910, "Mirror Tool (Tamix) - Mirror Object"), popup("Selection Kit", selection_kit()),
            popup("Set Si&ze Along Own Axes", {item(1033, "Set &Length..."), item(1034, "Set &Width..."),
                                                item(1035, "Set &Thickness...")}),
            sep(),
            popup("VorizUzerAdoz", joined_push_pull_menu()),
            popup("&Deform", {item(1811, "&Bend"), item(1812, "&Taper"), item(1813, "T&wist"), item(1814, "&Shear"),
                              sep(), item(1815, "&Radial Twist"), item(1816, "Radial Be&nd"), sep(),
                              item(1983, "Shape Bend to &Curve"), item(1984, "Shape Bend, &Keep Length")}),
            item(3520, "DivoDavu"), popup("Oskel Tools", {item(3530, "Didov Ovazov")}),
            popup("KelvoScale", kelvo_scale_menu()),
            popup("&Bevel", {item(1980, "Fillet Arc &Segments..."), sep(), item(1981, "&Chamfer Selected Edges..."),
                             item(1982, "&Round Selected Edges...")}),
            popup("Mesh &Edit", {item(1821, "&Collapse Edge"), item(1822, "&Dissolve Edge"),
                                 item(1823, "&Add Point at Edge Middle"), sep(), item(1824, "&Make Planar"), sep(),
                                 item(1825, "&Merge Selected Points"), item(1826, "Se&parate Faces at Point")}),
            popup("RoriDara Tools", build_roridara_menu()),
            popup("Sand&box", {item(1944, "&Sculpt..."), item(1943, "Sculpt &Radius..."), sep(), item(1903, "&Drape"),
                               item(1631, "S&tamp"), sep(), item(1626, "&Add Detail"), sep(),
                               item(1820, "&Flip Edge")}),
            popup("So&lid Tools", {item(1627, "&Union"), item(1628, "&Trim (keep the cutter)"),
                                   item(1144, "&Subtract (consume the cutter)"), item(1629, "&Intersect"),
                                   item(1724, "S&plit"), sep(), item(1630, "&Outer Shell"), sep(),
                                   item(1986, "Spli&t at Active Section"), item(1987, "Cap at Active Sec&tion")}),
            sep(),
            item(1207, "&Tape\tT"), item(1208, "&Dimensions"), item(1896, "An&gle Dimension"),
            item(1800, "&Dimension Run (two clicks)"), sep(),
            item(1801, "Auto-Dimension Selection (&X)"), item(1802, "Auto-Dimension Selection (&Y)"),
            item(1803, "&Update Dimensions to Model"), sep(),
            item(1620, "P&rotractor"), item(1621, "A&xes"), item(1622, "Reset Ax&es"), sep(),
            item(1132, "Section &Plane"), item(1149, "&Knife"), item(1148, "S&lice"),
            item(1624, "&Update Section Plane\tCtrl+Alt+X"), sep(),
            item(1105, "P&ush/Pull\tP"), item(1107, "Follo&w Me\tU"), item(1106, "&Offset\tF"), sep(),
            item(1817, "Solid C&heck"), item(3490, "ZodOd 101"),
            popup("RodorAd\u00b3", {item(3700, "Clean\u2026"), item(3701, "Clean with Last Settings"), sep(),
                                    item(3702, "Erase Hidden Geometry"), item(3703, "Erase Stray Edges"),
                                    item(3704, "Geometry to Layer0"), item(3705, "Merge Faces"),
                                    item(3706, "Merge Materials"), item(3707, "Repair Edges")})};
}

// Placed by build_menu_bar() on the bar or by window_menu() under Window, never in both, so its
// ids occur once in a finished tree. A row added here shows up in either place without further
// change.
Items site_menu() {
    return {item(1900, "&Check Contours"), item(1901, "&Join Contour Ends"),
            item(1902, "&Extrude Site Faces Up to Contours"), sep(),
            item(1904, "&Magnet Up onto the Model"), item(1905, "Move Selection to &Z..."),
            item(1912, "Move Selection to Face &Plane"), item(1906, "&Flatten Group/Component to Z..."),
            item(1907, "Crop Model to Selected Face &Boundary"), sep(),
            item(1908, "&Generate Buildings from Linework..."), item(1909, "Merge Building Ma&sses"),
            item(1910, "&Road Profile from Edge Run (7 m wide, 2:1 batter)..."), item(1911, "Di&vide Edges to Grid...")};
}

Items panel_menu() {
    return {item(1920, "New &Board (600 \u00d7 400 mm, typed thickness)..."),
            item(3308, "Face Maker \u2014 T\u1ea1o m\u1eb7t t\u1eeb c\u00e1c c\u1ea1nh"),
            item(3302, "Push &Face \u2014 T\u1ea1o Group c\u00f3 \u0111\u1ed9 d\u00e0y t\u00f9y ch\u1ec9nh t\u1eeb Face / Edge"),
            item(3339, "Reset Group Axis"),
            item(3310, "Group h\u00e0ng lo\u1ea1t c\u00e1c \u0111\u1ed1i t\u01b0\u1ee3ng \u0111\u01a1n l\u1ebb"),
            item(3311, "T\u00ecm t\u00e2m c\u1ee7a \u0111\u1ed1i t\u01b0\u1ee3ng (M\u1eb7t ph\u1eb3ng / Kh\u1ed1i)"),
            item(3312, "T\u00ecm t\u00e2m \u0111\u01b0\u1eddng tr\u00f2n \u0111i qua 2 \u0111o\u1ea1n th\u1eb3ng"),
            item(3313, "X\u00f3a n\u00e9t d\u01b0 th\u1eeba trong \u0111\u1ed1i t\u01b0\u1ee3ng \u0111\u01b0\u1ee3c ch\u1ecdn"),
            item(3314, "Wex Explode"),
            item(3315, "Boom h\u1ea1t nh\u00e2n - Explode t\u1ea5t c\u1ea3 m\u1ecdi th\u1ee9 b\u00ean trong \u0111\u1ed1i t\u01b0\u1ee3ng \u0111\u01b0\u1ee3c ch\u1ecdn"),
            item(3316, "Deep Unhide All - Hi\u1ec7n t\u1ea5t c\u1ea3 \u0111\u1ed1i t\u01b0\u1ee3ng \u1ea9n"),
            item(3317, "\u1ea8n / Hi\u1ec7n t\u1ea5t c\u1ea3 c\u00e1c Tags (Ngo\u1ea1i tr\u1eeb Untagged)"),
            item(3318, "\u1ea8n / Hi\u1ec7n l\u1ea1i \u0111\u1ed1i t\u01b0\u1ee3ng xung quanh \u0111\u1ed1i t\u01b0\u1ee3ng \u0111\u01b0\u1ee3c ch\u1ecdn"),
            item(3319, "T\u00ecm ki\u1ebfm \u0111\u1ed1i t\u01b0\u1ee3ng theo t\u00ean"),
            item(3320, "Ch\u1ecdn t\u1ea5t c\u1ea3 \u0111\u1ed1i t\u01b0\u1ee3ng c\u00f3 v\u1eadt li\u1ec7u \u0111\u01b0\u1ee3c ch\u1ecdn"),
            item(3321, "Thay th\u1ebf nhanh V\u1eadt li\u1ec7u"), item(3322, "Thay th\u1ebf Components"),
            item(3323, "G\u1ee1 to\u00e0n b\u1ed9 \"Texture\" v\u00e0 chuy\u1ec3n th\u00e0nh \"M\u00e0u \u0111\u01a1n s\u1eafc\""),
            popup("D\u1ecdn r\u00e1c th\u1eeba >>>",
                  {item(3324, "Lv0 - D\u1ecdn s\u1ea1ch c\u00e1c k\u00fd t\u1ef1 th\u1eeba trong t\u00ean Group '# copy ...v.v...'"),
                   item(3325, "Lv1 - X\u00f3a Tag/Material/Style/Component kh\u00f4ng d\u00f9ng"),
                   item(3326, "Lv2 - D\u1ecdn r\u00e1c th\u1eeba [Ng\u01b0\u1eddi d\u00f9ng t\u1ef1 add th\u00eam Layer c\u1ea7n x\u00f3a]"),
                   item(3327, "Lv3 - X\u00f3a tem nh\u00e3n v\u00e0 s\u01a1 \u0111\u1ed3 Nesting c\u1ee7a ABF"),
                   item(3328, "Lv4 - X\u00f3a c\u00e1c line th\u1eeba trong file (Th\u1eddi gian t\u00ednh to\u00e1n ch\u1eadm 1 ch\u00fat)"),
                   item(3329, "Lv5 - X\u00f3a s\u1ea1ch Dimension trong file")}),
            item(3330, "X\u00f3a ID ABF (__XXX.)"), item(3331, "X\u00f3a ID OC ([XXX])"),
            item(3332, "T\u1ea1o nhanh c\u00e1c layer th\u01b0\u1eddng d\u00f9ng [Ng\u01b0\u1eddi d\u00f9ng t\u1ef1 add th\u00eam Layer c\u1ea7n th\u00eam]"),
            item(3333, "Ch\u1ebf \u0111\u1ed9 V\u1ebd"), item(3334, "Ch\u1ebf \u0111\u1ed9 DIM_\u1ea8n v\u1eadt li\u1ec7u"),
            item(3335, "Ch\u1ebf \u0111\u1ed9 DIM_Hi\u1ec7n v\u1eadt li\u1ec7u"), item(3336, "Model Info"),
            item(3337, "T\u1ea1o N\u00e9t / Group t\u00f9y bi\u1ebfn v\u00e0o ABF"),
            item(3338, "M\u1edf / \u0110\u00f3ng Group Nesting ABF"),
            item(3306, "Xoay \u0111\u1ed1i t\u01b0\u1ee3ng theo tr\u1ee5c"),
            item(3307, "Xoay \u0111\u1ed1i t\u01b0\u1ee3ng theo tr\u1ee5c - Kh\u00f4ng h\u01b0\u1edbng d\u1eabn"),
            popup("Xoay \u0111\u1ed1i t\u01b0\u1ee3ng Tr\u1ef1c Ti\u1ebfp >>>",
                  {item(3303, "Xoay Tr\u1ee5c Z 90\u00ba"), item(3304, "Xoay Tr\u1ee5c X 90\u00ba"),
                   item(3305, "Xoay Tr\u1ee5c Y 90\u00ba")}),
            sep(),
            popup("&Groove", {item(1921, "&LED Strip (12 \u00d7 8 mm)..."), item(1922, "Sliding Door &Track (6 \u00d7 10 mm)..."),
                              item(1923, "Flush &Handle (20 \u00d7 12 mm)...")}),
            item(1924, "&Rabbet (half the board deep)..."), item(1990, "Rabbet &Pair (two boards)..."),
            popup("&Tenon", {item(1925, "Along &Length..."), item(1926, "Across &Width..."),
                             item(1927, "Through &Thickness...")}),
            popup("&Mortise", {item(1928, "Along &Length..."), item(1929, "Across &Width..."),
                               item(1930, "Through &Thickness...")}),
            item(1931, "&Drill Dowel Row (2 \u00d7 \u00f88 mm into the end)..."), sep(),
            item(1932, "&Nest Cut List on 2440 \u00d7 1220 Sheets")};
}

// The two flags tell whether the Site and Panel menus are on the bar. The notes in brackets in the
// Workspace popup describe what top_menu_shown() decides for workspaces 0 to 3, in that order, and
// have to be changed along with it.
Items window_menu(bool site_shown, bool panel_shown) {
    Items out = {
        item(3203, "&Model Info..."), item(3204, "&Preferences..."), sep(),
        item(1302, "&Default Tray"), item(1301, "&Instructor"), sep(),
        popup("&Scenes",
              {item(1501, "&Add Scene\tCtrl+Shift+,"), item(1502, "&Update Scene\tCtrl+Alt+."), sep(),
               item(1503, "&Rename\tCtrl+Alt+,"), item(1505, "&Duplicate\tCtrl+Alt+Q"),
               item(1504, "De&lete\tCtrl+Alt+Bksp"), sep(), item(1507, "&Play Animation"),
               popup("&Animation Settings",
                     {item(1510, "Transition 0 s (cut)"), item(1511, "Transition 1 s"), item(1512, "Transition 2 s"),
                      item(1513, "Transition 4 s"), sep(), item(1514, "Delay 0 s"), item(1515, "Delay 1 s"),
                      item(1516, "Delay 2 s"), item(1517, "Delay 4 s"), sep(), item(1508, "&Loop")})}),
        sep(),
        popup("&Workspace", {item(1960, "&All Tools (every menu)"), item(1961, "A&rchitecture (hides Panel)"),
                             item(1962, "&Interior / Furniture (hides Site)"),
                             item(1963, "&General Modelling (hides both)")})};
    // A hidden menu is added here in full, so its commands stay within reach in each workspace.
    // Site goes before Panel, the order describe_workspace_menus() names them in.
    if (!site_shown) out.push_back(popup("Si&te Menu (hidden by workspace)", site_menu()));
    if (!panel_shown) out.push_back(popup("Pane&l Menu (hidden by workspace)", panel_menu()));
    return out;
}

// The crash report row is the one whose check mark is set from the inputs; the menu has to be
// rebuilt or updated for a change of that setting to show.
Items help_menu(const MenuBarInputs& in) {
    return {item(1048, "&Welcome to Zelkor\u2026"), item(1018, "&Keyboard Shortcuts\tF1"),
            item(1039, "&Connect AI apps (Claude, Codex)\u2026"),
            popup("&Sample Models", {item(1108, "&Townhouse"), item(1109, "&Villa")}), sep(),
            item(1040, "Check for &Updates\u2026"), item(1041, "Update &Zelkor\u2026"),
            item(1043, "Send Crash &Reports", in.crash_reports), sep(),
            item(1019, "&About Zelkor\tAlt+F1")};
}

// Items whose check mark follows the state become check items.
void mark_checkable(Items& items) {
    // Walks the tree depth first and changes the items in place.
    for (MenuItem& m : items) {
        // A popup is descended into and never marked itself. Id 0 is left out before
        // menu_id_checkable() is asked, which drops separators and the grayed profile placeholder.
        // This sets only the ability to carry a mark; whether the mark is on was settled when the
        // item was made.
        if (!m.children.empty())
            mark_checkable(m.children);
        else if (m.id != 0 && menu_id_checkable(m.id))
            m.checkable = true;
    }
}

}  // namespace

// Workspace 0 shows both menus, 1 keeps Site and hides Panel, 2 keeps Panel and hides Site, and 3
// hides both. A number outside 0 to 3 hides nothing, so a bad stored value can't take a menu off
// the bar. Menus other than these two are shown in each workspace.
bool top_menu_shown(TopMenu menu, std::int32_t workspace) {
    if (workspace < 0 || workspace > 3) return true;
    if (menu == TopMenu::Site) return workspace == 0 || workspace == 1;
    if (menu == TopMenu::Panel) return workspace == 0 || workspace == 2;
    return true;
}

// Tells the user where the hidden menus went. With the separator " > ", workspace 1 gives "Panel
// moved to Window > Panel Menu" and workspace 3 gives "Site and Panel moved to Window > Site Menu
// / Panel Menu". Workspace 0 or one out of range gives the sentence for a full bar, and the
// separator is not used.
std::string describe_workspace_menus(std::int32_t workspace, std::string_view separator) {
    std::vector<std::string> hidden;
    if (!top_menu_shown(TopMenu::Site, workspace)) hidden.emplace_back("Site");
    if (!top_menu_shown(TopMenu::Panel, workspace)) hidden.emplace_back("Panel");
    if (hidden.empty()) return "every menu is on the bar";
    std::string names;
    std::string menus;
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "and", earlier ones with a comma. With the two menus
            // that can be hidden today the comma is not reached; it serves a longer list.
            names += i + 1 == hidden.size() ? " and " : ", ";
            menus += " / ";
        }
        names += hidden[i];
        menus += hidden[i] + " Menu";
    }
    // The separator is inserted as given, so the caller supplies the spaces around it. The
    // explicit std::string is needed because a string_view can't be added to a string with +.
    return names + " moved to " + "Window" + std::string(separator) + menus;
}

// Returns string literals, which stay valid for the life of the program and must not be freed. The
// default case takes 0 and any unknown number, in step with top_menu_shown(), which treats an
// unknown workspace as showing everything.
const char* workspace_name(std::int32_t workspace) {
    switch (workspace) {
        case 1: return "Architecture";
        case 2: return "Interior / Furniture";
        case 3: return "General Modelling";
        default: return "All Tools";
    }
}

// Gives for example "Brick (200 mm)" for a style of that name with a total thickness of 0.2.
std::string wall_style_menu_label(const WallStyle& style) {
    const double mm = static_cast<double>(style.total_thickness() * 1000.0f);
    // Room for the longest fixed form of a double: 309 digits and a sign.
    char number[400];
    // Precision 0 rounds to whole millimetres with no decimal point, and std::to_chars ignores the
    // locale, so no grouping marks appear. Should the conversion fail, the next line takes an
    // empty range and the thickness is left blank instead of reading unset characters.
    const auto r = std::to_chars(number, number + sizeof number, mm, std::chars_format::fixed, 0);
    const std::string thickness(number, r.ec == std::errc() ? r.ptr : number);
    // The name is repaired before it is joined and measured. The limit of 159 UTF-16 units applies
    // to the finished label, so the name, the thickness and the brackets share it.
    return gui::limit_utf16_units(repair_utf8(style.name) + " (" + thickness + " mm)", 159);
}

// Turns the flat list from quad_tools_menu_items() into nested popups. The entries verb, submenu,
// verb, end give a root with two rows, the second a popup holding the inner verb.
std::vector<gui::MenuItem> build_roridara_menu() {
    // A stack of open popups with their pending labels: a submenu opens a new popup and its
    // end hangs it under its label in the popup below.
    std::vector<Items> popups(1);
    // There is one label for each popup above the root, so popups.size() is labels.size() + 1 at
    // each turn of the loop. Submenu adds to both stacks and end removes from both; a change to
    // one case has to keep that balance.
    std::vector<std::string> labels;
    for (const QftMenuItem& e : quad_tools_menu_items()) {
        switch (e.kind) {
            case kQftMenuVerb: {
                const QftVerb& v = qft_verb(e.verb);
                // A verb marked as not implemented still gets its row, but grayed. Verb ids must
                // stay under 100, since 3900 is the first of the tile patterns in the Draw menu:
                // verb 12 is 3812, verb 100 would be 3900.
                popups.back().push_back(item(3800 + v.id, converted(v.label), false, v.implemented == 0));
                break;
            }
            case kQftMenuSeparator: popups.back().push_back(sep()); break;
            case kQftMenuSubmenu:
                labels.push_back(converted(e.text));
                popups.emplace_back();
                break;
            case kQftMenuEnd:
                if (popups.size() < 2 || labels.empty()) break;  // an unbalanced end is ignored
                {
                    // The finished rows have to be moved out before pop_back() destroys their
                    // vector. Only after that does popups.back() mean the parent, which is where
                    // the new popup belongs.
                    Items group = std::move(popups.back());
                    popups.pop_back();
                    popups.back().push_back(popup(std::move(labels.back()), std::move(group)));
                    labels.pop_back();
                }
                break;
            default: break;
        }
    }
    // front() yields a reference into the vector, so without the move the whole tree would be
    // copied. Only the root is returned: a submenu with no matching end is left out together with
    // its rows.
    return std::move(popups.front());
}

// Puts the menus together from the inputs alone and reads no AppState itself, so a bar can be
// built for any workspace or layout by filling in a MenuBarInputs.
std::vector<gui::MenuItem> build_menu_bar(const MenuBarInputs& in) {
    // Both flags are worked out once and used for the bar and for window_menu(). That shared
    // answer is what keeps Site and Panel in exactly one place each.
    const bool site = top_menu_shown(TopMenu::Site, in.workspace);
    const bool panel = top_menu_shown(TopMenu::Panel, in.workspace);
    Items bar = {popup("&File", file_menu()),   popup("&Edit", edit_menu()),       popup("&View", view_menu(in)),
                 popup("&Camera", camera_menu()), popup("&Draw", draw_menu(in)), popup("&Tools", tools_menu())};
    if (site) bar.push_back(popup("&Site", site_menu()));
    if (panel) bar.push_back(popup("&Panel", panel_menu()));
    bar.push_back(popup("&Window", window_menu(site, panel)));
    bar.push_back(popup("&Help", help_menu(in)));
    // The passes need the complete tree, including the menus that were moved under Window. An item
    // added after this point would miss its checkable mark.
    mark_checkable(bar);
    apply_menu_priorities(bar);
    assign_menu_access_keys(bar);
    return bar;
}

// The library is loaded on the first call, and C++ makes that initialisation safe against a second
// thread calling at once. The reference stays valid until the program ends, which lets
// create_menu_bar() hand out a pointer to the profiles. A catalogue edited on disk is not read
// again by a running program.
const ProfileLibrary& profile_catalog() {
    // One attempt per process, whether or not it succeeds: a failed load leaves it empty.
    static const ProfileLibrary library = [] {
        ProfileLibrary out;
        out.load_file(assets_dir() + "/profiles/catalog.json");
        return out;
    }();
    return library;
}

// Unlike the profile catalogue, the file at this path is read again each time create_menu_bar()
// runs.
std::string wall_styles_path() { return assets_dir() + "/presets/wall_styles.json"; }

std::vector<gui::MenuItem> create_menu_bar() { return create_menu_bar(wall_styles_path()); }

// Besides returning the menu this replaces AppState's wall styles. The ids from 1211 up are
// indexes into that list, so the list and the menu on screen have to be renewed together: a
// changed list under an old menu would let 1211 mean another style.
std::vector<gui::MenuItem> create_menu_bar(const std::string& wall_styles_file) {
    AppState& s = app();
    // After a failed load the list is emptied, so neither old styles nor a partly read file can
    // show up; the Wall Style popup then holds Plain thickness alone.
    if (!WallStyleLibrary::load_file(wall_styles_file, s.wall_styles)) s.wall_styles.clear();
    MenuBarInputs in;
    in.workspace = static_cast<std::int32_t>(s.workspace);
    in.toolbars = s.toolbar_layout;
    // The inputs only point to the profiles and wall styles. This holds because the catalogue is
    // static and the styles live in AppState, and the finished items carry their own label
    // strings, so nothing in the returned menu refers back to either list.
    in.profiles = &profile_catalog().profiles();
    in.wall_styles = &s.wall_styles;
    in.crash_reports = update_settings().report_crashes;
    return build_menu_bar(in);
}

}  // namespace zelkor
