// Finding nodes by name terms or by an identifier embedded in their names,
// letter case folded (ASCII, Latin-1, Latin Extended-A and the Vietnamese
// letters): the search of the find dialog and of the console's find-name.
// Cost: one iterative walk of the tree, each name folded once.
#pragma once

#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

// The pieces of QUERY between ";" characters, each trimmed of spaces and tabs
// at both ends, empty pieces dropped.
std::vector<std::string> split_query_terms(const std::string& query);

// Small letters for the capitals of the table the search uses; every other
// code point (and any byte that starts no sequence) as it is.
std::string fold_case_utf8(const std::string& text);

// Every node below ROOT (never ROOT itself), in depth-first pre-order, whose
// folded name holds one of the folded terms: by name, the term anywhere; by
// identifier, "__" + term + "." or "[" + term + "]". Each node once.
std::vector<SceneNode*> find_nodes_by_query(const SceneNode& root, const std::string& query,
                                            bool by_identifier);

}  // namespace zelkor
