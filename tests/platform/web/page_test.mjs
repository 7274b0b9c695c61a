// The page in headless Chromium (Debian's, driven by playwright-core) against a server on
// 127.0.0.1: the start button, frames, picture, music, a key ending it, what crosses the wire,
// a phone's taps, a slow link, whole device pixels, the browser's own keys, watching again, the
// second visit, broken packs and scripts and browsers that cannot run it, with no console error,
// no accessibility fault and no request leaving this machine.
//   TUNNEL_WEB_DIST=<the laid-out page> TUNNEL_PACK_TOOL=<tunnel-pack> TUNNEL_RUN_DIR=<build/run> \
//     node --test tests/platform/web/page_test.mjs
// TUNNEL_WEB_SCREENS="WIDTHxHEIGHT@RATIO[m],..." checks whole pixels at more screens (m: a phone).
// TUNNEL_WEB_SHOTS=<folder> leaves the screenshots there to look at.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../../../platform/web/serve.mjs';

const dist = process.env.TUNNEL_WEB_DIST;
const packTool = process.env.TUNNEL_PACK_TOOL;
const shots = process.env.TUNNEL_WEB_SHOTS;
const runDir = process.env.TUNNEL_RUN_DIR;
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
assert.ok(dist && fs.existsSync(path.join(dist, 'index.html')), 'TUNNEL_WEB_DIST must name the laid-out page');
assert.ok(packTool && fs.existsSync(packTool), 'TUNNEL_PACK_TOOL must name the native tunnel-pack');
assert.ok(runDir && fs.existsSync(path.join(runDir, 'tunnel-capture')), 'TUNNEL_RUN_DIR must name the native run directory');

// A name that is not this machine's, for a page over plain http from a real host.
const insecureHost = 'tunnel-demo.example';
// Chromium's own autoplay policy: sound starts only on the test's trusted gestures, as for a user.
const chromiumArgs = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  `--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`,
  // Chromium's sandbox cannot start as root.
  ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
];

let browser;
const servers = [];
const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'tunnel-page-'));

before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs, timeout: 60000 });
});

after(async () => {
  await browser?.close();
  await Promise.all(servers.map((server) => server.close()));
  fs.rmSync(temporary, { recursive: true, force: true });
});

const desktop = { viewport: { width: 1000, height: 700 } };
const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  reducedMotion: 'reduce',
};
const blink = (page) => page.evaluate(() => getComputedStyle(document.getElementById('detail')).animationName);

// A page on its own server, recording console errors, every answer the server gave and every
// request that would leave 127.0.0.1 (those are refused).
async function openPage(root, { context: contextOptions = desktop, server: serverOptions = {}, host, init, initArg, prepare, query = '', route = true, waitUntil = 'load', on = browser } = {}) {
  const answers = [];
  const server = await serve(root, { ...serverOptions, onResponse: (answer) => answers.push(answer) });
  servers.push(server);
  const url = host ? server.url.replace('127.0.0.1', host) : server.url;
  const context = await on.newContext(contextOptions);
  if (init) await context.addInitScript(init, initArg);
  const page = await context.newPage();
  const record = { errors: [], logs: [], foreign: [], encodings: [], answers, server };
  page.on('console', (message) => {
    if (message.type() === 'error') record.errors.push(message.text());
    else record.logs.push(message.text());
  });
  page.on('pageerror', (error) => record.errors.push(error.message));
  page.on('response', (response) => {
    const encoding = response.headers()['content-encoding'];
    if (encoding) record.encodings.push(`${response.url()}: ${encoding}`);
  });
  // Routing turns the browser's cache off: route = false keeps it, and the server alone counts.
  if (route) {
    await context.route('**/*', (route) => {
      const requested = route.request().url();
      if (requested.startsWith(url) || requested.startsWith('data:') || requested.startsWith('blob:')) return route.continue();
      record.foreign.push(requested);
      return route.abort();
    });
  }
  if (prepare) await prepare(page, context);
  await page.goto(url + query, { waitUntil });
  return { page, record, context };
}

const status = (page) =>
  page.evaluate(() => ({
    state: tunnelDemo.state,
    frames: tunnelDemo.frames,
    audio: tunnelDemo.audioState,
    position: tunnelDemo.musicPosition,
    exitStatus: tunnelDemo.exitStatus,
    pictures: tunnelDemo.firstFrameAt === null ? 0 : (performance.now() - tunnelDemo.firstFrameAt) / 1000,
  }));

const waitForState = (page, state, timeout = 30000) =>
  page.waitForFunction((wanted) => window.tunnelDemo?.state === wanted, state, { timeout });

// Display frames pass through the test's hand: held still while window.holdFrames is set, and
// with a virtual clock of `step` milliseconds a display frame when one is given.
const handFrames = (step = 0) => {
  const next = window.requestAnimationFrame.bind(window);
  let shown = null;
  let virtual = 0;
  window.holdFrames = false;
  window.requestAnimationFrame = (draw) =>
    next((time) => {
      if (window.holdFrames) return next(() => window.requestAnimationFrame(draw));
      if (time !== shown) virtual += shown === null ? 0 : step;
      shown = time;
      return draw(step > 0 ? virtual : time);
    });
};

// What axe-core finds wrong on the page as it is now.
async function accessibilityFaults(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: axePath });
  return page.evaluate(async () =>
    (await window.axe.run(document)).violations.map((fault) => `${fault.id}: ${fault.nodes.map((node) => node.target).join(', ')}`),
  );
}

