/* The boundary between the program and its preview module
   (libtreesheet-preview.so, loaded only when an animated preview is asked
   for, so that other runs never load the GIF and WebP libraries). Only plain
   C types cross it. */
#ifndef TREESHEET_OUTPUT_PREVIEW_MODULE_H
#define TREESHEET_OUTPUT_PREVIEW_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TREESHEET_PREVIEW_ABI 1

/* Takes size bytes of the file being written; returns 1 when they were taken. */
typedef int (*TreesheetPreviewWrite)(void* context, const void* data, size_t size);

typedef struct TreesheetPreviewFunctions {
    int abi; /* TREESHEET_PREVIEW_ABI */
    /* Encode count frames of width * height pixels (0xAARRGGBB, row 0 at the
       top, alpha 0 or 255), frame i shown for delaysMs[i], looping forever.
       Return 1, or 0 with the cause in error (errorSize bytes, terminated). */
    int (*write_gif)(const uint32_t* const* frames, int count, int width, int height, const int* delaysMs,
                     TreesheetPreviewWrite write, void* context, char* error, size_t errorSize);
    int (*write_webp)(const uint32_t* const* frames, int count, int width, int height, const int* delaysMs,
                      TreesheetPreviewWrite write, void* context, char* error, size_t errorSize);
} TreesheetPreviewFunctions;

#define TREESHEET_PREVIEW_ENTRY "treesheet_preview_functions"
const TreesheetPreviewFunctions* treesheet_preview_functions(void);

#ifdef __cplusplus
}
#endif

#endif
