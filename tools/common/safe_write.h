// Files written so that nothing already on disk is lost or written through by accident.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace toolfiles {

// A file of the given bytes under a fresh name beside target ("<target>.XXXXXX", made with
// mkstemp: it cannot have existed and is never a symlink), readable as a new file would be.
// Returns its path, or an empty string with why naming target.
std::string writeTemporaryBeside(const std::string& target, const void* bytes, size_t size, std::string& why);

// Whether target may be replaced: it does not exist, or it is a regular file or a symlink (the
// link itself is replaced, never the file it points to). Otherwise why names it.
bool replaceable(const std::string& target, std::string& why);

// Moves each temporary file onto its target, in order. Renames are atomic: each target holds
// either its old or its new bytes. On failure the temporaries not yet moved are removed.
bool moveIntoPlace(const std::vector<std::pair<std::string, std::string>>& temporaryAndTarget, std::string& why);

// The bytes written to path through a temporary beside it and one rename: an existing file of
// that name is replaced whole or not at all, a symlink there is replaced rather than followed.
bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& why);

}  // namespace toolfiles
