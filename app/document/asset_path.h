// Paths of texture and other asset files as models and catalogues name them: which of them are
// absolute (also the drive and network forms of files made on other systems), and the file such
// a path names, looked up under the asset folder when relative. A relative path never leaves
// the asset folder (links resolved) and the answer is always a regular file or nothing.
// Cost: one or two file-status calls and one canonicalisation per path.
#pragma once
#include <string>
#include <string_view>

namespace zelkor {

// True when PATH begins with "/", with a drive letter, ":" and "\" or "/", or with "\\" (a
// network server's prefix). A drive and ":" followed by anything else, a single "\" and every
// other path are relative.
bool texture_path_is_absolute(std::string_view path);

// The file to read for PATH, a texture path taken from a model or a catalogue:
// - "" for an empty path, a path holding a zero byte, and the drive and network forms (they
//   name nothing on this system);
// - a path beginning with "/" unchanged when it names a regular file or nothing at all (the
//   read then fails), "" when it names a folder, a device, a pipe or a socket;
// - a relative path: the regular file it names under the asset folder (links resolved, never
//   outside the folder, "../" included), else "". It is never looked up from the working
//   folder, which a path read from a file has no business naming.
std::string resolve_asset_path(std::string_view path);
// The same lookup under FOLDER instead of the asset folder.
std::string resolve_asset_path_under(const std::string& folder, std::string_view path);

}  // namespace zelkor
