/*
 * Turns a directory entry into the ordered list of its clusters and reads file bytes along such a
 * list. file_chain follows the FAT from the entry's first cluster until the size's cluster count
 * is reached. read_file_bytes maps each byte position to a chain index and a position inside that
 * cluster, and merges clusters that are adjacent on disk into one read_clusters call.
 */
#include "atari/file_chain.h"

#include <algorithm>

#include "atari/atari_texts.h"
#include "atari/pc_names.h"

namespace retrodisk {

namespace t = atari_texts;

Result<std::vector<std::uint32_t>> file_chain(const FatVolume& volume, const DirEntry& entry) {
    const VolumeGeometry& g = volume.geometry();
    // The cluster count is the size rounded up to whole clusters: 1025 bytes in 512-byte clusters
    // gives (1025 + 511) / 512 = 3.
    const std::uint64_t count = (std::uint64_t{entry.size} + g.cluster_bytes() - 1) / g.cluster_bytes();
    std::vector<std::uint32_t> chain;
    if (count == 0) return chain;
    if (count > g.cluster_count) return t::broken_chain(pc_name(entry.name, volume.code_page()));
    chain.reserve(static_cast<std::size_t>(count));
    // One flag per cluster number up to last_cluster(). Revisiting a flagged cluster means the
    // chain loops.
    std::vector<bool> seen(static_cast<std::size_t>(g.last_cluster()) + 1, false);
    std::uint32_t c = entry.first_cluster;
    for (;;) {
        // Thanks to the short-circuit, seen is only indexed once is_cluster has accepted c.
        if (!g.is_cluster(c) || seen[c]) return t::broken_chain(pc_name(entry.name, volume.code_page()));
        seen[c] = true;
        chain.push_back(c);
        if (chain.size() == count) return chain;
        const auto next = volume.next_cluster(c);
        if (!next) return t::broken_chain(pc_name(entry.name, volume.code_page()));
        c = *next;
    }
}

Result<void> read_file_bytes(FatVolume& volume, const std::vector<std::uint32_t>& chain, std::uint64_t offset,
                             MutableBytes into) {
    const std::uint32_t cluster_bytes = volume.geometry().cluster_bytes();
    std::vector<std::uint8_t> edge;
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = offset + done;
        std::size_t k = static_cast<std::size_t>(at / cluster_bytes);
        if (k >= chain.size()) return t::volume_read_failed("a read past the file's clusters.");
        const auto within = static_cast<std::size_t>(at % cluster_bytes);
        // The clusters from k on that follow each other on the disk and
        // that this read reaches.
        std::size_t n = 1;
        // Example with 1024-byte clusters, chain [10, 11, 12, 20], offset 1500 and 3000 bytes: k =
        // 1 and within = 476; cluster 12 follows 11, so n = 2. The first pass takes 1572 bytes
        // through edge, the second reads cluster 20 straight into `into`, and the last takes 404
        // bytes through edge.
        while (k + n < chain.size() && chain[k + n] == chain[k] + n &&
               std::uint64_t{n} * cluster_bytes < within + (into.size() - done) && n * cluster_bytes < RUN_BYTES)
            ++n;
        const std::size_t span = n * cluster_bytes;
        const std::size_t take = std::min(span - within, into.size() - done);
        // Only a run read whole from its first byte goes straight into the caller's buffer.
        // Partial runs pass through the edge buffer.
        if (within == 0 && take == span) {
            if (auto read = volume.read_clusters(chain[k], static_cast<std::uint32_t>(n), into.subspan(done, span)); !read)
                return read.error();
        } else {
            edge.resize(span);
            if (auto read = volume.read_clusters(chain[k], static_cast<std::uint32_t>(n), edge); !read)
                return read.error();
            std::copy_n(edge.begin() + static_cast<std::ptrdiff_t>(within), take,
                        into.begin() + static_cast<std::ptrdiff_t>(done));
        }
        done += take;
    }
    return {};
}

}  // namespace retrodisk
