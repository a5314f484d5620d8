// Small COLLADA texts for the importer's tests: a document frame, geometries with one
// position source and a primitive, nodes, materials and effects.
#pragma once
#include <string>
#include <vector>

#include "exchange/dae_import.h"

namespace zelkor::test {

// Builds COLLADA documents as strings, so that a test spells out just the part it is about. The
// helpers return fragments which the caller joins and puts into libraries or nodes; str() then
// wraps them in the document frame for import_text to hand to the importer. The fragments fit
// together through derived ids: primitives refer to "<id>-v", which refers to the source "<id>-p",
// whose accessor refers to "<id>-pa". Text is inserted as it stands without escaping, so arguments
// must already be valid inside XML unless a test wants otherwise.
struct DaeText {
    // An empty value leaves the axis element out altogether.
    std::string up = "Z_UP";
    std::string unit;  // the meter attribute; empty: no unit element
    // Complete library elements, written straight after the asset block.
    std::string libraries;
    std::string nodes;  // children of the one visual scene
    // When false, both the visual scene and the reference to it are left out, and the content of
    // nodes is not written.
    bool with_scene = true;

    // Reads the fields without changing them, so a test can alter one field and build a second
    // text from the same object.
    std::string str() const {
        std::string s = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"x\" version=\"1.4.1\"><asset>";
        if (!unit.empty()) s += "<unit meter=\"" + unit + "\"/>";
        if (!up.empty()) s += "<up_axis>" + up + "</up_axis>";
        s += "</asset>" + libraries;
        if (with_scene) {
            s += "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
                 "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
                 "url=\"#vs\"/></scene>";
        }
        return s + "</COLLADA>\n";
    }
};

// A geometry whose "mesh" holds one position source (stride 3) and the given primitives; the
// primitives name the vertices element "<id>-v".
inline std::string dae_geometry(const std::string& id, const std::string& positions,
                                const std::string& primitives, const std::string& extra = "") {
    // Counts the numbers so that the declared counts fit the text: "0 0 0 1 0 0" has 6 numbers and
    // so 2 positions.
    std::size_t count = 0;
    bool in_token = false;
    for (const char c : positions) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        // A number is counted at its first character, so runs of blanks or line breaks do not add
        // to the count.
        if (!space && !in_token) ++count;
        in_token = !space;
    }
    // The extra text stands between the position source and the vertices element, which is the
    // place for further sources such as normals or texture coordinates.
    return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh><source id=\"" + id +
           "-p\"><float_array id=\"" + id + "-pa\" count=\"" + std::to_string(count) + "\">" +
           positions + "</float_array><technique_common><accessor source=\"#" + id +
           "-pa\" count=\"" + std::to_string(count / 3) +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
           "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common>"
           "</source>" +
           extra + "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
           "-p\"/></vertices>" + primitives + "</mesh></geometry>";
}

// The offset is the place of the vertex index within one index tuple. Further inputs with offset 1
// make the tuples two indices wide.
inline std::string vertex_input(const std::string& id, int offset = 0) {
    return "<input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"" +
           std::to_string(offset) + "\"/>";
}

// The count attribute is written as 0 whatever the index list holds; tests that still expect faces
// rely on the importer going by the list itself. Without a material symbol the attribute is left
// out.
inline std::string dae_triangles(const std::string& id, const std::string& p,
                                 const std::string& material = "") {
    return "<triangles count=\"0\"" + (material.empty() ? "" : " material=\"" + material + "\"") +
           ">" + vertex_input(id) + "<p>" + p + "</p></triangles>";
}

// The corner counts and the indices are separate texts and are not compared here, so a test can
// make them disagree on purpose.
inline std::string dae_polylist(const std::string& id, const std::string& vcount,
                                const std::string& p, const std::string& material = "") {
    return "<polylist count=\"0\"" + (material.empty() ? "" : " material=\"" + material + "\"") +
           ">" + vertex_input(id) + "<vcount>" + vcount + "</vcount><p>" + p + "</p></polylist>";
}

// Two indices make one segment: "0 1 1 2" is a path over three vertices.
inline std::string dae_lines(const std::string& id, const std::string& p) {
    return "<lines count=\"0\">" + vertex_input(id) + "<p>" + p + "</p></lines>";
}

inline std::string library_geometries(const std::string& body) {
    return "<library_geometries>" + body + "</library_geometries>";
}

// A node placing geometry GEOM, with optional transform elements and bindings
// (symbol, material id) pairs.
inline std::string dae_node(const std::string& id, const std::string& name, const std::string& geom,
                            const std::string& transforms = "",
                            const std::vector<std::pair<std::string, std::string>>& bindings = {},
                            const std::string& children = "") {
    // Transforms come first, then the geometry, then the children. With an empty geometry id the
    // node just groups its children, and the bindings are not written.
    std::string s = "<node id=\"" + id + "\"" + (name.empty() ? "" : " name=\"" + name + "\"") +
                    ">" + transforms;
    if (!geom.empty()) {
        s += "<instance_geometry url=\"#" + geom + "\">";
        if (!bindings.empty()) {
            s += "<bind_material><technique_common>";
            for (const auto& [symbol, target] : bindings) {
                // The symbol is the name used by the primitive, while the target is a material id,
                // given without the leading # that is added here.
                s += "<instance_material symbol=\"" + symbol + "\" target=\"#" + target + "\"/>";
            }
            s += "</technique_common></bind_material>";
        }
        s += "</instance_geometry>";
    }
    return s + children + "</node>";
}

// Meant to be passed among the children of a node or placed directly in the scene.
inline std::string instance_node(const std::string& target) {
    return "<instance_node url=\"#" + target + "\"/>";
}

// A material with a lambert effect; BODY goes inside the lambert element.
inline std::string dae_material(const std::string& id, const std::string& name,
                                const std::string& lambert_body,
                                const std::string& profile_extra = "") {
    // The effect takes the id of the material with "-fx" added, so two materials with different
    // ids do not collide. The extra profile text stands before the technique, outside the lambert
    // element.
    return "<library_effects><effect id=\"" + id + "-fx\"><profile_COMMON>" + profile_extra +
           "<technique sid=\"common\"><lambert>" + lambert_body +
           "</lambert></technique></profile_COMMON></effect></library_effects>"
           "<library_materials><material id=\"" +
           id + "\"" + (name.empty() ? "" : " name=\"" + name + "\"") +
           "><instance_effect url=\"#" + id + "-fx\"/></material></library_materials>";
}

// Unit square in z = 0 (counter-clockwise seen from +Z) and the quad over it.
inline const char* kSquare = "0 0 0 1 0 0 1 1 0 0 1 0";

// The report is a reference here, so a test cannot leave it out and has the counters at hand when
// the import fails.
inline bool import_text(const std::string& text, Document& doc, MaterialLibrary& lib,
                        DaeImportReport& report, const std::string& base = ".") {
    return import_dae_text(text, base, doc, lib, &report);
}

}  // namespace zelkor::test
