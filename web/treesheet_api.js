
// The module's API over the C interface (treesheet.h): options are an object
// of the command line's names and value words, as the C library takes them.
//
//   import createTreesheet from './treesheet.mjs';
//   const ts = await createTreesheet();
//   const { width, height, rgba } = ts.paintSheet({ 'cell-size': '48', palette: 'green' }, 7);
//
// Files a setting names (style, palette-file, quantize) are read from the
// module's own file system: writeFile(name, textOrBytes) puts one there, or
// give its content beside its name as 'style-text', 'palette-file-data' or
// 'quantize-data'. A refused setting throws a TreesheetError carrying the
// command line's message, the status code and the option.

const kStatusOk = 0;

export class TreesheetError extends Error {
  constructor(message, status, option) {
    super(message);
    this.name = 'TreesheetError';
    this.status = status;
    this.option = option;
  }
}

// Option keys that carry a file's content rather than a setting, and the
// setting that names the file.
const kFileContents = { 'style-text': 'style', 'palette-file-data': 'palette-file', 'quantize-data': 'quantize' };
const kDefaultFileNames = { style: 'style.toml', 'palette-file': 'palette.hex', quantize: 'quantize.hex' };
// Where files handed over with an option go in the module's file system.
const kInputFolder = '/input';

export default async function createTreesheet(moduleOptions = {}) {
  const core = await createTreesheetCore(moduleOptions);
  const utf8 = new TextEncoder();

  function cString(text) {
    const bytes = utf8.encode(String(text));
    const pointer = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, pointer);
    core.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  function statusText(status) {
    return core.UTF8ToString(core._ts_status_text(status));
  }

  function fail(handle, status, option) {
    const message = handle ? core.UTF8ToString(core._ts_last_error(handle)) : '';
    throw new TreesheetError(message || statusText(status), status, option);
  }

  function writeFile(path, data) {
    const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '';
    if (folder) core.FS.mkdirTree(folder);
    core.FS.writeFile(path, typeof data === 'string' ? data : new Uint8Array(data));
  }

  // The seed as the command line reads it: an integer from -2^31 to 2^32 - 1,
  // taken as its 32 bits.
  function seedOf(seed) {
    const value = typeof seed === 'string' && /^[+-]?[0-9]+$/.test(seed.trim()) ? Number(seed.trim()) : seed;
    if (!Number.isInteger(value) || value < -2147483648 || value > 4294967295) {
      throw new TreesheetError(`bad seed ${JSON.stringify(seed)}: accepted: an integer from -2147483648 to 4294967295`,
        9, 'seed');
    }
    return value >>> 0;
  }

  // A settings handle with every option set, given to body, freed afterwards.
  function withSettings(options, body) {
    const handle = core._ts_settings_new();
    if (!handle) throw new TreesheetError('out of memory', 5);
    try {
      const entries = Object.entries(options ?? {}).filter(([, value]) => value !== undefined && value !== null);
      const given = Object.fromEntries(entries);
      for (const [key, setting] of Object.entries(kFileContents)) {
        if (!(key in given)) continue;
        const name = given[setting] ?? kDefaultFileNames[setting];
        const path = name.startsWith('/') ? name : `${kInputFolder}/${name}`;
        writeFile(path, given[key]);
        given[setting] = path;
      }
      for (const [name, value] of Object.entries(given)) {
        if (name in kFileContents) continue;
        const text = value === true ? '' : value === false ? 'false' : String(value);
        const namePointer = cString(name);
        const valuePointer = cString(text);
        const status = core._ts_settings_set(handle, namePointer, valuePointer);
        core._free(namePointer);
        core._free(valuePointer);
        if (status !== kStatusOk) fail(handle, status, name);
      }
      return body(handle);
    } finally {
      core._ts_settings_free(handle);
    }
  }

  function sizeOf(handle, sizeFunction) {
    const place = core._malloc(8);
    try {
      const status = sizeFunction(handle, place, place + 4);
      if (status !== kStatusOk) fail(handle, status);
      return { width: core.HEAP32[place >> 2], height: core.HEAP32[(place >> 2) + 1] };
    } finally {
      core._free(place);
    }
  }

  // Paints through paint(handle, pointer, stride) into memory of the size
  // sizeFunction gives, and copies the pixels out.
  function painted(handle, sizeFunction, paint) {
    const { width, height } = sizeOf(handle, sizeFunction);
    const stride = width * 4;
    const pointer = core._malloc(stride * height);
    if (!pointer) throw new TreesheetError('out of memory', 5);
    try {
      const status = paint(pointer, stride);
      if (status !== kStatusOk) fail(handle, status);
      const rgba = new Uint8ClampedArray(stride * height);
      rgba.set(core.HEAPU8.subarray(pointer, pointer + stride * height));
      return { width, height, rgba };
    } finally {
      core._free(pointer);
    }
  }

  return {
    version: kTreesheetVersion,
    // The shipped styles' TOML text, by name.
    shippedStyles: kShippedStyles,
    // Every setting the options take, from the program's option table (the
    // options that shape the sheet; the others are refused):
    // { name, kind (flag, integer, real, word, file, trees, text), valueName,
    // purpose, accepted, default, words, extensions, min, max }.
    settings: JSON.parse(core.UTF8ToString(core._tsw_settings_table())),
    TreesheetError,
    writeFile,
    // The sheet's size in pixels for the options, without painting.
    sheetSize: (options) => withSettings(options, (handle) => sizeOf(handle, core._ts_sheet_size)),
    treeSize: (options) => withSettings(options, (handle) => sizeOf(handle, core._ts_tree_size)),
    // { width, height, rgba }: the sheet of seed, pixel for pixel the
    // program's PNG for the same options and --seed.
    paintSheet(options, seed) {
      const s = seedOf(seed ?? 0);
      return withSettings(options, (handle) =>
        painted(handle, core._ts_sheet_size, (pointer, stride) => core._ts_paint_sheet(handle, s, pointer, stride)));
    },
    // { width, height, rgba }: the tree SEED:COLUMN:ROW in its square, as --trees makes it.
    paintTree(options, seed, column, row) {
      const s = seedOf(seed ?? 0);
      return withSettings(options, (handle) =>
        painted(handle, core._ts_tree_size,
          (pointer, stride) => core._ts_paint_tree(handle, s, column | 0, row | 0, pointer, stride)));
    },
    // The JSON atlas the program writes with --atlas for the same options
    // and seed, naming imageName.
    atlasJson(options, seed, imageName = 'Trees.png') {
      const s = seedOf(seed ?? 0);
      return withSettings(options, (handle) => {
        const name = cString(imageName);
        const lengthPlace = core._malloc(4);
        try {
          core._ts_atlas_json(handle, s, name, 0, 0, lengthPlace);
          const length = core.HEAPU32[lengthPlace >> 2];
          const text = core._malloc(length + 1);
          try {
            const status = core._ts_atlas_json(handle, s, name, text, length + 1, lengthPlace);
            if (status !== kStatusOk) fail(handle, status);
            return core.UTF8ToString(text, length);
          } finally {
            core._free(text);
          }
        } finally {
          core._free(lengthPlace);
          core._free(name);
        }
      });
    },
    statusText,
  };
}
