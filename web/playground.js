// The playground: controls made from the program's option table, the sheet
// painted by the WebAssembly module on every change, picking, downloads, and
// the settings in the page's address as the command line names them.
import createTreesheet from './treesheet.mjs';
import { encodePng } from './png_encoder.js';

const groups = [
  { title: 'Sheet', names: ['width', 'height', 'columns', 'rows', 'cell-size'] },
  { title: 'Style', names: ['style', 'look', 'palette', 'layout', 'size-class', 'blob-shape', 'palette-file',
    'quantize'], rest: true },
  { title: 'Layout for engines', names: ['margin', 'spacing', 'extrude', 'alpha-bleed'] },
  { title: 'Swaying trees', names: ['frames', 'sway', 'fps'] },
  { title: 'Picked trees', names: ['trees'] },
];
// File contents travel beside the setting that names the file.
const contentKeys = { style: 'style-text', 'palette-file': 'palette-file-data', quantize: 'quantize-data' };
const customStyleName = 'mine.toml';

const $ = (id) => document.getElementById(id);
const status = $('status');
const canvas = $('sheet');
const context = canvas.getContext('2d');

const state = {
  seed: '2026',
  // A page opened without settings in its address shows pixel trees, the
  // look most games want; an address holds every setting of its own.
  values: { look: 'pixel' },  // setting name -> value word ('' for a flag that is on)
  contents: {},    // setting name -> { name, data } of a file the page holds
  picks: [],       // recipes SEED:COLUMN:ROW
  zoom: 'fit',
  painted: null,   // { key, width, height, rgba, frames }
};

let ts;
let table = [];
const controls = new Map();  // name -> { element, read(), write(value) }

// --- Settings <-> the module's options, the address and the command line.

function moduleOptions() {
  const options = {};
  for (const [name, value] of Object.entries(state.values)) {
    if (value === undefined || value === null) continue;
    if (typeof value === 'string' && value === '' && kindOf(name) !== 'flag') continue;
    options[name] = value;
  }
  for (const [name, file] of Object.entries(state.contents)) {
    if (!file) continue;
    options[name] = file.name;
    options[contentKeys[name]] = file.data;
  }
  return options;
}

function kindOf(name) {
  return table.find((setting) => setting.name === name)?.kind;
}

function picked() {
  return Boolean(state.values.trees);
}

function fragment() {
  const parts = [];
  if (!picked()) parts.push(['seed', state.seed]);
  for (const [name, value] of Object.entries(moduleOptions())) {
    if (value instanceof Uint8Array) continue;
    parts.push([name, value]);
  }
  return parts.map(([name, value]) => value === '' ? encodeURIComponent(name)
    : `${encodeURIComponent(name)}=${encodeURIComponent(value)}`).join('&');
}