// The picture's rectangle in CSS pixels and the control bar's box, when shown.
const pictureAndBar = (page) =>
  page.evaluate(() => {
    const { left, top, width, height } = tunnelDemo.placed;
    const ratio = devicePixelRatio;
    const bar = document.getElementById('controls').getBoundingClientRect();
    return { picture: { x: left / ratio, y: top / ratio, width: width / ratio, height: height / ratio }, bar: { x: bar.x, y: bar.y, width: bar.width, height: bar.height } };
  });
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

const shot = (page, name) => (shots ? page.screenshot({ path: path.join(shots, `${name}.png`) }) : null);

// An 8-bit RGB or RGBA PNG, as Chromium writes its screenshots: { width, height, rgb(x, y) }.
function decodePng(png) {
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, '8-bit channels');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'RGB or RGBA');
      assert.equal(body[12], 0, 'not interlaced');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = y * (stride + 1) + 1;
    const row = y * stride;
    const above = row - stride;
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[row + x - channels] : 0;
      const up = y > 0 ? pixels[above + x] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const upLeft = x >= channels && y > 0 ? pixels[above + x - channels] : 0;
        const p = left + up - upLeft;
        const a = Math.abs(p - left);
        const b = Math.abs(p - up);
        const c = Math.abs(p - upLeft);
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      pixels[row + x] = (raw[line + x] + predicted) & 255;
    }
  }
  return {
    width,
    height,
    rgb: (x, y) => {
      const i = (y * width + x) * channels;
      return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    },
  };
}

function colourCount(png) {
  const { width, height, rgb } = decodePng(png);
  const colours = new Set();
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) colours.add(rgb(x, y));
  return colours.size;
}

test('the demo starts on its Start button, runs with music, loads little, a key ends it, and axe finds nothing', async () => {
  // A link of about 8 Mbit/s, so that the progress bar has something to show.
  let cdp;
  const { page, record } = await openPage(dist, {
    prepare: async (page, context) => {
      cdp = await context.newCDPSession(page);
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false,
        latency: 20,
        downloadThroughput: 1e6,
        uploadThroughput: 1e6,
      });
    },
  });
  const seen = [];
  while ((await page.evaluate(() => window.tunnelDemo?.state ?? 'loading')) === 'loading' && seen.length < 200) {
    seen.push(await page.evaluate(() => [document.getElementById('progress').value, document.getElementById('progress').max]));
    await page.waitForTimeout(50);
  }
  const pack = fs.statSync(path.join(dist, 'tunnel.pack')).size;
  assert.ok(
    seen.some(([value, max]) => max === pack && value > 0 && value < max),
    `the progress bar counts the pack's ${pack} bytes as they arrive: ${JSON.stringify(seen.slice(-5))}`,
  );
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  await waitForState(page, 'ready');
  assert.match(await page.textContent('body'), /click or press a key to start/);
  const start = page.getByRole('button', { name: 'Start' });
  assert.ok(await start.isVisible());
  assert.equal(await page.evaluate(() => document.activeElement.id), 'start', 'Start has the focus');
  assert.equal(await page.getAttribute('#detail', 'aria-live'), 'polite');
  assert.equal(await page.locator('#progress').isVisible(), false);
  assert.equal(await blink(page), 'blink');
  assert.ok((await page.getAttribute('meta[name="description"]', 'content')).length > 50, 'a description for search engines');
  assert.deepEqual(await accessibilityFaults(page), [], 'before the run');
  await shot(page, 'prompt');

  await page.keyboard.press('Enter');
  await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 20, null, { timeout: 30000 });
  const early = await status(page);
  await page.waitForTimeout(1500);
  const later = await status(page);
  assert.ok(later.frames > early.frames + 10, `frames advance: ${early.frames} then ${later.frames}`);
  assert.equal(later.audio, 'running');
  assert.ok(later.position > early.position, `the music plays: ${early.position} s then ${later.position} s`);
  assert.match(await page.locator('#detail').textContent(), /Running/);
  assert.equal(await page.getByRole('img', { name: /Tunnel demo/ }).count(), 1, 'the canvas has a name');

  // Whole multiples of 320x200 at 1000x700: 3x, 960x600, centred.
  const placed = await page.evaluate(() => tunnelDemo.placed);
  assert.deepEqual([placed.left, placed.top, placed.width, placed.height], [20, 50, 960, 600]);
  const picture = await page.screenshot({ clip: { x: 20, y: 50, width: 960, height: 600 }, path: shots ? path.join(shots, 'running.png') : undefined });
  assert.ok(colourCount(picture) > 16, 'the picture has colours');
  assert.deepEqual(await accessibilityFaults(page), [], 'while it runs');

  // Everything the page fetched, as the server counted it: few requests, few bytes, none compressed.
  const bytes = record.answers.reduce((sum, answer) => sum + answer.bytes, 0);
  assert.ok(record.answers.length <= 20, `${record.answers.length} requests: ${record.answers.map((a) => a.path)}`);
  assert.ok(bytes <= 3.0e6, `${bytes} bytes`);
  assert.deepEqual(record.answers.filter((answer) => answer.status !== 200), []);
  assert.deepEqual(record.encodings, []);
  console.log(`# the page fetched ${bytes} bytes in ${record.answers.length} requests`);

  await page.keyboard.press('Escape');
  await waitForState(page, 'ended', 10000);
  const ended = await status(page);
  await page.waitForTimeout(500);
  const afterwards = await status(page);
  assert.equal(ended.exitStatus, 0);
  assert.equal(afterwards.frames, ended.frames, 'no frame after the key');
  assert.equal(afterwards.audio, 'closed');
  assert.match(await page.textContent('body'), /The demo has ended/);
  await page.getByRole('button', { name: 'Watch again' }).waitFor({ timeout: 20000 });
  assert.deepEqual(await accessibilityFaults(page), [], 'after the run');
  await shot(page, 'ended');

  // The start-up lines are kept for the status, out of the console.
  assert.ok((await page.evaluate(() => tunnelDemo.output.length)) > 100);

  await page.getByRole('link', { name: 'Licences' }).click();
  await page.waitForURL(/licences\/index\.html$/);
  for (const licence of ['chiptune3.txt', 'libopenmpt.txt']) {
    const link = page.getByRole('link', { name: licence });
    assert.equal(await link.count(), 1, licence);
    const response = await page.request.get(new URL(await link.getAttribute('href'), page.url()).href);
    assert.equal(response.status(), 200, licence);
  }

  assert.deepEqual(record.logs, []);
  assert.deepEqual(record.errors, []);
  assert.deepEqual(record.foreign, []);
});

