/*
 * Reports the SHA-256 of the data an imaging operation moved on the error stream, and keeps it
 * beside the image in a NAME.sha256 file. A hash file that cannot be opened, written or flushed is
 * reported with the reason and gives false.
 */
#include "cli/image_hashes.h"

#include <filesystem>

#include "cli/cli_texts.h"
#include "platform/file_device.h"

namespace retrodisk::cli {

void tell_data_hash(const CommandContext& ctx, const ImagingOutcome& outcome) {
    if (outcome.data_sha256) ctx.err << cli_texts::SHA256_OF_DATA << hex_digest(*outcome.data_sha256) << "\n";
}

bool keep_hash_file(const CommandContext& ctx, const std::string& image_path, const Sha256Digest& digest) {
    const std::string hash_path = image_path + ".sha256";
    // The two spaces between digest and name and the bare file name form the line `sha256sum -c`
    // reads when it is run from the image's folder.
    const std::string line =
        hex_digest(digest) + "  " + std::filesystem::path(image_path).filename().string() + "\n";
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    auto file = open_device(hash_path, OpenMode::Create);
    // An open failure is carried into the same Result as a write failure, so one check below
    // reports either; flush runs only after a full write.
    Result<void> kept = file ? write_all(**file, 0, bytes) : Result<void>(file.error());
    if (kept) kept = (*file)->flush();
    if (!kept) {
        const Error& e = kept.error();
        // The detail of the error is preferred; its general text is used only when there is no
        // detail.
        ctx.err << cli_texts::SHA256_NOT_KEPT << hash_path << ": " << (e.detail.empty() ? e.text : e.detail) << "\n";
        return false;
    }
    ctx.err << cli_texts::SHA256_KEPT_IN << hash_path << "\n";
    return true;
}

}  // namespace retrodisk::cli
