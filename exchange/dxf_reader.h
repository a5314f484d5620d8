// ASCII DXF import: one pass over group-code/value line pairs with a small state machine (the
// section, the current block, the entity being collected and its layer) fills a CadDrawing
// with the header's $INSUNITS, the BLOCKS and the ENTITIES (LINE, ARC, CIRCLE, LWPOLYLINE,
// POLYLINE with VERTEX and SEQEND, ELLIPSE, SPLINE, INSERT); the drawing build then makes model
// geometry of it. Planar entities are mapped from their object coordinate system (extrusion
// direction) to world coordinates. Linear in the file's size; numbers are read locale-free.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "exchange/cad_drawing.h"

namespace zelkor {

class Document;
class Mesh;

// The view without leading and trailing spaces, tabs, line feeds, vertical tabs, form feeds
// and carriage returns.
std::string_view trim_whitespace(std::string_view text);

// True with the value when the whole text is a finite float (C-locale syntax, exponent
// allowed); false for an empty text, trailing characters, infinity, not-a-number or a value
// beyond the float range.
bool parse_float_exact(std::string_view text, float& value);

// Reads a DXF drawing from a text stream into `drawing` (which keeps its counters, labels and
// budget). Never fails: what cannot be read is skipped as the format's rules say.
void read_dxf_drawing(std::istream& in, CadDrawing& drawing);

// Imports the DXF file at the UTF-8 `path` into `mesh` (emptied first) and, when given, the
// document (blocks become definitions, references instances). A path that is not a readable
// regular file returns false with mesh and report untouched. Otherwise the report, when given,
// receives the counters and warnings, and the result is that of the drawing build.
bool import_dxf(const std::string& path, Mesh& mesh, Document* document, DxfImportReport* report);

}  // namespace zelkor