function readFragment() {
  const text = location.hash.replace(/^#/, '');
  if (!text) return;
  state.values = {};
  state.contents = {};
  const given = new Map();
  for (const part of text.split('&')) {
    if (!part) continue;
    const equals = part.indexOf('=');
    const name = decodeURIComponent(equals < 0 ? part : part.slice(0, equals));
    given.set(name, equals < 0 ? '' : decodeURIComponent(part.slice(equals + 1)));
  }
  if (given.has('seed')) state.seed = given.get('seed');
  for (const [setting, key] of Object.entries(contentKeys)) {
    if (given.has(key)) {
      state.contents[setting] = { name: given.get(setting) || `${setting}.txt`, data: given.get(key) };
      given.delete(key);
      given.delete(setting);
    }
  }
  for (const [name, value] of given) {
    if (name !== 'seed' && kindOf(name)) state.values[name] = value;
  }
}

function shellWord(word) {
  return /^[A-Za-z0-9_.,:\/@%+=-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

function baseName() {
  return picked() ? 'picked-trees' : `trees-${state.seed}`;
}

function commandLine() {
  const words = ['treesheet', '--headless'];
  if (!picked()) words.push('--seed', state.seed);
  for (const [name, value] of Object.entries(moduleOptions())) {
    if (Object.values(contentKeys).includes(name)) continue;
    words.push(`--${name}`);
    if (value !== '') words.push(value);
  }
  words.push('-o', `${baseName()}.png`, '--atlas', `${baseName()}.json`);
  return words.map(shellWord).join(' ');
}

// --- Controls, made from the option table.

function field(setting, input, wide = false) {
  const wrapper = document.createElement('div');
  wrapper.className = wide ? 'field wide' : 'field';
  const label = document.createElement('label');
  label.textContent = setting.name;
  label.htmlFor = input.id = `option-${setting.name}`;
  label.title = setting.purpose;
  wrapper.append(label, input);
  const note = document.createElement('div');
  note.className = 'note';
  note.textContent = setting.purpose;
  wrapper.append(note);
  return wrapper;
}

function paletteWords() {
  const words = [...(table.find((s) => s.name === 'palette')?.words ?? [])];
  const styleName = state.values.style;
  const text = state.contents.style?.data ?? (styleName ? ts.shippedStyles[styleName] : null);
  if (typeof text === 'string') {
    // A style's palettes: the name of each [[palette]] table.
    for (const block of text.split(/^\s*\[\[palette\]\]\s*$/m).slice(1)) {
      const name = /^\s*name\s*=\s*"([^"]*)"/m.exec(block)?.[1];
      if (name && !words.includes(name)) words.push(name);
    }
  }
  return words;
}

function fillSelect(select, words, defaultText, current) {
  select.replaceChildren();
  const none = new Option(`default (${defaultText})`, '');
  select.append(none, ...words.map((word) => new Option(word, word)));
  if (current && !words.includes(current)) select.append(new Option(current, current));
  select.value = current ?? '';
}

function makeControl(setting) {
  const name = setting.name;
  if (setting.kind === 'flag') {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.addEventListener('change', () => changed(name, input.checked ? '' : undefined));
    controls.set(name, { element: input, write: (value) => { input.checked = value !== undefined; } });
    return field(setting, input);
  }
  if (setting.kind === 'word') {
    const select = document.createElement('select');
    select.addEventListener('change', () => changed(name, select.value || undefined));
    const words = () => (name === 'palette' ? paletteWords() : setting.words);
    controls.set(name, { element: select, write: (value) => fillSelect(select, words(), setting.default, value) });
    return field(setting, select);
  }
  if (setting.kind === 'file' && name === 'style') return styleControl(setting);
  if (setting.kind === 'file') return fileControl(setting);
  const input = document.createElement('input');
  input.type = 'text';
  input.placeholder = setting.default;
  input.title = setting.accepted;
  input.spellcheck = false;
  if (setting.kind === 'integer' || setting.kind === 'real') input.inputMode = 'decimal';
  input.addEventListener('input', () => changed(name, input.value.trim() || undefined));
  controls.set(name, { element: input, write: (value) => { input.value = value ?? ''; } });
  return field(setting, input, setting.kind === 'trees');
}

// A style: built in, shipped by name, or a TOML text of one's own.
function styleControl(setting) {
  const wrapper = document.createElement('div');
  const select = document.createElement('select');
  const text = document.createElement('textarea');
  text.spellcheck = false;
  text.placeholder = 'A TOML style: [[palette]] tables, [trunk], [crown] …';
  const edit = document.createElement('button');
  edit.type = 'button';
  edit.textContent = 'Edit as text';
  const row = field(setting, select);
  wrapper.append(row, text, edit);
  const refresh = () => {
    const custom = Boolean(state.contents.style);
    text.hidden = !custom;
    edit.hidden = custom;
  };
  select.addEventListener('change', () => {
    if (select.value === '(custom)') {
      state.contents.style = { name: customStyleName, data: text.value || ts.shippedStyles[state.values.style] || '' };
      text.value = state.contents.style.data;
      delete state.values.style;
    } else {
      delete state.contents.style;
      state.values.style = select.value || undefined;
    }
    refresh();
    changed('style');
  });
  edit.addEventListener('click', () => {
    const base = state.values.style;
    state.contents.style = { name: customStyleName, data: base ? ts.shippedStyles[base] : builtInHint };
    text.value = state.contents.style.data;
    delete state.values.style;
    select.value = '(custom)';
    refresh();
    changed('style');
  });
  text.addEventListener('input', () => {
    state.contents.style = { name: state.contents.style?.name ?? customStyleName, data: text.value };
    changed('style');
  });
  controls.set('style', {
    element: select,
    text,
    write: () => {
      select.replaceChildren(new Option('built-in', ''), ...Object.keys(ts.shippedStyles).map((n) => new Option(n, n)),
        new Option('your own (TOML text)', '(custom)'));
      select.value = state.contents.style ? '(custom)' : (state.values.style ?? '');
      if (state.values.style && select.value !== state.values.style) {
        select.append(new Option(state.values.style, state.values.style));
        select.value = state.values.style;
      }
      text.value = state.contents.style?.data ?? '';
      refresh();
    },
  });
  return wrapper;
}

const builtInHint = '# Your style: any key left out keeps its built-in value.\n' +
  '[[palette]]\nname = "mine"\nbase = [70, 140, 60]\n';

// A palette file from the computer: its name chooses its kind.
function fileControl(setting) {
  const name = setting.name;
  const wrapper = document.createElement('div');
  wrapper.className = 'file-control';
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = setting.extensions.join(',');
  const shown = document.createElement('span');
  const clear = document.createElement('button');
  clear.type = 'button';
  clear.textContent = 'Remove';
  input.addEventListener('change', async () => {
    const file = input.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const text = /\.png$/i.test(file.name) ? bytes : new TextDecoder().decode(bytes);
    state.contents[name] = { name: file.name, data: text };
    changed(name);
  });
  clear.addEventListener('click', () => {
    delete state.contents[name];
    input.value = '';
    changed(name);
  });
  const row = document.createElement('div');
  row.className = 'seed-row';
  row.append(input, clear);
  wrapper.append(field(setting, row, true), shown);
  controls.set(name, {
    element: input,
    write: () => {
      shown.textContent = state.contents[name] ? `using ${state.contents[name].name}` : '';
      clear.disabled = !state.contents[name];
    },
  });
  return wrapper;
}

function buildControls() {
  const container = $('option-groups');
  const placed = new Set(groups.flatMap((group) => group.names));
  for (const group of groups) {
    const names = [...group.names, ...(group.rest ? table.map((s) => s.name).filter((n) => !placed.has(n)) : [])];
    const section = document.createElement('section');
    section.className = 'group';
    const heading = document.createElement('h2');
    heading.textContent = group.title;
    section.append(heading);
    for (const name of names) {
      const setting = table.find((s) => s.name === name);
      if (setting) section.append(makeControl(setting));
    }
    container.append(section);
  }
}

function writeControls() {
  $('seed').value = state.seed;
  for (const [name, control] of controls) control.write(state.values[name]);
}

// --- Painting.

let timer = 0;
function changed(name, value) {
  if (name !== undefined && arguments.length > 1) {
    if (value === undefined) delete state.values[name];
    else state.values[name] = value;
  }
  // Picks belong to one set of settings: another set starts a new list.
  if (name && name !== 'trees') state.picks = [];
  if (name === 'style' || name === 'palette-file') controls.get('palette')?.write(state.values.palette);
  clearTimeout(timer);
  timer = setTimeout(render, 120);
}

function render() {
  clearTimeout(timer);
  for (const control of controls.values()) {
    control.element.classList.remove('invalid');
    control.text?.classList.remove('invalid');
  }
  $('seed').classList.remove('invalid');
  history.replaceState(null, '', `#${fragment()}`);
  $('command-line').textContent = commandLine();
  const options = moduleOptions();
  const started = performance.now();
  try {
    const { width, height, rgba } = ts.paintSheet(options, state.seed);
    state.painted = { key: location.hash, width, height, rgba, frames: null };
    canvas.width = width;
    canvas.height = height;
    context.putImageData(new ImageData(rgba, width, height), 0, 0);
    const ms = Math.round(performance.now() - started);
    status.textContent = `${width} × ${height} pixels, painted in ${ms} ms` +
      (picked() ? ' — a sheet of picked trees' : '');
    status.dataset.state = 'ready';
  } catch (error) {
    status.textContent = error.message;
    status.dataset.state = 'error';
    const control = error.option === 'seed' ? { element: $('seed') } : controls.get(error.option);
    control?.element.classList.add('invalid');
    control?.text?.classList.add('invalid');
  }
  status.dataset.renders = String(Number(status.dataset.renders || 0) + 1);
  applyZoom();
  showPicks();
}

function applyZoom() {
  if (!state.painted) return;
  const { width, height } = state.painted;
  let scale = Number(state.zoom);
  if (state.zoom === 'fit') {
    const room = $('viewport').clientWidth - 26;
    scale = room >= width ? Math.max(1, Math.min(4, Math.floor(room / width))) : room / width;
  }
  canvas.style.width = `${width * scale}px`;
  canvas.style.height = `${height * scale}px`;
  state.scale = scale;
  showPicks();
}

// --- Picking: the atlas says where each tree's frame lies.

function framesOfSheet() {
  if (!state.painted) return [];
  if (!state.painted.frames) {
    const atlas = JSON.parse(ts.atlasJson(moduleOptions(), state.seed, `${baseName()}.png`));
    state.painted.frames = Object.values(atlas.frames);
  }
  return state.painted.frames;
}

function canPick() {
  return !picked() && !state.values.frames && status.dataset.state === 'ready';
}

canvas.addEventListener('click', (event) => {
  if (!canPick()) return;
  // The sheet pixel under the pointer: a frame holds the columns from its x
  // to x + w - 1, and the rows likewise.
  const rect = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - rect.left) * (canvas.width / rect.width));
  const y = Math.floor((event.clientY - rect.top) * (canvas.height / rect.height));
  const frame = framesOfSheet().find((f) => x >= f.frame.x && x < f.frame.x + f.frame.w && y >= f.frame.y &&
    y < f.frame.y + f.frame.h);
  if (!frame) return;
  const recipe = `${Number(state.seed) >>> 0}:${frame.column}:${frame.row}`;
  const at = state.picks.indexOf(recipe);
  if (at >= 0) state.picks.splice(at, 1);
  else state.picks.push(recipe);
  showPicks();
});

