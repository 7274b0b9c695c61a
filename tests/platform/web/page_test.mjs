// The page in headless Chromium (Debian's, driven by playwright-core) against a server on
// 127.0.0.1: start gesture, frames, picture, music, a key ending it, a missing data file, and no
// console error or request leaving this machine.
//   TUNNEL_WEB_DIST=<the laid-out page> node --test tests/platform/web/page_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../../../platform/web/serve.mjs';

const dist = process.env.TUNNEL_WEB_DIST;
const shots = process.env.TUNNEL_WEB_SHOTS; // where to leave screenshots to look at, if set
assert.ok(dist && fs.existsSync(path.join(dist, 'index.html')), 'TUNNEL_WEB_DIST must name the laid-out page');

const chromiumArgs = [
  '--autoplay-policy=no-user-gesture-required',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

let browser;
const servers = [];

before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs, timeout: 60000 });
});

after(async () => {
  await browser?.close();
  await Promise.all(servers.map((server) => server.close()));
});

// A page on its own server, recording console errors and every request that would leave
// 127.0.0.1 (those are refused).
async function openPage(root) {
  const server = await serve(root);
  servers.push(server);
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const record = { errors: [], foreign: [], server };
  page.on('console', (message) => {
    if (message.type() === 'error') record.errors.push(message.text());
  });
  page.on('pageerror', (error) => record.errors.push(error.message));
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(server.url) || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
    record.foreign.push(url);
    return route.abort();
  });
  await page.goto(server.url);
  return { page, record };
}

const status = (page) =>
  page.evaluate(() => ({
    state: tunnelDemo.state,
    frames: tunnelDemo.frames,
    audio: tunnelDemo.audioState,
    position: tunnelDemo.musicPosition,
    exitStatus: tunnelDemo.exitStatus,
  }));

// The distinct colours of an 8-bit RGB or RGBA PNG, as Chromium writes its screenshots.
function pngColours(png) {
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
  const colours = new Set();
  for (let i = 0; i < pixels.length; i += channels) colours.add(pixels.readUIntBE(i, 3));
  return colours;
}

test('the demo runs with music after the start gesture and a key ends both', async () => {
  const { page, record } = await openPage(dist);
  await page.waitForFunction(() => window.tunnelDemo?.state === 'ready', null, { timeout: 30000 });
  assert.match(await page.textContent('body'), /click or press a key to start/);
  if (shots) await page.screenshot({ path: path.join(shots, 'prompt.png') });

  await page.mouse.click(500, 350);
  await page.waitForFunction(() => tunnelDemo.state === 'running' && tunnelDemo.frames > 20, null, { timeout: 30000 });
  const early = await status(page);
  await page.waitForTimeout(1500);
  const later = await status(page);
  assert.ok(later.frames > early.frames + 10, `frames advance: ${early.frames} then ${later.frames}`);
  assert.equal(later.audio, 'running');
  assert.ok(later.position > early.position, `the music plays: ${early.position} s then ${later.position} s`);

  // Whole multiples of 320x200 at 1000x700: 3x, 960x600.
  const box = await page.locator('#screen').boundingBox();
  assert.deepEqual([box.width, box.height], [960, 600]);
  const shot = await page.locator('#screen').screenshot({ path: shots ? path.join(shots, 'running.png') : undefined });
  const colours = pngColours(shot);
  assert.ok(colours.size > 16, `the picture has ${colours.size} colours`);

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => tunnelDemo.state === 'ended', null, { timeout: 10000 });
  const ended = await status(page);
  await page.waitForTimeout(500);
  const afterwards = await status(page);
  assert.equal(ended.exitStatus, 0);
  assert.equal(afterwards.frames, ended.frames, 'no frame after the key');
  assert.equal(afterwards.audio, 'closed');
  assert.match(await page.textContent('body'), /The demo has ended/);
  if (shots) await page.screenshot({ path: path.join(shots, 'ended.png') });

  assert.deepEqual(record.errors, []);
  assert.deepEqual(record.foreign, []);
});

// A broken run directory ends the run with the desktop's status and shows its one line instead of
// the demo: a data file missing at start-up, or a module the player cannot play, which only shows
// once the player has read it after the start gesture.
const brokenSets = [
  {
    what: 'a data set that lacks a file shows the line of status 67',
    breakIt: (copy) => fs.rmSync(path.join(copy, 'data', 'texture07')),
    status: 67,
    line: 'data/texture07: cannot be opened (No such file or directory)',
  },
  {
    what: 'a module the player cannot play shows the line of status 66',
    breakIt: (copy) => fs.writeFileSync(path.join(copy, 'galaxy.mod'), Buffer.alloc(4000, 0x5a)),
    status: 66,
    line: 'galaxy.mod: cannot be loaded as a module',
    gesture: true,
  },
];

for (const broken of brokenSets) {
  test(broken.what, async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tunnel-page-'));
    try {
      fs.cpSync(dist, copy, { recursive: true });
      broken.breakIt(copy);
      const { page, record } = await openPage(copy);
      if (broken.gesture) {
        await page.waitForFunction(() => window.tunnelDemo?.state === 'ready', null, { timeout: 30000 });
        await page.mouse.click(500, 350);
      }
      await page.waitForFunction(() => window.tunnelDemo?.state === 'failed', null, { timeout: 30000 });
      assert.equal((await status(page)).exitStatus, broken.status);
      const text = await page.textContent('body');
      assert.ok(text.includes(broken.line), text);
      assert.ok(text.includes(`Exit status ${broken.status}`), text);
      assert.equal(await page.locator('#screen').isVisible(), false);
      if (shots) await page.screenshot({ path: path.join(shots, `failed-${broken.status}.png`) });
      // The refused fetch and the core's line on standard error are the only errors.
      assert.deepEqual(
        record.errors.filter((error) => !/404/.test(error) && error !== broken.line),
        [],
      );
      assert.deepEqual(record.foreign, []);
    } finally {
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
}
