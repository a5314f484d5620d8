// Erasing one curve: the alive flag goes and comes back.
#include "core/commands/curve_commands.h"

namespace zelkor {

void EraseCurveCommand::redo() {
    if (!erased && mesh) erased = mesh->erase_curve(index);
}

void EraseCurveCommand::undo() {
    if (!erased || !mesh) return;
    if (index < mesh->curves().size()) mesh->set_curves_alive(index, index + 1, true);
    erased = false;
}

}  // namespace zelkor
