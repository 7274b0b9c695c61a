// The page in headless Chromium (Debian's, driven by playwright-core) against a server on
// 127.0.0.1: the start button, frames, picture, music, a key ending it, what crosses the wire,
// a phone's taps, a slow link, whole device pixels, broken packs and browsers that cannot run it,
// with no console error and no request leaving this machine.
//   TUNNEL_WEB_DIST=<the laid-out page> TUNNEL_PACK_TOOL=<tunnel-pack> node --test tests/platform/web/page_test.mjs
// TUNNEL_WEB_SHOTS=<folder> leaves the screenshots there to look at.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../../../platform/web/serve.mjs';

const dist = process.env.TUNNEL_WEB_DIST;
const packTool = process.env.TUNNEL_PACK_TOOL;
const shots = process.env.TUNNEL_WEB_SHOTS;
assert.ok(dist && fs.existsSync(path.join(dist, 'index.html')), 'TUNNEL_WEB_DIST must name the laid-out page');
assert.ok(packTool && fs.existsSync(packTool), 'TUNNEL_PACK_TOOL must name the native tunnel-pack');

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
async function openPage(root, { context: contextOptions = desktop, server: serverOptions = {}, host, init, prepare } = {}) {
  const answers = [];
  const server = await serve(root, { ...serverOptions, onResponse: (answer) => answers.push(answer) });
  servers.push(server);
  const url = host ? server.url.replace('127.0.0.1', host) : server.url;
  const context = await browser.newContext(contextOptions);
  if (init) await context.addInitScript(init);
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
  await context.route('**/*', (route) => {
    const requested = route.request().url();
    if (requested.startsWith(url) || requested.startsWith('data:') || requested.startsWith('blob:')) return route.continue();
    record.foreign.push(requested);
    return route.abort();
  });
  if (prepare) await prepare(page, context);
  await page.goto(url);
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
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const predictors = [
        0,
        left,
        up,
        (left + up) >> 1,
        (() => {
          const p = left + up - upLeft;
          const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
          return a <= b && a <= c ? left : b <= c ? up : upLeft;
        })(),
      ];
      pixels[y * stride + x] = (line[x] + predictors[filter]) & 255;
    }
  }
  return { width, height, rgb: (x, y) => pixels.readUIntBE((y * width + x) * channels, 3) };
}

function colourCount(png) {
  const { width, height, rgb } = decodePng(png);
  const colours = new Set();
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) colours.add(rgb(x, y));
  return colours.size;
}

test('the demo starts on its Start button, runs with music, loads little and a key ends it', async () => {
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

  // Whole multiples of 320x200 at 1000x700: 3x, 960x600.
  const box = await page.locator('#screen').boundingBox();
  assert.deepEqual([box.width, box.height], [960, 600]);
  const picture = await page.locator('#screen').screenshot({ path: shots ? path.join(shots, 'running.png') : undefined });
  assert.ok(colourCount(picture) > 16, 'the picture has colours');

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
  await page.waitForTimeout(400); // the bar's fade
  assert.equal(await end.isVisible(), false);
  await page.touchscreen.tap(endBox.x + endBox.width / 2, endBox.y + endBox.height / 2);
  await page.waitForTimeout(300);
  assert.equal((await status(page)).state, 'running', 'a tap on the hidden bar does not end the demo');
  assert.ok(await end.isVisible(), 'the tap shows the controls');
  await shot(page, 'phone-portrait');

  await page.setViewportSize({ width: 844, height: 390 });
  await page.touchscreen.tap(400, 150);
  await page.waitForTimeout(400);
  // 2532x1170 device pixels: 5x, 1600x1000.
  const placed = await page.evaluate(() => tunnelDemo.placed);
  assert.deepEqual([placed.width, placed.height], [1600, 1000]);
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
  await page.waitForFunction(() => performance.now() - tunnelDemo.firstFrameAt > 8000, null, { timeout: 20000 });
  const { position, pictures, state } = await status(page);
  assert.equal(state, 'running');
  assert.ok(Math.abs(position - pictures) <= 0.3, `music at ${position} s, pictures at ${pictures} s`);
  console.log(`# music ${(position - pictures).toFixed(3)} s off the pictures 8 s in`);
  assert.deepEqual(record.errors, []);
});

test('at a device pixel ratio of 1.5 every screen pixel of the canvas is one of the frame', async () => {
  // Display frames pass through the test's hand, so that it can hold one still.
  const { page, record } = await openPage(dist, {
    context: { ...desktop, deviceScaleFactor: 1.5 },
    init: () => {
      const next = window.requestAnimationFrame.bind(window);
      window.holdFrames = false;
      window.requestAnimationFrame = (draw) => next((time) => (window.holdFrames ? null : draw(time)));
    },
  });
  await waitForState(page, 'ready');
  await page.mouse.click(500, 350);
  await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 2, null, { timeout: 30000 });
  await page.waitForFunction(() => !document.body.classList.contains('awake'), null, { timeout: 10000 });
  await page.evaluate(() => (window.holdFrames = true));
  await page.waitForTimeout(400);
  // 1500x1050 device pixels: 4x, 1280x800, near the centre.
  const placed = await page.evaluate(() => tunnelDemo.placed);
  assert.deepEqual([placed.width, placed.height], [1280, 800]);
  assert.ok(Math.abs(placed.left - 110) <= 3 && Math.abs(placed.top - 125) <= 3, JSON.stringify(placed));
  const frame = () =>
    page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data));
  // A frame that stayed the same while the screenshot was taken is what it shows.
  let compared = false;
  for (let attempt = 0; attempt < 20 && !compared; ++attempt) {
    const before = await frame();
    const screen = decodePng(await page.screenshot({ scale: 'device' }));
    const afterwards = await frame();
    if (before.join() !== afterwards.join()) continue;
    assert.deepEqual([screen.width, screen.height], [1500, 1050]);
    let wrong = 0;
    for (let y = 0; y < 1050; ++y) {
      for (let x = 0; x < 1500; ++x) {
        const inside = x >= placed.left && x < placed.left + 1280 && y >= placed.top && y < placed.top + 800;
        const i = inside ? 4 * (((y - placed.top) >> 2) * 320 + ((x - placed.left) >> 2)) : -1;
        const expected = inside ? (before[i] << 16) | (before[i + 1] << 8) | before[i + 2] : 0;
        if (screen.rgb(x, y) !== expected) ++wrong;
      }
    }
    assert.equal(wrong, 0, `${wrong} screen pixels differ from the frame`);
    compared = true;
  }
  assert.ok(compared, 'a frame stayed still long enough to be compared');
  assert.deepEqual(record.errors, []);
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
    assert.equal(await page.locator('#screen').isVisible(), false);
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
