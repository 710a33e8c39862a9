// The compression libraries the engine runs with (zlib for .gz images,
// libzstd for .zst), as they report themselves at run time.
#pragma once

#include <string>

namespace retrodisk {

struct CompressionLibraryVersions {
    std::string zlib;  // "1.2.13"
    std::string zstd;  // "1.5.4"
};

CompressionLibraryVersions compression_library_versions();

}  // namespace retrodisk