test('on a phone a tap starts it, a tap shows the controls, and End ends it', async () => {
  const { page, record } = await openPage(dist, { context: phone });
  await waitForState(page, 'ready');
  assert.match(await page.textContent('body'), /tap or click to start/);
  assert.equal(await blink(page), 'none', 'no blink for those who asked for reduced motion');
  await shot(page, 'phone-prompt');
  await page.getByRole('button', { name: 'Start' }).tap();
  await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 10, null, { timeout: 30000 });

  const end = page.getByRole('button', { name: 'End' });
  const fullscreen = page.getByRole('button', { name: 'Fullscreen' });
  for (const button of [end, fullscreen]) {
    const box = await button.boundingBox();
    assert.ok(box.width >= 44 && box.height >= 44, `${await button.textContent()} is ${box.width}x${box.height}`);
  }
  const endBox = await end.boundingBox();
  // Once the bar has gone, a tap where End was only brings the bar back.
  await page.waitForFunction(() => !document.body.classList.contains('awake'), null, { timeout: 10000 });
  await end.waitFor({ state: 'hidden', timeout: 10000 }); // the bar's fade
  await page.touchscreen.tap(endBox.x + endBox.width / 2, endBox.y + endBox.height / 2);
  await page.waitForTimeout(300);
  assert.equal((await status(page)).state, 'running', 'a tap on the hidden bar does not end the demo');
  assert.ok(await end.isVisible(), 'the tap shows the controls');
  const portrait = await pictureAndBar(page);
  assert.ok(!overlap(portrait.picture, portrait.bar), `the bar covers the picture: ${JSON.stringify(portrait)}`);
  await shot(page, 'phone-portrait');

  await page.setViewportSize({ width: 844, height: 390 });
  await page.touchscreen.tap(400, 150);
  await page.waitForTimeout(400);
  // 2532x1170 device pixels: 5x, 1600x1000.
  const placed = await page.evaluate(() => tunnelDemo.placed);
  assert.deepEqual([placed.width, placed.height], [1600, 1000]);
  const landscape = await pictureAndBar(page);
  assert.ok(await end.isVisible());
  assert.ok(!overlap(landscape.picture, landscape.bar), `the bar covers the picture: ${JSON.stringify(landscape)}`);
  await shot(page, 'phone-landscape');

  await end.tap();
  await waitForState(page, 'ended', 10000);
  const ended = await status(page);
  assert.equal(ended.exitStatus, 0);
  await page.waitForTimeout(300);
  assert.equal((await status(page)).audio, 'closed');
  assert.deepEqual(record.errors, []);
  assert.deepEqual(record.foreign, []);
});

test('with the player held back 6 s on the way, the music keeps time with the pictures', async () => {
  // The pack carries the music player's worklet.
  const { page, record } = await openPage(dist, {
    server: { holdMs: (name) => (name === '/tunnel.pack' ? 6000 : 0) },
  });
  await waitForState(page, 'ready', 40000);
  await page.mouse.click(500, 350);
  await page.waitForFunction(() => tunnelDemo.frames > 0, null, { timeout: 30000 });
  // The music heard starts a little after the first frame (the output's latency, the message to
  // the player) and is never ahead; a machine crowded many times over holds the audio back up to
  // some tenths of a second, while frames that had not waited for the player would be seconds off.
  const offset = async (seconds) => {
    await page.waitForFunction((ms) => performance.now() - tunnelDemo.firstFrameAt > ms, seconds * 1000, { timeout: 20000 });
    const { position, pictures, state } = await status(page);
    assert.equal(state, 'running');
    assert.ok(position <= pictures + 1 / 60 && position >= pictures - 1.5, `music at ${position} s, pictures at ${pictures} s`);
    return position - pictures;
  };
  const early = await offset(2);
  const late = await offset(8);
  console.log(`# music ${early.toFixed(3)} s off the pictures 2 s in, ${late.toFixed(3)} s 8 s in`);
  assert.deepEqual(record.errors, []);
});

test("the page's audio clock carries the output's timestamp forward, never past what is rendered, never back", async () => {
  const { PageSound } = await import(path.resolve(dist, 'sound.js'));
  const sound = new PageSound(() => {});
  // Each reading: the context's time and output latency, its output timestamp (context time and
  // display clock in ms; none while the output has given none) and the display clock, then the
  // clock the page reads.
  const readings = [
    { what: 'the timestamp carried forward', currentTime: 1.032, latency: 0.032, stamp: [0.99, 1000], now: 1005, clock: 0.995 },
    { what: 'a fresh timestamp a little behind', currentTime: 1.04, latency: 0.032, stamp: [0.9935, 1006], now: 1006, clock: 0.995 },
    { what: 'the timestamp running on while the rendering stalls', currentTime: 1.04, latency: 0.032, stamp: [1.0, 1006], now: 1036, clock: 1.008 },
    { what: 'no timestamp: the rendered time', currentTime: 1.05, latency: 0.032, stamp: [0, 0], now: 1040, clock: 1.018 },
  ];
  const wall = Object.getOwnPropertyDescriptor(performance, 'now');
  try {
    for (const reading of readings) {
      const [contextTime, performanceTime] = reading.stamp;
      sound.context = { currentTime: reading.currentTime, outputLatency: reading.latency, getOutputTimestamp: () => ({ contextTime, performanceTime }) };
      performance.now = () => reading.now;
      assert.ok(Math.abs(sound.audioClock() - reading.clock) < 1e-9, `${reading.what}: ${sound.audioClock()}, not ${reading.clock}`);
    }
  } finally {
    if (wall) Object.defineProperty(performance, 'now', wall);
    else delete performance.now;
  }
});