function showPicks() {
  const overlay = $('picks-overlay');
  overlay.replaceChildren();
  const seed = String(Number(state.seed) >>> 0);
  if (canPick() && state.scale) {
    for (const recipe of state.picks) {
      const [pickSeed, column, row] = recipe.split(':');
      if (pickSeed !== seed) continue;
      const frame = framesOfSheet().find((f) => String(f.column) === column && String(f.row) === row);
      if (!frame) continue;
      const box = document.createElement('div');
      box.style.left = `${frame.frame.x * state.scale}px`;
      box.style.top = `${frame.frame.y * state.scale}px`;
      box.style.width = `${frame.frame.w * state.scale}px`;
      box.style.height = `${frame.frame.h * state.scale}px`;
      overlay.append(box);
    }
  }
  $('pick-count').textContent = String(state.picks.length);
  $('pick-list').replaceChildren(...state.picks.map((recipe) => {
    const item = document.createElement('li');
    item.textContent = recipe;
    return item;
  }));
  $('show-picked').disabled = state.picks.length === 0 && !picked();
  $('show-picked').textContent = picked() ? 'Back to the seed' : 'Sheet of picked trees';
  $('clear-picks').disabled = state.picks.length === 0;
}

$('show-picked').addEventListener('click', () => {
  if (picked()) {
    delete state.values.trees;
    delete state.values.columns;
    delete state.values.rows;
  } else {
    state.values.trees = state.picks.join(',');
    delete state.values.columns;
    delete state.values.rows;
  }
  writeControls();
  render();
});
$('clear-picks').addEventListener('click', () => {
  state.picks = [];
  showPicks();
});

