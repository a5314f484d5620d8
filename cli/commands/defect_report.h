// The console's defect report of the solid check: one text block per inspected mesh (counts,
// the eight defect classes with their ids, the context counters, solid contact, the verdict),
// the verdict itself and the total over all meshes. Cost: linear in the ids printed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/solid/document_inspection.h"

namespace zelkor {

// Sum of the eight class counts over every row.
std::uint64_t total_defects(const std::vector<InspectedMesh>& rows);
// "solid", or T " defect(s) in " K " class(es)".
std::string defect_summary(const SolidInspectionReport& report);
// The block of one mesh; without ALL_IDS at most 12 ids per list and a tail saying how many
// were left out.
void print_inspection_row(std::ostream& out, std::string_view name,
                          const SolidInspectionReport& report, bool all_ids);

}  // namespace zelkor
