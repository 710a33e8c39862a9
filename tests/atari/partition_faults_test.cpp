// The partition operations that write, with each of their transfers failing
// in turn: "Write PT" (the backup file, then sector 0), "PT from file" and
// the copy of a partition into an image file. A failure is reported, or it
// did no harm; nothing but sector 0 (or the image file) changes.
#if __has_include("atari/partition_image.h")

#include <gtest/gtest.h>

#include "atari/partition_image.h"
#include "atari/partition_table_write.h"
#include "support/failing_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

constexpr std::size_t S = 512;

std::optional<FaultPlan> on(Transfer t, const std::optional<FaultPlan>& p) {
    return p && p->transfer == t ? p : std::nullopt;
}

TEST(PartitionFaults, CopyIntoAnImageReportsEveryFailedTransfer) {
    const auto disk = patterned_bytes(1000 * S, 11);
    constexpr std::uint64_t START = 100;
    constexpr std::uint32_t SIZE = 2 * 256 + 8;
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "plain");
        const auto expected = swap ? words_swapped(slice(disk, START * S, SIZE * S)) : slice(disk, START * S, SIZE * S);
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice device_memory(disk), target_memory;
                FailingDevice device(device_memory, on(Transfer::Read, plan));
                FailingDevice target(target_memory, plan && plan->transfer != Transfer::Read ? plan : std::nullopt);
                const auto o = copy_partition_to_image(device, START, SIZE, swap, target, quiet_observer());
                if (!o.failure) {
                    EXPECT_EQ(o.copied, SIZE);
                    EXPECT_BYTES_EQ(expected, target_memory.data());
                } else {
                    // What the outcome counts as copied is in the file, byte exact.
                    EXPECT_BYTES_EQ(slice(expected, 0, std::size_t{o.copied} * S),
                                    slice(target_memory.data(), 0, std::size_t{o.copied} * S));
                }
                EXPECT_EQ(device.counts().writes, 0u);
                EXPECT_TRUE(device_memory.data() == disk);
                return {device.counts().reads, target.counts().writes, target.counts().flushes};
            },
            {Transfer::Read, Transfer::Write, Transfer::Flush});
        EXPECT_GT(runs, 10u);
    }
}

// "Write PT": a fault on the Device (reading and writing sector 0) or on the
// backup file.
TEST(PartitionFaults, WritePtWritesSectorZeroOnlyAfterAWholeBackup) {
    const auto disk = patterned_bytes(64 * S, 13);
    const std::vector<FoundPartition> rows = {{2, 30, false}, {32, 20, false}};
    Sector0 fresh{};
    std::copy_n(disk.begin(), S, fresh.begin());
    Sector0 expected = fresh;
    ASSERT_EQ(fill_root_entries(expected, rows), 2);

    for (bool fault_on_backup : {false, true}) {
        SCOPED_TRACE(fault_on_backup ? "faults on the backup file" : "faults on the device");
        sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice device_memory(disk), backup_memory;
                FailingDevice device(device_memory, fault_on_backup ? std::nullopt : plan);
                FailingDevice backup(backup_memory, fault_on_backup ? plan : std::nullopt);
                Sector0 sector0 = fresh;
                const auto r = write_partition_table(device, sector0, rows, backup);
                const auto now = slice(device_memory.data(), 0, S);
                if (r) {
                    EXPECT_EQ(r->filled, 2);
                    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), now);
                    EXPECT_BYTES_EQ(slice(disk, 0, S), backup_memory.data());
                } else {
                    EXPECT_FALSE(r.error().text.empty());
                    // The working copy stays what the disk held before.
                    EXPECT_TRUE(sector0 == fresh);
                    // Sector 0 is only touched once the backup is whole.
                    if (backup_memory.data() != slice(disk, 0, S)) {
                        EXPECT_BYTES_EQ(slice(disk, 0, S), now);
                    }
                }
                EXPECT_EQ(changed_outside(disk, device_memory.data(), 0, S), "");
                const FailingDevice& failing = fault_on_backup ? backup : device;
                return failing.counts();
            },
            fault_on_backup ? std::vector<Transfer>{Transfer::Write, Transfer::Flush}
                            : std::vector<Transfer>{Transfer::Read, Transfer::Write, Transfer::Flush});
    }
}

TEST(PartitionFaults, PtFromFileReportsAFailedWriteOrFlush) {
    const auto disk = patterned_bytes(64 * S, 17);
    Sector0 table{};
    const auto file = patterned_bytes(S, 19);
    std::copy(file.begin(), file.end(), table.begin());
    sweep_faults(
        [&](std::optional<FaultPlan> plan) -> TransferCounts {
            MemoryDevice device_memory(disk);
            FailingDevice device(device_memory, plan);
            const auto r = restore_partition_table(device, table);
            if (r) {
                EXPECT_BYTES_EQ(file, slice(device_memory.data(), 0, S));
            }
            EXPECT_EQ(!r, plan.has_value());
            EXPECT_EQ(changed_outside(disk, device_memory.data(), 0, S), "");
            return device.counts();
        },
        {Transfer::Write, Transfer::Flush});
}

}  // namespace
}  // namespace retrodisk

#endif