// --- Seed, zoom, ground, downloads.

$('seed').addEventListener('input', () => {
  state.seed = $('seed').value.trim();
  clearTimeout(timer);
  timer = setTimeout(render, 120);
});
$('new-seed').addEventListener('click', () => {
  state.seed = String(crypto.getRandomValues(new Uint32Array(1))[0]);
  $('seed').value = state.seed;
  render();
});
for (const button of document.querySelectorAll('[data-zoom]')) {
  button.addEventListener('click', () => {
    state.zoom = button.dataset.zoom;
    for (const other of document.querySelectorAll('[data-zoom]')) other.classList.toggle('active', other === button);
    applyZoom();
  });
}
for (const button of document.querySelectorAll('[data-ground]')) {
  button.addEventListener('click', () => {
    $('viewport').className = `viewport ground-${button.dataset.ground}`;
    for (const other of document.querySelectorAll('[data-ground]')) other.classList.toggle('active', other === button);
  });
}
window.addEventListener('resize', applyZoom);

function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

$('download-png').addEventListener('click', async () => {
  if (!state.painted || status.dataset.state !== 'ready') return;
  // Encoded from the module's pixels, not the canvas: a canvas keeps
  // premultiplied colours and would lose what --alpha-bleed gives
  // transparent pixels.
  const { width, height, rgba } = state.painted;
  download(`${baseName()}.png`, new Blob([await encodePng(width, height, rgba)], { type: 'image/png' }));
});
$('download-atlas').addEventListener('click', () => {
  if (status.dataset.state !== 'ready') return;
  const json = ts.atlasJson(moduleOptions(), state.seed, `${baseName()}.png`);
  download(`${baseName()}.json`, new Blob([json], { type: 'application/json' }));
});
$('copy-command').addEventListener('click', () => navigator.clipboard?.writeText($('command-line').textContent));
window.addEventListener('hashchange', () => {
  if (location.hash === state.painted?.key) return;
  readFragment();
  writeControls();
  render();
});

// --- Start.

try {
  ts = await createTreesheet();
  table = ts.settings;
  $('version').textContent = `treesheet ${ts.version}`;
  buildControls();
  readFragment();
  writeControls();
  render();
} catch (error) {
  status.textContent = `The module could not start: ${error.message}`;
  status.dataset.state = 'error';
}
// For scripts and tests: the module, the state and a synchronous repaint.
window.playground = { ts, state, render, encodePng };
