/*
 * Asks zlib and libzstd at run time for the version strings they report.
 */
#include "disk/compression_libraries.h"

#include <zlib.h>
#include <zstd.h>

namespace retrodisk {

CompressionLibraryVersions compression_library_versions() {
    return {zlibVersion(), ZSTD_versionString()};
}

}  // namespace retrodisk
