// Size and speed of the page (a benchmark, not a test): the WebAssembly core's cost per frame in
// node and in headless Chromium against the native build's on the same frames, and what the
// page transfers, raw and gzip-compressed.
//   node platform/web/bench.mjs [--dist build/web/dist/web] [--run build/run]
//                              [--native build/tools/bench/tunnel-bench] [--runs 5]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const options = { dist: 'build/web/dist/web', run: 'build/run', native: 'build/tools/bench/tunnel-bench', runs: 5 };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
options.runs = Number(options.runs);

let frameCount = 0;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The frames of the native whole-sequence benchmark: frameTicks 0, then 1.0, the clock 20 ms a
// frame, until part 10 has run 100 frames. Runs where it is evaluated (node or the page) and
// returns the drawing time per frame in microseconds, measured by now().
async function drawSequence(Core, wasmBinary, files, now) {
  const sound = { init: () => 1, load: () => 1, start: () => 1, play: () => 1, free: () => 1, failure: () => '' };
  const core = await Core.load({ wasmBinary, sound, print: () => {}, printErr: () => {} });
  for (const [name, bytes] of files) core.addFile(name, bytes);
  if (!core.startUp() || !core.startMusic()) throw new Error(`start-up ended with status ${core.status}`);
  core.setClock(0);
  core.beginFrames();
  let lastPartFrames = 0;
  let frames = 0;
  let spent = 0;
  for (; lastPartFrames < 100; ++frames) {
    if (core.partNumber() === 10) ++lastPartFrames;
    core.setClock(20 * frames);
    const start = now();
    core.captureFrame(frames === 0 ? 0 : 1);
    spent += now() - start;
  }
  return { perFrame: (spent * 1000) / frames, frames };
}

function runFiles() {
  const files = new Map();
  for (const name of fs.readdirSync(path.join(options.run, 'data'))) {
    files.set(`data/${name}`, fs.readFileSync(path.join(options.run, 'data', name)));
  }
  files.set('galaxy.mod', fs.readFileSync(path.join(options.run, 'galaxy.mod')));
  return files;
}

async function inNode() {
  const { Core } = await import(path.resolve(options.dist, 'core.js'));
  const wasm = fs.readFileSync(path.join(options.dist, 'tunnel-core.wasm'));
  const files = runFiles();
  // Processor time of this process, in milliseconds, as the native benchmark counts its own.
  const cpu = () => {
    const { user, system } = process.cpuUsage();
    return (user + system) / 1000;
  };
  const cpuTimes = [];
  const wallTimes = [];
  for (let i = 0; i < options.runs; ++i) {
    cpuTimes.push((await drawSequence(Core, wasm, files, cpu)).perFrame);
    const wall = await drawSequence(Core, wasm, files, () => performance.now());
    wallTimes.push(wall.perFrame);
    frameCount = wall.frames;
  }
  return { cpu: median(cpuTimes), wall: median(wallTimes) };
}

async function inChromium() {
  const server = await serve(options.dist);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}package.json`);
    const perFrame = [];
    for (let i = 0; i < options.runs; ++i) {
      perFrame.push(
        await page.evaluate(async (source) => {
          const drawSequence = new Function(`return (${source})`)();
          const { Core } = await import('/core.js');
          const { fetchPack } = await import('/pack.js');
          const packed = await fetchPack('/tunnel.pack');
          const files = new Map([...packed].filter(([name]) => name.startsWith('data/') || name === 'galaxy.mod'));
          return (await drawSequence(Core, undefined, files, () => performance.now())).perFrame;
        }, drawSequence.toString()),
      );
    }
    return median(perFrame);
  } finally {
    await browser.close();
    await server.close();
  }
}

function nativeFrame() {
  const result = spawnSync(
    options.native,
    ['--benchmark_filter=WholeSequence/all_cores:0', `--benchmark_repetitions=${options.runs}`, '--benchmark_format=json'],
    { env: { ...process.env, TUNNEL_RUN_DIR: options.run }, encoding: 'utf8', maxBuffer: 1 << 26 },
  );
  if (result.status !== 0) throw new Error(`${options.native} failed: ${result.stderr}`);
  const runs = JSON.parse(result.stdout).benchmarks.filter((b) => b.run_type === 'iteration');
  return median(runs.map((b) => b.frame_cpu_us));
}

// Bytes of the files under dir whose paths match, raw and as gzip -9 would send them.
function sizes(test) {
  let raw = 0;
  let gzip = 0;
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      const name = path.relative(options.dist, file);
      if (entry.isDirectory()) walk(file);
      else if (test(name)) {
        const bytes = fs.readFileSync(file);
        raw += bytes.length;
        gzip += zlib.gzipSync(bytes, { level: 9 }).length;
      }
    }
  };
  walk(options.dist);
  return `${(raw / 1024).toFixed(0)} KiB raw, ${(gzip / 1024).toFixed(0)} KiB gzip`;
}

const native = nativeFrame();
const node = await inNode();
const browser = await inChromium();
const pageScripts = new Set(['index.html', 'page.js', 'core.js', 'sound.js', 'tunnel-core.js', 'pack.js']);
const ratio = (us) => `${us.toFixed(0)} us  (${(us / native).toFixed(2)}x native)`;
console.log(`Per frame, median of ${options.runs} whole sequences (${frameCount} frames each):`);
console.log(`  native (tunnel-bench, 1 worker, CPU) ${native.toFixed(0)} us`);
console.log(`  WebAssembly in node (process CPU)   ${ratio(node.cpu)}`);
console.log(`  WebAssembly in node (wall)          ${ratio(node.wall)}`);
console.log(`  WebAssembly in Chromium (wall)      ${ratio(browser)}`);
console.log('Transfer size:');
console.log(`  core (tunnel-core.wasm, in the pack) ${sizes((n) => n === 'tunnel-core.wasm')}`);
console.log(`  page scripts and HTML               ${sizes((n) => pageScripts.has(n))}`);
console.log(`  tunnel.pack (all the rest, gzip)    ${sizes((n) => n === 'tunnel.pack')}`);
