// Tape files: the items of a .tap as the import takes them, one after the
// other to the end of the file or the first error.
// Needs: zx/tape.h
#include "fuzz/fuzz_support.h"
#include "zx/tape.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;
using namespace retrodisk::zx;

namespace {

SeedList seeds() {
    std::array<std::uint8_t, TAPE_HEADER_BODY> header{};
    header[tape_header::TYPE] = 3;
    for (std::size_t i = 0; i < tape_header::NAME_SIZE; ++i) header[tape_header::NAME + i] = 'a' + i;
    header[tape_header::LENGTH] = 6;
    const Seed data = {1, 2, 3, 4, 5, 6};
    Seed headed, headerless, short_block, cut;
    append_tape_block(headed, TAPE_FLAG_HEADER, header);
    append_tape_block(headed, TAPE_FLAG_DATA, data);
    append_tape_block(headerless, TAPE_FLAG_DATA, Seed(300, 0x11));
    append_tape_block(short_block, 0x42, header);
    cut = headed;
    cut.resize(cut.size() - 3);
    return {headed, joined({headed, headerless, short_block}), headerless, short_block, cut, Seed{1, 0}};
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes tap(data, size);
    std::size_t pos = 0;
    while (pos < tap.size()) {
        const std::size_t before = pos;
        const auto item = read_tape_item(tap, pos);
        if (!item) break;
        FUZZ_CHECK(pos > before && pos <= tap.size());
        FUZZ_CHECK(item->body.size() <= TAPE_MAX_DATA);
        // The body lies inside the file.
        FUZZ_CHECK(item->body.empty() || (item->body.data() >= data && item->body.data() + item->body.size() <= data + size));
    }
    return 0;
}
