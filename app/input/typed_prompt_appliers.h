// Where Enter in a menu command's typed prompt hands the value on: the commands that open a
// prompt register one applier per prompt kind, so the prompt reaches them without knowing
// them. The mesh edit and the site and board commands register theirs from the start of the
// program, beside the application object (shell/app_state.cpp), so every program and test
// that has one finds them, also for a prompt opened by setting its kind. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "generators/deform.h"

namespace zelkor {

// What the prompt held when Enter closed it.
struct TypedPromptEntry {
    std::int32_t kind = 0;
    // The joinery choice the prompt remembers (the board commands' groove, tenon, mortise).
    std::int32_t joinery = 0;
    // The typed value, else the prompt's proposal; never infinite or NaN.
    float value = 0.0f;
    // The prompt's label while it was open.
    std::string label;
    // Kind 2: the deform fitted to the selection while the prompt was still open, and
    // whether it could be fitted.
    bool deform_ready = false;
    DeformSpec deform;
};

using TypedPromptApplier = void (*)(const TypedPromptEntry& entry);

// KIND's applier from now on (null: none; Enter then closes the prompt and does nothing).
void set_typed_prompt_applier(std::int32_t kind, TypedPromptApplier applier);
// KIND's applier, or null.
TypedPromptApplier typed_prompt_applier(std::int32_t kind);

}  // namespace zelkor
