/* The least the system needs to move a tree of files into or out of a disk
 * image: no file system work at all, only what every tool must do per file.
 * bench/run times it beside the extraction and adding pairs, so that their
 * ratios can be read against what the machine allows.
 *
 *   floor get IMAGE OFFSET LIST DEST   each "SIZE PATH" line of LIST: create
 *       DEST/PATH (and its folders), copy SIZE bytes of IMAGE into it inside
 *       the kernel, close it, set its modification time. The bytes come
 *       from OFFSET on, each file at the next 8 KiB boundary (a cluster).
 *   floor put IMAGE OFFSET LIST        each PATH line of LIST: open it, copy
 *       it whole into IMAGE inside the kernel at the next 8 KiB boundary
 *       from OFFSET, close it.
 *
 * Linux only (copy_file_range). Exits 1 with a message on any failure. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define CLUSTER 8192

static int fail(const char* what, const char* path) {
    fprintf(stderr, "floor: %s %s: %s\n", what, path, strerror(errno));
    return 1;
}

static int copy_all(int from, off_t in, int to, off_t out, size_t left, const char* path) {
    while (left > 0) {
        ssize_t n = copy_file_range(from, &in, to, &out, left, 0);
        if (n <= 0) return fail("copy", path);
        left -= (size_t)n;
    }
    return 0;
}

/* Makes the folders above `path` that the last file's did not share. */
static int make_parents(char* path, char* made) {
    char* slash = strrchr(path, '/');
    if (!slash) return 0;
    *slash = 0;
    if (strcmp(path, made) != 0) {
        for (char* p = path + 1; *p; ++p)
            if (*p == '/') {
                *p = 0;
                if (mkdir(path, 0777) != 0 && errno != EEXIST) return fail("mkdir", path);
                *p = '/';
            }
        if (mkdir(path, 0777) != 0 && errno != EEXIST) return fail("mkdir", path);
        strcpy(made, path);
    }
    *slash = '/';
    return 0;
}

int main(int argc, char** argv) {
    int get = argc == 6 && strcmp(argv[1], "get") == 0, put = argc == 5 && strcmp(argv[1], "put") == 0;
    if (!get && !put) {
        fprintf(stderr, "usage: floor get IMAGE OFFSET LIST DEST | floor put IMAGE OFFSET LIST\n");
        return 2;
    }
    int image = open(argv[2], get ? O_RDONLY : O_RDWR);
    if (image < 0) return fail("open", argv[2]);
    off_t at = (off_t)strtoll(argv[3], NULL, 10);
    FILE* list = fopen(argv[4], "r");
    if (!list) return fail("open", argv[4]);
    char line[8192], path[8192 + 4096], made[sizeof path] = "";
    while (fgets(line, sizeof line, list)) {
        line[strcspn(line, "\n")] = 0;
        if (get) {
            char* space = strchr(line, ' ');
            if (!space) continue;
            *space = 0;
            size_t size = (size_t)strtoull(line, NULL, 10);
            snprintf(path, sizeof path, "%s/%s", argv[5], space + 1);
            if (make_parents(path, made)) return 1;
            int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (file < 0) return fail("create", path);
            if (copy_all(image, at, file, 0, size, path)) return 1;
            if (close(file) != 0) return fail("close", path);
            struct timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
            if (utimensat(AT_FDCWD, path, times, 0) != 0) return fail("set the time of", path);
            at += (off_t)((size + CLUSTER - 1) / CLUSTER * CLUSTER);
        } else {
            int file = open(line, O_RDONLY | O_CLOEXEC);
            struct stat st;
            if (file < 0 || fstat(file, &st) != 0) return fail("open", line);
            if (copy_all(file, 0, image, at, (size_t)st.st_size, line)) return 1;
            close(file);
            at += (off_t)((st.st_size + CLUSTER - 1) / CLUSTER * CLUSTER);
        }
    }
    return 0;
}