test('with the CPU slowed six times, the music position follows the audio clock within a frame, never ahead', async () => {
  // Every position the player tells, with the audio clock's time it gives for it.
  const { page, record, context } = await openPage(dist, {
    init: () => {
      window.positionsTold = [];
      const Node = window.AudioWorkletNode;
      window.AudioWorkletNode = class extends Node {
        constructor(...given) {
          super(...given);
          this.port.addEventListener('message', (message) => {
            if (message.data?.cmd === 'pos') positionsTold.push(message.data.time);
          });
        }
      };
    },
  });
  const cdp = await context.newCDPSession(page);
  await waitForState(page, 'ready');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  try {
    await page.mouse.click(500, 350);
    await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.musicStartedAt !== null, null, { timeout: 60000 });
    // Each display frame, in one turn of the page's thread: the position the page reports, with
    // the audio clock as the page reads it (the output's timestamp carried forward, never past what
    // has been rendered) just before and just after, since the player's start on that clock; and
    // the context's own clock less the output's latency, which moves in whole output buffers.
    const samples = await page.evaluate(
      (ms) =>
        new Promise((resolve) => {
          const taken = [];
          const until = performance.now() + ms;
          const take = (time) => {
            const sound = tunnelDemo.sound;
            const before = sound.audioClock();
            const position = sound.position;
            const after = sound.audioClock();
            const rendered = sound.context.currentTime - (sound.context.outputLatency || 0);
            const since = (clock) => Math.max(0, clock - sound.startedAt);
            taken.push({ position, before: since(before), after: since(after), clock: after, rendered });
            if (time < until) requestAnimationFrame(take);
            else resolve(taken);
          };
          requestAnimationFrame(take);
        }),
      5000,
    );
    // One frame is a display frame at 60 Hz, the page's rate here when the CPU is not slowed (the
    // frames thin out when it is, which must not let the music drift further).
    const frame = 1 / 60;
    const range = (values) => {
      const sorted = values.map((seconds) => seconds * 1000).sort((a, b) => a - b);
      return `${sorted[sorted.length >> 1].toFixed(2)} ms (median; ${sorted[0].toFixed(2)} to ${sorted.at(-1).toFixed(2)})`;
    };
    console.log(
      `# at CPU throttling 6, ${samples.length} display frames in 5 s: the music position is ${range(samples.map((sample) => sample.position - sample.after))} ` +
        `off the audio clock, which is ${range(samples.map((sample) => sample.clock - sample.rendered))} off the context's own`,
    );
    assert.ok(samples.at(-1).position - samples[0].position > 4, 'the music plays throughout');
    const faults = samples.filter(({ position, before, after }, i) => position > after + 1e-6 || position < before - frame || position < (samples[i - 1]?.position ?? 0));
    assert.deepEqual(faults, [], 'a position ahead of the audio clock, more than a frame behind it, or going back');
    // The player tells its position a few times a second, not after every block it renders.
    const told = await page.evaluate(() => positionsTold);
    const gaps = told.slice(1).map((time, i) => time - told[i]);
    assert.ok(told.length >= 10 && Math.min(...gaps) >= 0.2, `positions told at ${told.map((time) => time.toFixed(3))}`);
  } finally {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
  assert.deepEqual(record.errors, []);
});

// Screens as phones and desktops have them: CSS size and device pixel ratio (m: a phone), each a
// whole number of device pixels across and down as a real screen is. Every demo pixel must be a
// whole square of device pixels at each.
const screens = [
  '412x915@2.625m', '915x412@2.625m', '393x873@2.75m', '873x393@2.75m', '390x844@3m', '844x390@3m',
  '360x780@3.5m', '1740x960@1.1', '1536x730@1.25', '1366x768@1.5', '1280x577@1.333', '1097x617@1.75',
  '1138x640@2.25', '1000x700@1', '1280x688@2',
  ...(process.env.TUNNEL_WEB_SCREENS ?? '').split(',').filter(Boolean),
].map((text) => {
  const [, width, height, ratio, mobile] = /^(\d+)x(\d+)@([\d.]+)(m?)$/.exec(text.trim()) ?? assert.fail(`not a screen: ${text}`);
  return { text, width: Number(width), height: Number(height), ratio: Number(ratio), mobile: mobile === 'm' };
});

