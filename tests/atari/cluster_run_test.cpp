// Runs of clusters: how far a run grows over the clusters handed out.
#include <gtest/gtest.h>

#include <vector>

#include "atari/cluster_run.h"

namespace retrodisk {
namespace {

TEST(ClusterRun, GrowsWhileTheClustersFollowEachOther) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> handed;  // the clusters `next` hands out, in order (0: none)
        std::uint64_t left;
        std::uint32_t most;
        std::uint32_t count;
        std::uint64_t bytes;
        std::optional<std::uint32_t> stray;
    } cases[] = {
        {"one cluster holds what is left", {}, 300, 8, 1, 300, std::nullopt},
        {"adjacent up to the bytes left", {11, 12, 13}, 1500, 8, 3, 1500, std::nullopt},
        {"adjacent up to the most a run holds", {11, 12, 13}, 4096, 2, 2, 1024, std::nullopt},
        {"a gap starts the next run", {11, 20}, 4096, 8, 2, 1024, 20},
        {"nothing more to hand out", {11, 0}, 4096, 8, 2, 1024, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t asked = 0;
        std::vector<std::uint32_t> after;  // what each ask was given as the run's last cluster
        const ClusterRun run = grow_run(10, c.left, 512, c.most, [&](std::uint32_t last) -> std::optional<std::uint32_t> {
            after.push_back(last);
            if (asked >= c.handed.size() || c.handed[asked] == 0) return std::nullopt;
            return c.handed[asked++];
        });
        EXPECT_EQ(run.first, 10u);
        EXPECT_EQ(run.count, c.count);
        EXPECT_EQ(run.bytes, c.bytes);
        EXPECT_EQ(run.stray, c.stray);
        for (std::size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k], 10u + k);
    }
    EXPECT_EQ(clusters_per_run(512), 2048u);
    EXPECT_EQ(clusters_per_run(4u << 20), 1u);
}

}  // namespace
}  // namespace retrodisk
