// The importer opens only files it can trust: a named pipe, a device or a socket as a
// source or a style would block the import or feed it without end, so each is opened
// without blocking and checked before GDAL or the style parser sees it.
#pragma once

#include <cstdint>
#include <string>

namespace qx::import {

// What a path is when it is no regular file ("a named pipe", "a character device",
// ...), empty for a regular file. Throws InputError when it cannot be opened.
std::string SpecialKindOf(const std::string& path, bool folderAllowed);

// The whole of a regular file of at most maxBytes. Throws InputError naming the file
// when it is missing, special, larger, or cannot be read.
std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what);

// Checks a source before GDAL opens it: a regular file or a folder (some formats are
// folders of files); GDAL's own virtual paths (/vsizip/ ...) are left to GDAL.
// Throws InputError naming the file.
void CheckSourcePath(const std::string& path);

}  // namespace qx::import
