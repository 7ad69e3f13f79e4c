// The WebAssembly module's painting speed beside the native program's, in
// one run: the default sheet painted by the module under Node (settings read,
// plan, every cell on one thread, key-out, pixels copied out), and
// treesheet_bench's BM_PaintCells (plan and every cell on one thread),
// both in processor time, which other programs on a shared machine do not
// stretch. Fails when the module takes more than 3 times the native time.
//
//   node bench/web_speed.mjs build/treesheet_bench build-web
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [benchExe, webDir] = process.argv.slice(2);
if (!benchExe || !webDir) {
  console.error('usage: node bench/web_speed.mjs TREESHEET_BENCH BUILD_WEB_FOLDER');
  process.exit(2);
}
const kSeed = 20261215;  // treesheet_bench's seeds: kSeed + 0..7
const kLimit = 3;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { default: createTreesheet } = await import(pathToFileURL(resolve(join(webDir, 'treesheet.mjs'))).href);
const ts = await createTreesheet();
for (let i = 0; i < 5; ++i) ts.paintSheet({}, kSeed + i);  // compiled and warmed up
const cpu = [];
const wall = [];
for (let i = 0; i < 40; ++i) {
  const startCpu = process.cpuUsage();
  const startWall = performance.now();
  ts.paintSheet({}, kSeed + (i % 8));
  wall.push(performance.now() - startWall);
  const used = process.cpuUsage(startCpu);
  cpu.push((used.user + used.system) / 1000);
}

const report = JSON.parse(execFileSync(benchExe, ['--benchmark_filter=^BM_PaintCells', '--benchmark_format=json',
  '--benchmark_min_time=2'], { encoding: 'utf8', maxBuffer: 1 << 24 }));
const native = report.benchmarks.find((b) => b.name.startsWith('BM_PaintCells'));
const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 }[native.time_unit];
const nativeCpu = native.cpu_time * toMs;
const nativeWall = native.real_time * toMs;
const webCpu = median(cpu);
const ratio = webCpu / nativeCpu;
console.log(`default sheet (1024 x 512, 128 trees), median of ${cpu.length} paintings:`);
console.log(`  web module (Node ${process.versions.node}): ${webCpu.toFixed(1)} ms processor time, ` +
  `${median(wall).toFixed(1)} ms wall`);
console.log(`  native BM_PaintCells: ${nativeCpu.toFixed(1)} ms processor time, ${nativeWall.toFixed(1)} ms wall`);
console.log(`  web / native: ${ratio.toFixed(2)} (at most ${kLimit})`);
process.exit(ratio <= kLimit ? 0 : 1);
