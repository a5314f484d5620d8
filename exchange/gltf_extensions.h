// What a glTF asset asks of the reader beyond plain glTF 2.0: whether it is of a kind the reader
// refuses, and which of its extensions the reader passes over, said in the import's notes.
#pragma once
#include <string>
#include <vector>

#include "core/foundation/json.h"

namespace zelkor {

// Why an asset of another kind than this reader's is not read, empty when it is one.
std::string unread_asset_kind(const JsonValue& root);

// One note per extension the asset uses that the reader passes over, each saying what of it
// was not read.
std::vector<std::string> passed_over_extensions(const JsonValue& root);

}  // namespace zelkor
