// A test oracle: reads a snapshot with libspectrum and prints its registers
// one per line ("pc 32768"), and writes the 48K memory the machine sees
// (0x4000..0xFFFF: RAM banks 5, 2 and, on a 128K machine, the bank paged in
// by port 0x7FFD, else 0) to the second argument.
//   snapdump SNAPSHOT MEMORY_OUT
#include <libspectrum.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: snapdump SNAPSHOT MEMORY_OUT\n");
        return 2;
    }
    if (libspectrum_init() != LIBSPECTRUM_ERROR_NONE) return 1;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    std::vector<libspectrum_byte> data;
    for (int c; (c = std::fgetc(in)) != EOF;) data.push_back(static_cast<libspectrum_byte>(c));
    std::fclose(in);

    libspectrum_snap* snap = libspectrum_snap_alloc();
    if (libspectrum_snap_read(snap, data.data(), data.size(), LIBSPECTRUM_ID_UNKNOWN, argv[1]) !=
        LIBSPECTRUM_ERROR_NONE)
        return 1;
    std::printf("a %u\nf %u\nbc %u\nde %u\nhl %u\n", libspectrum_snap_a(snap), libspectrum_snap_f(snap),
                libspectrum_snap_bc(snap), libspectrum_snap_de(snap), libspectrum_snap_hl(snap));
    std::printf("a_ %u\nf_ %u\nbc_ %u\nde_ %u\nhl_ %u\n", libspectrum_snap_a_(snap), libspectrum_snap_f_(snap),
                libspectrum_snap_bc_(snap), libspectrum_snap_de_(snap), libspectrum_snap_hl_(snap));
    std::printf("ix %u\niy %u\ni %u\nr %u\nsp %u\npc %u\n", libspectrum_snap_ix(snap), libspectrum_snap_iy(snap),
                libspectrum_snap_i(snap), libspectrum_snap_r(snap), libspectrum_snap_sp(snap),
                libspectrum_snap_pc(snap));
    std::printf("iff1 %u\niff2 %u\nim %u\nmachine %d\n", libspectrum_snap_iff1(snap), libspectrum_snap_iff2(snap),
                libspectrum_snap_im(snap), static_cast<int>(libspectrum_snap_machine(snap)));

    const bool paged = (libspectrum_machine_capabilities(libspectrum_snap_machine(snap)) &
                        LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY) != 0;
    const int at_c000 = paged ? (libspectrum_snap_out_128_memoryport(snap) & 0x07) : 0;
    std::printf("paged %d\nbank_c000 %d\n", paged ? 1 : 0, at_c000);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    const int pages[3] = {5, 2, at_c000};  // 0x4000, 0x8000, 0xC000
    for (int page : pages) {
        libspectrum_byte* p = libspectrum_snap_pages(snap, page);
        std::vector<libspectrum_byte> zero(0x4000);
        if (std::fwrite(p ? p : zero.data(), 1, 0x4000, out) != 0x4000) return 1;
    }
    if (std::fclose(out) != 0) return 1;
    libspectrum_snap_free(snap);
    return 0;
}
