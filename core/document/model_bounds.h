// The checks of every number a model holds, against the table of its fields and their ranges
// (field_ranges.h): each point, after the placements it sits under, within the model's bound
// of 1e12 m, each placement and texture coordinate within it too, and every other value in its
// field's own range. The save, the load, the exports and the commands all ask these checks, so
// what one of them takes the others take back. Each check answers with the sentence that names
// the first value out of bounds (empty when all hold). Cost: one pass over the values; a mesh
// placed more than once is bounded once and then tested by its box's corners.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "core/document/document.h"
#include "core/document/field_ranges.h"
#include "core/document/material.h"
#include "core/math/finite.h"
#include "core/mesh/dimension.h"
#include "core/mesh/records.h"

namespace zelkor {

// "the guide's start x = 2e+12 m lies past the model's bound of 1e12 m" when a coordinate of P
// lies past the bound, "the guide's start x = nan is not a finite number" when one is not
// finite; empty otherwise. WHAT names the point.
std::string coordinate_fault(std::string_view what, Vec3 p);
// The same for one value of FIELD, and for the components of a vector of FIELD ("x", "y", "z").
std::string value_fault(ModelField field, std::string_view what, float v);
std::string vector_fault(ModelField field, std::string_view what, Vec3 v);
// A placement: its translation as a coordinate, its other entries as placement entries.
std::string placement_fault(std::string_view what, const Mat4& m);

// NODE placed by WORLD, named as "the instance \"Chair\"'s translation x" or "the group's ...".
std::string node_placement_fault(const SceneNode& node, const Mat4& world);

// One record's own values, in its own coordinates.
std::string guide_fault(const Guide& g);
std::string curve_fault(const Curve& c);
std::string note_fault(const TextNote& n);
std::string dimension_fault(const Dimension& d);
std::string scene_fault(const Scene& s);
std::string section_fault(const SectionPlane& s);
std::string light_fault(const Light& l);
std::string label_fault(const TextLabel& l);
std::string material_fault(const Material& m);
std::string view_fault(const Camera& c);

// Every point of MESH in use (vertices and curve points, dead ones left out; guide ends,
// notes, dimensions) under WORLD, and the mesh's other values; WHERE, when not empty, names
// the placement ("the instance \"Chair\"") in front of the sentence ("in ..." for a value of
// the mesh itself, "placed by ..." for a point that the placement moves past the bound).
std::string mesh_fault(const Mesh& mesh, const Mat4& world, std::string_view where = {});

// The first texture coordinate of MESH past the model's bound among those its file holds (the
// faces in use whose corners all carry one): "the texture coordinate u of face 3's corner 0 =
// 8e+12 lies past the model's bound of 1e12"; empty when none is.
std::string texture_coordinate_fault(const Mesh& mesh);

// The snap length and angle of the document's units.
std::string units_fault(const Document& document);

// Each value of a record that lies outside its field's own range brought back into it (the
// nearest value of the range; the record's default at an open end of it; the same angle within
// a turn), NOTE given the sentence that named it ("the material \"Brick\"'s roughness = 1e+13
// lies outside its range of 0 to 1") and the value it now holds. Fields that place geometry are
// left as they are: past the bound they are refused, never moved. A value that is not finite is
// left too.
using RangeNote = std::function<void(const std::string& sentence, float read_as)>;
void bring_into_range(Material& m, const RangeNote& note);
void bring_into_range(Light& l, const RangeNote& note);
void bring_into_range(TextLabel& l, const RangeNote& note);
void bring_into_range(Scene& s, const RangeNote& note);
void bring_into_range(SectionPlane& s, const RangeNote& note);
void bring_into_range(Camera& c, const RangeNote& note);
void bring_into_range(TextNote& n, const RangeNote& note);
void bring_into_range(Dimension& d, const RangeNote& note);
void bring_units_into_range(Document& d, const RangeNote& note);

// The whole model: the document's settings, scenes, sections, lights, labels and view, the
// materials, every node's own placement and its placement in the world, every mesh under each
// placement it has (ROOT_MESH, when given, in place of the root node's own mesh) and each mesh's
// texture coordinates. The first fault, or empty.
std::string model_bound_fault(const Document& document, const MaterialLibrary& materials,
                              const Mesh* root_mesh = nullptr);

}  // namespace zelkor