// The screenshot against the held frame: the largest whole scale, centred, every demo pixel a
// uniform square of its colour, black all around. Returns what is wrong, or ''.
function wholePixelFaults(screen, frame, placed) {
  const scale = Math.floor(Math.min(screen.width / 320, screen.height / 200));
  const left = Math.floor((screen.width - 320 * scale) / 2);
  const top = Math.floor((screen.height - 200 * scale) / 2);
  const where = { left: placed.left, top: placed.top, scale: placed.scale };
  if (JSON.stringify(where) !== JSON.stringify({ left, top, scale })) {
    return `placed ${JSON.stringify(where)} on ${screen.width}x${screen.height}, not ${JSON.stringify({ left, top, scale })}`;
  }
  let wrongBlocks = 0;
  for (let by = 0; by < 200; ++by) {
    for (let bx = 0; bx < 320; ++bx) {
      const i = 4 * (by * 320 + bx);
      const colour = (frame[i] << 16) | (frame[i + 1] << 8) | frame[i + 2];
      let uniform = true;
      for (let y = top + by * scale; uniform && y < top + (by + 1) * scale; ++y) {
        for (let x = left + bx * scale; x < left + (bx + 1) * scale; ++x) {
          if (screen.rgb(x, y) !== colour) {
            uniform = false;
            break;
          }
        }
      }
      if (!uniform) ++wrongBlocks;
    }
  }
  let wrongAround = 0;
  for (let y = 0; y < screen.height; ++y) {
    for (let x = 0; x < screen.width; ++x) {
      const inside = x >= left && x < left + 320 * scale && y >= top && y < top + 200 * scale;
      if (!inside && screen.rgb(x, y) !== 0) ++wrongAround;
    }
  }
  return wrongBlocks || wrongAround ? `${wrongBlocks} of 64000 demo pixels not whole, ${wrongAround} pixels around the picture not black` : '';
}

test('at every screen, phones and desktops alike, each demo pixel is a whole square of device pixels', async () => {
  const { page, record, context } = await openPage(dist, { init: handFrames });
  const cdp = await context.newCDPSession(page);
  await waitForState(page, 'ready');
  await page.mouse.click(500, 350);
  await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 2, null, { timeout: 30000 });
  await page.waitForFunction(() => !document.body.classList.contains('awake'), null, { timeout: 10000 });
  await page.evaluate(() => (window.holdFrames = true));
  const frame = await page.evaluate(() => Array.from(tunnelDemo.picture.data));
  const faults = [];
  for (const screen of screens) {
    await cdp.send('Emulation.setDeviceMetricsOverride', {
      width: screen.width,
      height: screen.height,
      deviceScaleFactor: screen.ratio,
      mobile: screen.mobile,
    });
    // Once the page has laid the canvas out at the new size, the screenshot shows it.
    let shown = null;
    for (let attempt = 0; attempt < 20; ++attempt) {
      await page.waitForTimeout(100);
      const png = Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
      const placed = await page.evaluate(() => tunnelDemo.placed);
      // The PNG's size, from its header.
      if (placed.across === png.readUInt32BE(16) && placed.down === png.readUInt32BE(20)) {
        shown = { picture: decodePng(png), placed, png };
        break;
      }
      if (attempt === 19) faults.push(`${screen.text}: screen ${png.readUInt32BE(16)}x${png.readUInt32BE(20)}, canvas ${placed.across}x${placed.down}`);
    }
    if (shown === null) continue;
    const fault = wholePixelFaults(shown.picture, frame, shown.placed);
    if (fault) faults.push(`${screen.text}: ${fault}`);
    if (shots) fs.writeFileSync(path.join(shots, `screen-${screen.text}.png`), shown.png);
  }
  assert.deepEqual(faults, []);
  console.log(`# whole device pixels at ${screens.length} screens`);
  assert.equal(await page.evaluate(() => tunnelDemo.state), 'running');
  assert.deepEqual(record.errors, []);
});

test("at a screen's own ratio, not emulated, each demo pixel is a whole square of device pixels", async () => {
  // Chromium told the screen's ratio at its start: the canvas's device size comes from the
  // browser's layout (devicePixelContentBoxSize), as on a real screen, not from the fallback.
  for (const [ratio, width, height] of [[1.1, 1745, 982], [2.625, 412, 915]]) {
    const own = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: [...chromiumArgs, `--force-device-scale-factor=${ratio}`, `--window-size=${width},${height}`],
      timeout: 60000,
    });
    try {
      const { page, record, context } = await openPage(dist, { on: own, context: { viewport: null }, init: handFrames });
      await waitForState(page, 'ready');
      await page.mouse.click(width / 2, height / 2);
      await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 2, null, { timeout: 30000 });
      await page.waitForFunction(() => !document.body.classList.contains('awake'), null, { timeout: 10000 });
      await page.evaluate(() => (window.holdFrames = true));
      await page.waitForTimeout(300);
      const cdp = await context.newCDPSession(page);
      const png = Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
      const { frame, placed, cssWidth } = await page.evaluate(() => ({
        frame: Array.from(tunnelDemo.picture.data),
        placed: tunnelDemo.placed,
        cssWidth: document.getElementById('screen').getBoundingClientRect().width,
      }));
      const screen = decodePng(png);
      assert.deepEqual([placed.across, placed.down], [screen.width, screen.height], `ratio ${ratio}`);
      assert.equal(wholePixelFaults(screen, frame, placed), '', `ratio ${ratio}`);
      assert.ok(!Number.isInteger(cssWidth), `ratio ${ratio}: the window is ${cssWidth} CSS pixels across, not a fraction as real screens give`);
      assert.deepEqual(record.errors, []);
    } finally {
      await own.close();
    }
  }
});

