// One headless Chromium shared by the Phaser checks, so that each check
// opens a fresh browser context (its own cookies, storage and cache) in a
// running browser instead of starting Chromium, its GPU process and
// SwiftShader anew: a start costs some six processor-seconds, a context one.
//
//   node browser_server.mjs start STATE_DIR   starts the browser, returns
//                                             once STATE_DIR/endpoint names it
//   node browser_server.mjs stop STATE_DIR    closes it
//
// The checks connect when TREESHEET_CHROMIUM_SERVER names the endpoint file
// and start their own browser otherwise. The browser listens on the
// loopback interface only, at a path with a random part, and closes itself
// once the process that started it (ctest) is gone, or after an hour, in
// case nothing stops it.
import { spawn } from 'node:child_process';
import { open, mkdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [mode, stateArg] = process.argv.slice(2);
if (!['start', 'stop', 'serve'].includes(mode) || !stateArg) {
  console.error('usage: node browser_server.mjs start|stop STATE_DIR');
  process.exit(2);
}
const stateDir = resolve(stateArg);
const endpointFile = join(stateDir, 'endpoint');
const pidFile = join(stateDir, 'pid');
const lifetimeMs = 60 * 60 * 1000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function readPid() {
  try {
    const pid = Number((await readFile(pidFile, 'utf8')).trim());
    return Number.isInteger(pid) && pid > 0 ? pid : null;
  } catch {
    return null;
  }
}

// Whether pid is still this script serving stateDir: a pid file left by a
// run that died may name another process by now.
async function serving(pid) {
  try {
    const args = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0');
    return args.includes(fileURLToPath(import.meta.url)) && args.includes('serve') && args.includes(stateDir);
  } catch {
    return false;
  }
}

// Closes a browser left by an earlier run, waiting until its process is gone.
async function stop() {
  const pid = await readPid();
  if (pid && alive(pid) && (await serving(pid))) {
    process.kill(pid, 'SIGTERM');
    for (let waited = 0; alive(pid) && waited < 10000; waited += 50) await sleep(50);
    if (alive(pid)) process.kill(pid, 'SIGKILL');
  }
  await rm(endpointFile, { force: true });
  await rm(pidFile, { force: true });
}

if (mode === 'stop') {
  await stop();
  console.log('shared Chromium closed');
} else if (mode === 'start') {
  await stop();
  await mkdir(stateDir, { recursive: true });
  // The server outlives this process; its output goes to a log beside the
  // endpoint, so that nothing holds this process's output open.
  const log = await open(join(stateDir, 'server.log'), 'w');
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), 'serve', stateDir, String(process.ppid)], {
    detached: true,
    stdio: ['ignore', log.fd, log.fd],
  });
  child.unref();
  await log.close();
  let exited = null;
  child.on('exit', (code, signal) => (exited = signal ?? code));
  for (let waited = 0; waited < 60000; waited += 100) {
    if (exited !== null) break;
    try {
      if ((await readFile(endpointFile, 'utf8')).trim()) {
        console.log(`shared Chromium listening (pid ${child.pid})`);
        process.exit(0);
      }
    } catch {
      // not written yet
    }
    await sleep(100);
  }
  const output = await readFile(join(stateDir, 'server.log'), 'utf8').catch(() => '');
  console.error(`the shared Chromium did not start${exited !== null ? ` (it exited: ${exited})` : ' within 60 s'}\n${output}`);
  if (exited === null) process.kill(child.pid, 'SIGKILL');
  process.exit(1);
} else {
  // Loaded here only: starting and stopping need neither.
  const { chromium } = await import('playwright-core');
  const { chromiumLaunchOptions } = await import('./lib/browser.mjs');
  const server = await chromium.launchServer({ ...chromiumLaunchOptions(), host: '127.0.0.1' });
  let closing = false;
  const close = async () => {
    if (closing) return;
    closing = true;
    // Nothing in the browser is worth keeping: killed, it is gone at once.
    await server.kill();
    process.exit(0);
  };
  process.on('SIGTERM', close);
  process.on('SIGINT', close);
  setTimeout(close, lifetimeMs).unref();
  const owner = Number(process.argv[4]);
  setInterval(() => {
    if (owner > 1 && !alive(owner)) close();
  }, 2000);
  server.process().on('exit', () => {
    if (!closing) {
      console.error('Chromium exited');
      process.exit(1);
    }
  });
  await writeFile(pidFile, `${process.pid}\n`);
  // Written whole before it is seen: the starter reads it as soon as it exists.
  await writeFile(`${endpointFile}.tmp`, `${server.wsEndpoint()}\n`);
  await rename(`${endpointFile}.tmp`, endpointFile);
}
