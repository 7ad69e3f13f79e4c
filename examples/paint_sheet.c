/* Paints a sheet and one tree with libtreesheet and writes both as PAM
 * images (netpbm's RGBA format: a short text header, then the pixels).
 *
 *   paint_sheet SEED SHEET.pam TREE.pam COLUMN ROW [NAME=VALUE ...]
 *
 * Each NAME=VALUE is a setting as the command line takes it without dashes:
 * cell-size=48 palette=autumn style=winter alpha-bleed= ...
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <treesheet.h>

/* Writes width x height RGBA pixels, rows stride bytes apart. */
static int write_pam(const char *path, const uint8_t *rgba, int width, int height, size_t stride) {
    FILE *file = fopen(path, "wb");
    int y;
    if (file == NULL) return 0;
    fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
    for (y = 0; y < height; ++y) fwrite(rgba + (size_t)y * stride, 4, (size_t)width, file);
    return fclose(file) == 0;
}

/* Paints the sheet, or the tree at column and row, into a buffer of its own and writes it. */
static int paint_and_write(const ts_settings *settings, int is_tree, uint32_t seed, int column, int row,
                           const char *path) {
    int width, height, status;
    size_t stride;
    uint8_t *rgba;
    status = is_tree ? ts_tree_size(settings, &width, &height) : ts_sheet_size(settings, &width, &height);
    if (status != TS_OK) return status;
    stride = (size_t)width * 4;
    rgba = malloc(stride * (size_t)height);
    if (rgba == NULL) return TS_NO_MEMORY;
    status = is_tree ? ts_paint_tree(settings, seed, column, row, rgba, stride)
                     : ts_paint_sheet(settings, seed, rgba, stride);
    if (status == TS_OK && !write_pam(path, rgba, width, height, stride)) {
        fprintf(stderr, "paint_sheet: cannot write %s\n", path);
        status = TS_CANNOT_CREATE;
    }
    free(rgba);
    return status;
}

int main(int argc, char **argv) {
    ts_settings *settings;
    uint32_t seed;
    int i, status;
    if (argc < 6) {
        fprintf(stderr, "usage: %s SEED SHEET.pam TREE.pam COLUMN ROW [NAME=VALUE ...]\n", argv[0]);
        return 2;
    }
    printf("libtreesheet %d.%d.%d\n", TREESHEET_VERSION_MAJOR, TREESHEET_VERSION_MINOR, TREESHEET_VERSION_PATCH);
    seed = (uint32_t)strtoul(argv[1], NULL, 10);
    settings = ts_settings_new();
    if (settings == NULL) return 1;
    for (i = 6; i < argc; ++i) {
        char *equals = strchr(argv[i], '=');
        if (equals == NULL) {
            fprintf(stderr, "paint_sheet: %s is not NAME=VALUE\n", argv[i]);
            ts_settings_free(settings);
            return 2;
        }
        *equals = '\0';
        status = ts_settings_set(settings, argv[i], equals + 1);
        if (status != TS_OK) {
            fprintf(stderr, "paint_sheet: %s (%s)\n", ts_last_error(settings), ts_status_text(status));
            ts_settings_free(settings);
            return 2;
        }
    }
    status = paint_and_write(settings, 0, seed, 0, 0, argv[2]);
    if (status == TS_OK) status = paint_and_write(settings, 1, seed, atoi(argv[4]), atoi(argv[5]), argv[3]);
    if (status != TS_OK) fprintf(stderr, "paint_sheet: %s (%s)\n", ts_last_error(settings), ts_status_text(status));
    ts_settings_free(settings);
    return status == TS_OK ? 0 : 1;
}
