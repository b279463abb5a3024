// Joins the part files of a multi-part download into the target file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StreamDigest;

// Appends every further part file to the first (in the kernel where it can),
// renames the first to the target and checks that the target has the
// expected length. False on any failure (a part missing, a short write, the
// rename); the files are then in an unknown state and must not be used.
// With a digest, which holds the first part's bytes or some of them, the
// rest of the first part and every further part are hashed on the way.
bool JoinParts(const std::vector<std::string>& partPaths, const std::string& targetPath,
               std::int64_t expectedLength, StreamDigest* digest = nullptr);
