/* The boundary between the program and its window module
   (libtreesheet-window.so, loaded only when a window is wanted). Only plain
   C types and functions cross it: the program and the module may each carry
   their own C++ runtime, so no C++ object, exception or allocation may pass. */
#ifndef TREESHEET_DISPLAY_WINDOW_MODULE_H
#define TREESHEET_DISPLAY_WINDOW_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TREESHEET_WINDOW_ABI 1

typedef struct TreesheetWindow TreesheetWindow;

enum TreesheetEventKind {
    TREESHEET_EVENT_NONE = 0,
    TREESHEET_EVENT_KEY = 1,   /* key: a lowercase letter, digit or one of the codes below */
    TREESHEET_EVENT_CLICK = 2, /* x, y: the clicked pixel of the shown buffer */
    TREESHEET_EVENT_CLOSE = 3, /* the window's close box */
    TREESHEET_EVENT_EXPOSE = 4 /* the window needs showing again */
};

enum TreesheetKey {
    TREESHEET_KEY_BACKSPACE = 8,
    TREESHEET_KEY_RETURN = 13,
    TREESHEET_KEY_ESCAPE = 27,
    TREESHEET_KEY_SPACE = 32,
    TREESHEET_KEY_PLUS = 43,
    TREESHEET_KEY_MINUS = 45
};

enum TreesheetModifier { TREESHEET_MOD_SHIFT = 1, TREESHEET_MOD_CTRL = 2 };

typedef struct TreesheetEvent {
    int kind;
    int key;
    int modifiers;
    int x;
    int y;
} TreesheetEvent;

typedef struct TreesheetWindowFunctions {
    int abi; /* TREESHEET_WINDOW_ABI */
    /* A visible, fixed-size window centred on the desktop, width * zoom by
       height * zoom, titled title. Null with the cause in error (errorSize
       bytes, terminated) when none can be made. */
    TreesheetWindow* (*open)(int width, int height, int zoom, const char* title, char* error, size_t errorSize);
    /* Shows width * height pixels (0xAARRGGBB, row 0 at the top), scaled by
       the zoom with nearest neighbour. */
    void (*show)(TreesheetWindow* window, const uint32_t* pixels, int width, int height);
    void (*set_title)(TreesheetWindow* window, const char* title);
    /* Makes the client area width * zoom by height * zoom; 0 on failure. */
    int (*resize)(TreesheetWindow* window, int width, int height, int zoom);
    /* Waits up to timeoutMs (0: only what is queued) for the next event
       the program cares about; returns 0 and kind NONE when there is none. */
    int (*next_event)(TreesheetWindow* window, int timeoutMs, TreesheetEvent* event);
    void (*close)(TreesheetWindow* window);
} TreesheetWindowFunctions;

/* The module's one exported symbol. */
#define TREESHEET_WINDOW_ENTRY "treesheet_window_functions"
const TreesheetWindowFunctions* treesheet_window_functions(void);

#ifdef __cplusplus
}
#endif

#endif
