// Files written so that nothing already on disk is lost or written through by accident.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace toolfiles {

// Writes the whole range to the descriptor, going on after interruptions and short writes.
// Returns false with errno telling why.
bool writeAll(int fd, const void* bytes, size_t size);

// A new, empty file under a fresh name beside target ("<target>.XXXXXX": it cannot have existed
// and is never a symlink), open for writing, with the permissions a new file would get. Returns
// its descriptor and sets temporary, or returns -1 with why naming target.
int openTemporaryBeside(const std::string& target, std::string& temporary, std::string& why);

// Closes a descriptor from openTemporaryBeside; false with errno set when the last bytes failed.
bool closeTemporary(int fd);

// A file of the given bytes under a fresh name beside target, readable as a new file would be.
// Returns its path, or an empty string with why naming target.
std::string writeTemporaryBeside(const std::string& target, const void* bytes, size_t size, std::string& why);

// Whether target may be replaced: it does not exist, or it is a regular file or a symlink (the
// link itself is replaced, never the file it points to). Otherwise why names it.
bool replaceable(const std::string& target, std::string& why);

// Whether target may receive a new file: it does not exist or it is a regular file; a symlink,
// a directory, a FIFO or a device is refused, with why naming target.
bool newOrRegularFile(const std::string& target, std::string& why);

// Moves each temporary file onto its target, in order. Renames are atomic: each target holds
// either its old or its new bytes. On failure the temporaries not yet moved are removed.
bool moveIntoPlace(const std::vector<std::pair<std::string, std::string>>& temporaryAndTarget, std::string& why);

// The bytes written to path through a temporary beside it and one rename: an existing file of
// that name is replaced whole or not at all, a symlink there is replaced rather than followed.
bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& why);

}  // namespace toolfiles