test('the browser keeps its keys: they neither start nor end the demo, none is prevented, and the browser acts on them', async () => {
  const { page, record, context } = await openPage(dist, {
    init: () => {
      // Whether the page prevented each key's default action, once the key's handlers have run.
      window.keysSeen = [];
      addEventListener('keydown', (event) => setTimeout(() => keysSeen.push([event.key, event.defaultPrevented])));
    },
  });
  const cdp = await context.newCDPSession(page);
  // Reload, zoom, find, the address bar, quit, focus, help, developer tools, fullscreen, sound and media.
  const browserKeys = ['Control+KeyR', 'F5', 'Control+Equal', 'Control+Minus', 'Control+Digit0', 'Control+KeyF', 'Alt+KeyD', 'Meta+KeyQ',
    'Tab', 'Shift+Tab', 'F1', 'F11', 'F12', 'AudioVolumeUp', 'AudioVolumeMute', 'MediaPlayPause', 'MediaTrackNext', 'Shift', 'Control', 'Alt'];
  const pressAll = async () => {
    await page.evaluate(() => (keysSeen.length = 0));
    for (const key of browserKeys) await page.keyboard.press(key);
    await page.waitForTimeout(200);
    const seen = await page.evaluate(() => keysSeen);
    assert.equal(seen.length, browserKeys.length + browserKeys.filter((key) => key.includes('+')).length, JSON.stringify(seen));
    return seen.filter(([, prevented]) => prevented);
  };
  // A key as a keyboard sends it: the browser's shortcuts go by the key's native code, which the
  // keys above lack (the browser passes those to the page only). The page sees it first, and the
  // browser acts on it only if the page has not prevented it.
  const pressAsKeyboard = async ({ key, code, keyCode, ctrl = false }) => {
    for (const type of ['rawKeyDown', 'keyUp']) {
      await cdp.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: ctrl ? 2 : 0 });
    }
  };
  const running = () => page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 2, null, { timeout: 30000 });
  const pages = () => record.answers.filter((answer) => answer.path === '/' || answer.path === '/index.html').length;

  await waitForState(page, 'ready');
  assert.deepEqual(await pressAll(), [], 'a browser key was prevented before the start');
  assert.equal((await status(page)).state, 'ready', 'a browser key started the demo');
  await page.mouse.click(500, 350);
  await running();
  assert.deepEqual(await pressAll(), [], 'a browser key was prevented while running');
  await page.waitForTimeout(200);
  assert.equal((await status(page)).state, 'running', 'a browser key ended the demo');

  // Zooming in, out and back while it runs: the ratio changes, while the picture keeps the
  // window's device pixels (1000x700, 3x) and the run goes on.
  const zooms = [
    { key: '=', code: 'Equal', keyCode: 187, ratio: 1.1 },
    { key: '-', code: 'Minus', keyCode: 189, ratio: 1 },
    { key: '-', code: 'Minus', keyCode: 189, ratio: 0.9 },
    { key: '0', code: 'Digit0', keyCode: 48, ratio: 1 },
  ];
  for (const zoom of zooms) {
    await pressAsKeyboard({ ...zoom, ctrl: true });
    const settled = (ratio) => Math.abs(devicePixelRatio - ratio) < 0.01 && tunnelDemo.placed.across === 1000 && tunnelDemo.placed.down === 700;
    await page.waitForFunction(settled, zoom.ratio, { timeout: 5000 }).catch(() => {});
    const [ratio, placed] = await page.evaluate(() => [devicePixelRatio, tunnelDemo.placed]);
    assert.ok(Math.abs(ratio - zoom.ratio) < 0.01, `Ctrl+${zoom.key}: the ratio is ${ratio}, not ${zoom.ratio}`);
    assert.deepEqual([placed.across, placed.down, placed.scale], [1000, 700, 3], `Ctrl+${zoom.key} at ratio ${ratio}`);
  }
  const frames = (await status(page)).frames;
  await page.waitForFunction((before) => tunnelDemo.frames > before + 10, frames, { timeout: 10000 });
  assert.equal((await status(page)).state, 'running', 'zooming ended the demo');

  // Ctrl+R while it runs, then F5 at the prompt: each asks the server for the page again, which
  // loads afresh and offers the start.
  for (const reload of [{ key: 'r', code: 'KeyR', keyCode: 82, ctrl: true }, { key: 'F5', code: 'F5', keyCode: 116 }]) {
    const before = pages();
    const loaded = page.waitForEvent('load', { timeout: 10000 }).catch(() => null);
    await pressAsKeyboard(reload);
    assert.ok(await loaded, `${reload.ctrl ? 'Ctrl+' : ''}${reload.key} did not reload the page`);
    assert.equal(pages(), before + 1, `${reload.key}: the server was asked for the page again`);
    await waitForState(page, 'ready');
    assert.equal((await status(page)).frames, 0);
  }

  // A key of the demo's ends it, its default prevented.
  await page.mouse.click(500, 350);
  await running();
  await page.keyboard.press('KeyA');
  await waitForState(page, 'ended', 10000);
  assert.deepEqual(await page.evaluate(() => keysSeen.at(-1)), ['a', true]);
  assert.deepEqual(record.errors, []);
});

test('over 20 runs, each started again with Watch again, no music is made before the first frame', async () => {
  // Each run's first frame is held back a moment once the player is ready and the output runs:
  // the player must make nothing in that time (its position is told only once it plays), and the
  // music is at 0 when the first frame is drawn.
  const { page, record } = await openPage(dist, { init: handFrames });
  await waitForState(page, 'ready');
  const again = page.getByRole('button', { name: 'Watch again' });
  const runs = 20;
  const afterFirstFrame = [];
  for (let run = 1; run <= runs; ++run) {
    await page.evaluate(() => (window.holdFrames = true));
    if (run === 1) await page.mouse.click(500, 350);
    else await again.click();
    await page.waitForFunction((wanted) => tunnelDemo.runs === wanted && tunnelDemo.audioState === 'running', run, { timeout: 30000, polling: 50 });
    await page.waitForTimeout(300);
    const held = await page.evaluate(() => [tunnelDemo.frames, tunnelDemo.musicStartedAt, tunnelDemo.musicPosition]);
    assert.deepEqual(held, [0, null, 0], `run ${run}: music before the first frame`);
    await page.evaluate(() => (window.holdFrames = false));
    await page.waitForFunction(() => tunnelDemo.frames > 10 && tunnelDemo.musicStartedAt !== null, null, { timeout: 30000 });
    assert.ok((await status(page)).position > 0, `run ${run}: the music plays`);
    // For the record: how long after the first frame the player began, on the audio clock.
    afterFirstFrame.push(await page.evaluate(() => tunnelDemo.musicStartedAt - tunnelDemo.firstFrameAudioAt));
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended', 10000);
    if (run < runs) await again.waitFor({ timeout: 20000 });
  }
  const sorted = afterFirstFrame.map((seconds) => seconds * 1000).sort((a, b) => a - b);
  console.log(`# the player began ${sorted[10].toFixed(1)} ms after the first frame (median; ${sorted[0].toFixed(1)} to ${sorted[19].toFixed(1)}) over ${runs} runs`);
  assert.deepEqual(record.errors, []);
});

