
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
  // The settings the options take, from the program's option table.
  const settings = JSON.parse(core.UTF8ToString(core._tsw_settings_table()));
  const settingsTable = new Map(settings.map((setting) => [setting.name, setting]));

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

  // How a value a caller gave is shown in a refusal: NaN as NaN, text in quotes.
  function shown(value) {
    if (typeof value === 'string') return JSON.stringify(value);
    if (value === null || ['number', 'bigint', 'boolean', 'undefined'].includes(typeof value)) return String(value);
    if (Array.isArray(value)) return 'an array';
    return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
  }

  // A whole number, as a number or its decimal text, from min to max; else
  // a TreesheetError naming what, with status.
  function wholeNumber(value, what, min, max, accepted, status) {
    const number = typeof value === 'string' && /^[+-]?[0-9]+$/.test(value.trim()) ? Number(value.trim()) : value;
    if (typeof number !== 'number' || !Number.isInteger(number) || number < min || number > max) {
      throw new TreesheetError(`bad ${what} ${shown(value)}: accepted: ${accepted}`, status, what);
    }
    return number;
  }

  // The seed as the command line reads it: an integer from -2^31 to 2^32 - 1,
  // taken as its 32 bits.
  function seedOf(seed) {
    return wholeNumber(seed, 'seed', -2147483648, 4294967295, 'an integer from -2147483648 to 4294967295', 9) >>> 0;
  }

  // A tree's column or row in the sheet's grid: whole, and an int of C; the
  // library says which ones the grid has.
  function placeOf(value, what) {
    return wholeNumber(value, what, -2147483648, 2147483647,
      `a whole number, the tree's ${what} in the sheet's grid counted from 0`, 11);
  }

  // A setting's value as the command line's word. Text is taken as it is;
  // a number where a number or a word is (48, 37.5, a size class of 2), not
  // where a file is named; true and false turn a flag on and off. Any other
  // value, an object say, is refused naming the option. A name that is no
  // setting is refused by its name, whatever its value.
  function wordOf(name, value) {
    const setting = settingsTable.get(name);
    if (!setting) return typeof value === 'object' || typeof value === 'function' ? '' : String(value);
    if (typeof value === 'string') return value;
    if (typeof value === 'boolean') return value ? '' : 'false';
    const number = typeof value === 'number' || typeof value === 'bigint';
    if (number && setting.kind !== 'file') return String(value);
    const forms = setting.kind === 'file' ? 'text' : setting.kind === 'flag' ? 'text, a number, true or false'
      : 'text or a number';
    throw new TreesheetError(`bad value ${shown(value)} for --${name}: not ${forms}; accepted: ${setting.accepted}`,
      9, name);
  }

  // The settings an options object gives, as [name, word] in its order:
  // only its own keys (a name Object.prototype has is a name like any
  // other, and a '__proto__' key from JSON.parse is that key), each file's
  // content written where its setting names it.
  function settingsOf(options) {
    const given = new Map(Object.entries(options ?? {}).filter(([, value]) => value !== undefined && value !== null));
    const words = new Map();
    for (const [name, value] of given) {
      if (!Object.hasOwn(kFileContents, name)) words.set(name, wordOf(name, value));
    }
    for (const [key, setting] of Object.entries(kFileContents)) {
      if (!given.has(key)) continue;
      const data = given.get(key);
      if (typeof data !== 'string' && !(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)) {
        throw new TreesheetError(`bad value ${shown(data)} for ${key}: not a file's content; accepted: the text of ` +
          `the file ${setting} names, as a string, or its bytes as an ArrayBuffer or a typed array`, 9, key);
      }
      const name = words.get(setting) ?? kDefaultFileNames[setting];
      const path = name.startsWith('/') ? name : `${kInputFolder}/${name}`;
      writeFile(path, ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : data);
      words.set(setting, path);
    }
    return [...words];
  }

  // A settings handle with every option set, given to body, freed
  // afterwards. The options are set at once and read together, as the
  // command line reads its line: their order does not matter.
  function withSettings(options, body) {
    const given = settingsOf(options);
    const handle = core._ts_settings_new();
    if (!handle) throw new TreesheetError('out of memory', 5);
    const strings = [];
    const table = core._malloc(Math.max(1, given.length) * 8 + 4);
    try {
      given.forEach(([name, text], i) => {
        strings.push(cString(name), cString(text));
        core.HEAPU32[(table >> 2) + i] = strings[2 * i];
        core.HEAPU32[(table >> 2) + given.length + i] = strings[2 * i + 1];
      });
      const refusedPlace = table + given.length * 8;
      const status = core._tsw_settings_set_all(handle, table, table + given.length * 4, given.length,
        refusedPlace);
      if (status !== kStatusOk) fail(handle, status, given[core.HEAPU32[refusedPlace >> 2]]?.[0]);
      return body(handle);
    } finally {
      for (const pointer of strings) core._free(pointer);
      core._free(table);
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
    settings,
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
    // { width, height, rgba }: the tree SEED:COLUMN:ROW in its square, as --trees makes it;
    // with a variant ('winter', 'fall', ...), in that state at frame (0 unless given).
    paintTree(options, seed, column, row, variant, frame) {
      const s = seedOf(seed ?? 0);
      const c = placeOf(column ?? 0, 'column');
      const r = placeOf(row ?? 0, 'row');
      if (variant === undefined || variant === null) {
        return withSettings(options, (handle) =>
          painted(handle, core._ts_tree_size, (pointer, stride) => core._ts_paint_tree(handle, s, c, r, pointer, stride)));
      }
      const f = wholeNumber(frame ?? 0, 'frame', -2147483648, 2147483647,
        'a whole number, the frame of the variant counted from 0', 11);
      return withSettings(options, (handle) => {
        const name = cString(String(variant));
        try {
          return painted(handle, core._ts_tree_size, (pointer, stride) =>
            core._ts_paint_tree_variant(handle, s, c, r, name, f, pointer, stride));
        } finally {
          core._free(name);
        }
      });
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
