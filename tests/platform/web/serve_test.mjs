// The page's local server: addresses that cannot name a file, methods it does not serve, files
// outside its folder (symlinks too), revalidation with 304, and the one line of scripts/serve when
// the port is busy or not a port.
//   node --test tests/platform/web/serve_test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../../../platform/web/serve.mjs';

const project = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'tunnel-serve-'));
const root = path.join(temporary, 'site');
let server;

before(async () => {
  fs.mkdirSync(path.join(root, 'inner'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>t</title>\n');
  fs.writeFileSync(path.join(root, 'inner', 'page.js'), 'export {};\n');
  fs.writeFileSync(path.join(temporary, 'secret.txt'), 'outside\n');
  fs.symlinkSync(path.join(temporary, 'secret.txt'), path.join(root, 'out.txt'));
  fs.symlinkSync(temporary, path.join(root, 'up'));
  fs.symlinkSync(path.join(root, 'inner', 'page.js'), path.join(root, 'alias.js'));
  server = await serve(root);
});

after(async () => {
  await server?.close();
  fs.rmSync(temporary, { recursive: true, force: true });
});

// One request: { status, headers, body }.
function ask(address, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(`${server.url.slice(0, -1)}${address}`, { method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks).toString() }));
    });
    request.on('error', reject);
    request.end();
  });
}

test('addresses are answered by what they can name, and the server goes on serving', async () => {
  const cases = [
    ['/%00', 400],
    ['/index.html%00', 400],
    ['/inner/%00/page.js', 400],
    ['/%E0%A4%A', 400],
    ['/..%2f..%2fetc%2fpasswd', 403],
    ['/%2e%2e/secret.txt', 404], // the URL's own dot segments never leave the root
    ['/out.txt', 403], // a symlink to a file outside the folder
    ['/up/secret.txt', 403], // through a symlink to a folder outside
    ['/alias.js', 200], // a symlink that stays inside
    ['/missing.html', 404],
    ['/inner', 404],
    ['/', 200],
    ['/inner/page.js?v=2', 200],
  ];
  for (const [address, status] of cases) {
    const answer = await ask(address);
    assert.equal(answer.status, status, address);
    assert.ok(!answer.body.includes('outside'), `${address} leaks a file from outside`);
  }
  assert.equal((await ask('/index.html')).status, 200);
});

test('methods other than GET and HEAD are refused with 405; HEAD has no body', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const answer = await ask('/index.html', { method });
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
  }
  const head = await ask('/inner/page.js', { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(head.headers['content-length'], String('export {};\n'.length));
  assert.equal(head.headers['content-type'], 'text/javascript; charset=utf-8');
});

test('a file is revalidated by its ETag or its date: 304 while unchanged, 200 once it changes', async () => {
  const file = path.join(root, 'inner', 'changing.txt');
  fs.writeFileSync(file, 'first\n');
  fs.utimesSync(file, new Date('2026-01-02T03:04:05Z'), new Date('2026-01-02T03:04:05Z'));
  const first = await ask('/inner/changing.txt');
  assert.equal(first.status, 200);
  assert.equal(first.headers['last-modified'], 'Fri, 02 Jan 2026 03:04:05 GMT');
  assert.ok(first.headers.etag, 'an ETag');
  const cases = [
    [{ 'If-None-Match': first.headers.etag }, 304],
    [{ 'If-None-Match': `"other", W/${first.headers.etag}` }, 304],
    [{ 'If-None-Match': '"other"' }, 200],
    [{ 'If-Modified-Since': first.headers['last-modified'] }, 304],
    [{ 'If-Modified-Since': 'Thu, 01 Jan 2026 00:00:00 GMT' }, 200],
    [{ 'If-Modified-Since': 'not a date' }, 200],
    // The tag decides when both are sent.
    [{ 'If-None-Match': '"other"', 'If-Modified-Since': first.headers['last-modified'] }, 200],
  ];
  for (const [headers, status] of cases) {
    const answer = await ask('/inner/changing.txt', { headers });
    assert.equal(answer.status, status, JSON.stringify(headers));
    assert.equal(answer.body, status === 304 ? '' : 'first\n');
  }
  fs.writeFileSync(file, 'second\n');
  fs.utimesSync(file, new Date('2026-01-03T00:00:00Z'), new Date('2026-01-03T00:00:00Z'));
  const changed = await ask('/inner/changing.txt', { headers: { 'If-None-Match': first.headers.etag } });
  assert.equal(changed.status, 200);
  assert.equal(changed.body, 'second\n');
  assert.notEqual(changed.headers.etag, first.headers.etag);
});

test('scripts/serve says in one line when the port is busy or not a port', () => {
  const run = (port) =>
    spawnSync(path.join(project, 'scripts/serve'), [root], { env: { ...process.env, PORT: port }, encoding: 'utf8', timeout: 20000 });
  const busy = run(String(server.port));
  assert.equal(busy.status, 1);
  assert.equal(busy.stderr, `serve: port ${server.port} is in use: stop what serves there, or choose another with PORT=<n>\n`);
  for (const port of ['abc', '70000', '-1', '80.5', '8000x']) {
    const bad = run(port);
    assert.equal(bad.status, 2, port);
    assert.equal(bad.stderr, `serve: '${port}' is not a port: give PORT a number from 0 to 65535\n`, port);
  }
});
