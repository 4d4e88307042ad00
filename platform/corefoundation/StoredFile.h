#pragma once
// Platform-internal: reading and writing a file the program keeps between
// runs (preferences, the MIDI server's setup) so that nothing of the user's is
// lost: nothing but a regular file is read, reading never waits, and a new
// file replaces the old whole or not at all.
#include <cstddef>
#include <string>

namespace tw {

enum class StoredRead { Missing, Read, Unusable };

// The file's text. Unusable, with the reason, when it is there but cannot be
// taken: unreadable, not a regular file (a FIFO is refused, not waited on),
// or larger than maxSize.
StoredRead readStoredFile(const std::string& path, size_t maxSize, std::string& text, std::string& reason);

// Writes text to a new file beside path and renames it over path, making the
// folders on the way. Empty on success, else why it failed; then no new file
// is left.
std::string replaceStoredFile(const std::string& path, const std::string& text);

} // namespace tw
