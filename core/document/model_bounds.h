// The one bound every number of a model keeps: each coordinate, after the placements it sits
// under, within kMaxModelCoordinate metres, and every other value finite and no larger in
// magnitude than that bound. The save, the load, the exports and the commands all ask these
// checks, so what one of them takes the others take back. Each check answers with the sentence
// that names the first value out of bounds (empty when all hold). Cost: one pass over the
// values; a mesh placed more than once is bounded once and then tested by its box's corners.
#pragma once
#include <string>
#include <string_view>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/math/finite.h"
#include "core/mesh/dimension.h"
#include "core/mesh/records.h"

namespace zelkor {

// "the guide's start x = 2e+12 m lies past the model's bound of 1e12 m" when a coordinate of P
// lies past the bound, "the guide's start x = nan is not a finite number" when one is not
// finite; empty otherwise. WHAT names the point.
std::string coordinate_fault(std::string_view what, Vec3 p);
// The same for one length (metres) and for one value without a unit (a ratio, an angle, a
// factor, a component of a direction).
std::string length_fault(std::string_view what, float v);
std::string value_fault(std::string_view what, float v);
// The components of a direction or any other vector without a unit.
std::string vector_fault(std::string_view what, Vec3 v);
// A placement: its translation as a coordinate, its other entries as values.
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

// The whole model: the document's settings, scenes, sections, lights, labels and view, the
// materials, every node's placement and every mesh under each placement it has (ROOT_MESH, when
// given, in place of the root node's own mesh). The first fault, or empty.
std::string model_bound_fault(const Document& document, const MaterialLibrary& materials,
                              const Mesh* root_mesh = nullptr);

}  // namespace zelkor
