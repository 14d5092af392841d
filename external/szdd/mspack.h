// The page's SZDD decompressor, with the calls EXPAND makes of the system's decompression
// library (the page cannot link that library): open a compressed file, read its header,
// extract it to a file, close it, all through the caller's mspack_system file callbacks.
#pragma once
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MSPACK_ERR_OK 0
#define MSPACK_ERR_ARGS 1
#define MSPACK_ERR_OPEN 2
#define MSPACK_ERR_READ 3
#define MSPACK_ERR_WRITE 4
#define MSPACK_ERR_SEEK 5
#define MSPACK_ERR_NOMEMORY 6
#define MSPACK_ERR_SIGNATURE 7
#define MSPACK_ERR_DATAFORMAT 8

#define MSPACK_SYS_OPEN_READ 0
#define MSPACK_SYS_OPEN_WRITE 1
#define MSPACK_SYS_OPEN_UPDATE 2
#define MSPACK_SYS_OPEN_APPEND 3

#define MSPACK_SYS_SEEK_START 0
#define MSPACK_SYS_SEEK_CUR 1
#define MSPACK_SYS_SEEK_END 2

// A file as the caller's open() hands it out; what it holds is the caller's business.
struct mspack_file;

// The caller's file and memory access, member for member as the library declares it.
struct mspack_system {
    struct mspack_file* (*open)(struct mspack_system* self, const char* filename, int mode);
    void (*close)(struct mspack_file* file);
    int (*read)(struct mspack_file* file, void* buffer, int bytes);
    int (*write)(struct mspack_file* file, void* buffer, int bytes);
    int (*seek)(struct mspack_file* file, off_t offset, int mode);
    off_t (*tell)(struct mspack_file* file);
    void (*message)(struct mspack_file* file, const char* format, ...);
    void* (*alloc)(struct mspack_system* self, size_t bytes);
    void (*free)(void* ptr);
    void (*copy)(void* src, void* dest, size_t bytes);
    void* null_ptr;
};

struct msszddd_header {
    int format;         // 0 for the normal SZDD format
    off_t length;       // the uncompressed length the header announces
    char missing_char;  // the name's last character, 0 when not recorded
};

struct msszdd_decompressor {
    struct msszddd_header* (*open)(struct msszdd_decompressor* self, const char* filename);
    void (*close)(struct msszdd_decompressor* self, struct msszddd_header* header);
    int (*extract)(struct msszdd_decompressor* self, struct msszddd_header* header, const char* filename);
    int (*last_error)(struct msszdd_decompressor* self);
};

// The page's decoder needs the caller's system: a null one gives no decompressor.
struct msszdd_decompressor* mspack_create_szdd_decompressor(struct mspack_system* system);
void mspack_destroy_szdd_decompressor(struct msszdd_decompressor* self);

#ifdef __cplusplus
}
#endif
