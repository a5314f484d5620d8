// The writer's temporary files between the safe writer and their own file: the slots the
// termination handler removes, and the folder a target's temporary files go in.
#pragma once
#include <filesystem>

namespace zelkor::platform {

// The folder of TARGET ("." when it names none).
std::filesystem::path folder_of(const std::filesystem::path& target);

// Puts NAME (which must outlive the hold) among the temporary files a termination signal
// removes; its slot, or -1 when every slot is taken.
int hold_temporary(const char* name);
// Takes SLOT's name out of them again (nothing for -1) and sets SLOT to -1.
void let_go_of_temporary(int& slot);

}  // namespace zelkor::platform
