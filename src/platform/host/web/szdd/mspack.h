// The page's SZDD decompressor, with the calls EXPAND makes of the system's decompression
// library (the page cannot link that library): open a compressed file, read its header,
// extract it to a file, close it.
#pragma once
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MSPACK_ERR_OK 0
#define MSPACK_ERR_ARGS 1
#define MSPACK_ERR_OPEN 2
#define MSPACK_ERR_READ 3
#define MSPACK_ERR_WRITE 4
#define MSPACK_ERR_SIGNATURE 7
#define MSPACK_ERR_DATAFORMAT 8
#define MSPACK_ERR_NOMEMORY 10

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

struct msszdd_decompressor* mspack_create_szdd_decompressor(void* system);
void mspack_destroy_szdd_decompressor(struct msszdd_decompressor* self);

#ifdef __cplusplus
}
#endif
