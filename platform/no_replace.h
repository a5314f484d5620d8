// Files that must never replace anything: a rename that refuses an existing
// target, and a new file written whole beside its target and then renamed in
// place only when nothing stands there yet, so that even two writers racing
// for one name cannot overwrite each other. Cost: one extra rename and two
// fsyncs per file.
#pragma once
#include <filesystem>
#include <string_view>

#include "platform/files.h"

namespace zelkor::platform {

// Renames FROM to TO unless something stands at TO (errno EEXIST then). A file
// system without the no-replace rename gets a hard link and an unlink, which
// also refuses an existing name.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes BYTES to a temporary file beside TARGET created with MODE (never
// wider), fsyncs it and renames it to TARGET only if nothing stands there; the
// folder is fsynced. On failure the temporary file is gone, anything already
// at TARGET is untouched, and the sentence says why (errno EEXIST when TARGET
// existed).
WriteResult write_new_file(const std::filesystem::path& target, std::string_view bytes, unsigned mode);

}  // namespace zelkor::platform
