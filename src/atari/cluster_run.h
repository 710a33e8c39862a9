// Runs of clusters that follow each other on the disk: a file's data moves
// a run at a time, in one transfer of up to RUN_BYTES, whether it is read
// along the file's chain or written into clusters just taken.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "atari/fat_volume.h"

namespace retrodisk {

struct ClusterRun {
    std::uint32_t first = 0;  // the run's first cluster
    std::uint32_t count = 1;  // clusters in the run
    std::uint64_t bytes = 0;  // bytes of the file the run holds
    // A cluster handed out that does not follow the run: it starts the next one.
    std::optional<std::uint32_t> stray;
};

// Clusters in a run of at most RUN_BYTES, and at least one.
inline std::uint32_t clusters_per_run(std::uint64_t cluster_bytes) {
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, RUN_BYTES / cluster_bytes));
}

// The run that starts at cluster `first`, with `left` bytes of the file
// still to move. It grows by the clusters `next` hands out (asked with the
// run's last cluster; nothing ends the run) while each is the one right
// after the run, the run is shorter than `most` clusters and holds less
// than `left` bytes.
template <class NextCluster>
ClusterRun grow_run(std::uint32_t first, std::uint64_t left, std::uint64_t cluster_bytes, std::uint32_t most,
                    NextCluster next) {
    ClusterRun run{first, 1, std::min(left, cluster_bytes), std::nullopt};
    while (run.bytes < left && run.count < most) {
        const std::optional<std::uint32_t> c = next(first + run.count - 1);
        if (!c) break;
        if (*c != first + run.count) {
            run.stray = c;
            break;
        }
        ++run.count;
        run.bytes += std::min(left - run.bytes, cluster_bytes);
    }
    return run;
}

}  // namespace retrodisk