test("Watch again draws the same frames as the first run, and both are the capture's", async () => {
  const frames = 150;
  const { page, record } = await openPage(dist, { init: handFrames, initArg: 20, query: '?log' });
  const run = async (start, number) => {
    await start();
    await page.waitForFunction(([wanted, runs]) => tunnelDemo.runs === runs && tunnelDemo.frames >= wanted, [frames, number], { timeout: 30000 });
    const done = await page.evaluate((wanted) => ({ log: tunnelDemo.log.slice(0, wanted), output: tunnelDemo.output }), frames);
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended', 10000);
    return done;
  };
  await waitForState(page, 'ready');
  const first = await run(() => page.mouse.click(500, 350), 1);
  const again = page.getByRole('button', { name: 'Watch again' });
  await again.waitFor({ timeout: 20000 });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again', 'Watch again has the focus');
  const second = await run(() => again.click(), 2);
  assert.deepEqual(second.output, first.output);
  assert.deepEqual(second.log, first.log);

  const logFile = path.join(temporary, 'capture.tsv');
  const capture = spawnSync(path.join(runDir, 'tunnel-capture'), ['--dir', runDir, '--ticks', '1', '--frames', String(frames), '--log', logFile, '--quiet', '--workers', '1'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(capture.status, 0, capture.stderr);
  assert.deepEqual(first.log, fs.readFileSync(logFile, 'utf8').trimEnd().split('\n'));
  assert.deepEqual(record.errors, []);
});

test('the end picture holds the controls beside it on a phone, saying how to finish', async () => {
  // 250 ms of the demo a display frame: the end picture comes within seconds.
  const { page, record } = await openPage(dist, { context: { ...phone, viewport: { width: 844, height: 390 } }, init: handFrames, initArg: 250 });
  await waitForState(page, 'ready');
  await page.getByRole('button', { name: 'Start' }).tap();
  await page.waitForFunction(() => document.body.classList.contains('finale'), null, { timeout: 60000 });
  await page.waitForTimeout(3500); // longer than the bar shows after a tap
  const hint = page.locator('#hint');
  assert.ok(await hint.isVisible(), 'the hint shows');
  assert.match(await hint.textContent(), /tap End/);
  assert.match(await hint.textContent(), /press any key/);
  assert.match(await page.locator('#detail').textContent(), /To finish/);
  const end = page.getByRole('button', { name: 'End' });
  assert.ok(await end.isVisible(), 'the bar stays shown');
  const placement = await pictureAndBar(page);
  assert.ok(!overlap(placement.picture, placement.bar), `the bar covers the picture: ${JSON.stringify(placement)}`);
  await shot(page, 'phone-end-picture');
  await end.tap();
  await waitForState(page, 'ended', 10000);
  assert.deepEqual(record.errors, []);
});

test('a script the server will not send as JavaScript, or scripts that never start, leave their line', async () => {
  const core = fs.readFileSync(path.join(dist, 'core.js'));
  const [refused, stalled] = await Promise.all([
    openPage(dist, {
      prepare: (page, context) => context.route('**/core.js', (route) => route.fulfill({ status: 200, contentType: 'text/plain', body: core })),
    }),
    openPage(dist, { prepare: (page, context) => context.route('**/page.js', () => {}), waitUntil: 'commit' }),
  ]);
  await waitForState(refused.page, 'failed', 10000);
  const text = await refused.page.textContent('body');
  assert.ok(text.includes('core.js: is sent as text/plain, not as JavaScript'), text);
  assert.ok(text.includes('Reloading will not help'), text);
  assert.ok(await refused.page.locator('#message').isVisible());
  await shot(refused.page, 'failed-script-refused');
  await waitForState(stalled.page, 'failed', 20000);
  const stalledText = await stalled.page.textContent('body');
  assert.ok(stalledText.includes('The page’s scripts have not started after 10 s.'), stalledText);
  assert.ok(stalledText.includes('Reloading the page may help'), stalledText);
});

test('a second visit through the local server fetches under 10 KB; the favicon is a few kilobytes of PNG', async () => {
  const { page, record } = await openPage(dist, { route: false });
  await waitForState(page, 'ready');
  const first = record.server.bytesSent();
  const answers = record.answers.length;
  await page.goto(record.server.url);
  await waitForState(page, 'ready');
  const second = record.server.bytesSent() - first;
  console.log(`# the first visit took ${first} bytes, the second ${second}`);
  assert.ok(second < 10000, `${second} bytes on the second visit`);
  assert.ok(record.answers.slice(answers).every((answer) => answer.status === 304), JSON.stringify(record.answers.slice(answers)));

  const ico = fs.readFileSync(path.join(dist, 'favicon.ico'));
  assert.ok(ico.length < 8192, `the favicon is ${ico.length} bytes`);
  const count = ico.readUInt16LE(4);
  assert.ok(count >= 2, 'several sizes');
  for (let i = 0; i < count; ++i) {
    const at = ico.readUInt32LE(6 + 16 * i + 12);
    assert.equal(ico.toString('latin1', at + 1, at + 4), 'PNG', `entry ${i} is a PNG`);
  }
});

// The files of a pack, through the page's own reader.
async function unpack(file) {
  const { readPack } = await import(path.resolve(dist, 'pack.js'));
  return readPack(fs.readFileSync(file));
}

// A copy of the page in the test's folder, after change(copy).
function copyOfPage(change) {
  const copy = fs.mkdtempSync(path.join(temporary, 'page-'));
  fs.cpSync(dist, copy, { recursive: true });
  change(copy);
  return copy;
}

// A copy of the page whose pack the native tool has made again from the changed files.
async function pageWith(change) {
  const copy = copyOfPage(() => {});
  const files = await unpack(path.join(dist, 'tunnel.pack'));
  const loose = path.join(copy, 'loose');
  change(files);
  const entries = [];
  for (const [name, bytes] of files) {
    fs.mkdirSync(path.dirname(path.join(loose, name)), { recursive: true });
    fs.writeFileSync(path.join(loose, name), bytes);
    entries.push(`${name}=${path.join(loose, name)}`);
  }
  const packed = spawnSync(packTool, [path.join(copy, 'tunnel.pack'), ...entries], { encoding: 'utf8' });
  assert.equal(packed.status, 0, packed.stderr);
  return copy;
}

// A broken page ends the run with the desktop's status and shows its one line instead of the demo:
// a data file or the pack missing or damaged at start-up, or a module the player cannot play,
// which only shows once the player has read it after the start gesture.
const brokenPages = [
  {
    what: 'a data set that lacks a file shows the line of status 67',
    make: () => pageWith((files) => files.delete('data/texture07')),
    status: 67,
    line: 'data/texture07: cannot be opened (No such file or directory)',
  },
  {
    what: 'a damaged pack shows its line and status 67',
    make: () =>
      copyOfPage((copy) => {
        const pack = path.join(copy, 'tunnel.pack');
        fs.writeFileSync(pack, fs.readFileSync(pack).subarray(0, 100000));
      }),
    status: 67,
    line: 'tunnel.pack: not a whole gzip stream',
  },
  {
    what: 'a missing pack shows its line and status 67',
    make: () => copyOfPage((copy) => fs.rmSync(path.join(copy, 'tunnel.pack'))),
    status: 67,
    line: 'tunnel.pack: cannot be fetched (404 Not Found)',
    fetchError: true,
  },
  {
    what: 'a module the player cannot play shows the line of status 66',
    make: () => pageWith((files) => files.set('galaxy.mod', new Uint8Array(4000).fill(0x5a))),
    status: 66,
    line: 'galaxy.mod: cannot be loaded as a module',
    gesture: true,
  },
  {
    what: 'plain http from a real host says sound needs HTTPS before the click, with status 66',
    make: () => dist,
    host: insecureHost,
    status: 66,
    line: 'no audio device could be opened: sound needs HTTPS or localhost',
    packNotFetched: true,
  },
];

for (const broken of brokenPages) {
  test(broken.what, async () => {
    const root = await broken.make();
    const { page, record } = await openPage(root, { host: broken.host });
    if (broken.gesture) {
      await waitForState(page, 'ready');
      await page.mouse.click(500, 350);
    }
    await waitForState(page, 'failed');
    await page.waitForTimeout(200);
    const ended = await status(page);
    assert.equal(ended.exitStatus, broken.status);
    assert.ok(ended.audio === 'none' || ended.audio === 'closed', `no AudioContext left open: ${ended.audio}`);
    const text = await page.textContent('body');
    assert.ok(text.includes(broken.line), text);
    assert.ok(text.includes(`Exit status ${broken.status}`), text);
    // None of these faults passes by loading the page again, and the page says so.
    assert.ok(text.includes('Reloading will not help'), text);
    assert.equal(await page.locator('#screen').isVisible(), false);
    if (broken.packNotFetched) assert.deepEqual(record.answers.filter((answer) => answer.path === '/tunnel.pack'), []);
    await shot(page, `failed-${broken.status}-${broken.what.split(' ').slice(1, 4).join('-')}`);
    // The core's line on standard error (and the browser's note of a refused fetch) are the only errors.
    assert.deepEqual(
      record.errors.filter((error) => !error.startsWith(broken.line) && !(broken.fetchError && /404/.test(error))),
      [],
    );
    assert.deepEqual(record.foreign, []);
  });
}

test('without JavaScript the page says so on its own, and without WebAssembly nothing big is fetched', async () => {
  const quiet = await openPage(dist, { context: { ...desktop, javaScriptEnabled: false } });
  assert.equal(await quiet.page.locator('#detail').isVisible(), false, '"Loading…" is not shown');
  const title = await quiet.page.locator('#message').boundingBox();
  const note = await quiet.page.getByText(/please enable JavaScript/).boundingBox();
  assert.ok(note && note.y >= title.y + title.height, `the note lies below the title: ${JSON.stringify([title, note])}`);
  await shot(quiet.page, 'noscript');

  const { page, record } = await openPage(dist, { init: () => delete window.WebAssembly });
  await waitForState(page, 'failed');
  assert.match(await page.textContent('body'), /It lacks WebAssembly/);
  assert.deepEqual(
    record.answers.filter((answer) => answer.path === '/tunnel.pack'),
    [],
    'no pack fetched once WebAssembly is known to be missing',
  );
});
