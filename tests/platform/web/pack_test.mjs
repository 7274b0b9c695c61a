// The page's reader of tunnel.pack, in node: it reads back what the native packer wrote, and it
// refuses every damaged pack with a reason instead of reading past its bytes.
//   TUNNEL_WEB_DIST=<the laid-out page> TUNNEL_RUN_DIR=<build/run> node --test tests/platform/web/pack_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

const dist = process.env.TUNNEL_WEB_DIST;
const runDir = process.env.TUNNEL_RUN_DIR;
assert.ok(dist && runDir, 'TUNNEL_WEB_DIST and TUNNEL_RUN_DIR must name the laid-out page and the run directory');
const { readPack, PackError } = await import(path.resolve(dist, 'pack.js'));

// An uncompressed pack byte by byte: header, (name, size) pairs, then dataBytes bytes.
function rawPack({ magic = 'TPAK', version = 1, count, index, dataBytes }) {
  const parts = [Buffer.from(magic, 'latin1'), Buffer.alloc(8)];
  parts[1].writeUInt32LE(version, 0);
  parts[1].writeUInt32LE(count ?? index.length, 4);
  for (const [name, size] of index) {
    const entry = Buffer.alloc(6 + Buffer.byteLength(name));
    entry.writeUInt16LE(Buffer.byteLength(name), 0);
    entry.write(name, 2);
    entry.writeUInt32LE(size, 2 + Buffer.byteLength(name));
    parts.push(entry);
  }
  parts.push(Buffer.alloc(dataBytes, 0x41));
  return Buffer.concat(parts);
}
const gzip = (bytes) => zlib.gzipSync(bytes);

test('the pack holds the run directory\'s data set and module, byte for byte', async () => {
  const files = await readPack(fs.readFileSync(path.join(dist, 'tunnel.pack')));
  const names = fs.readdirSync(path.join(runDir, 'data')).map((name) => `data/${name}`);
  for (const name of [...names, 'galaxy.mod']) {
    assert.ok(files.has(name), name);
    assert.ok(Buffer.from(files.get(name)).equals(fs.readFileSync(path.join(runDir, name))), name);
  }
  for (const name of ['tunnel-core.wasm', 'chiptune3/chiptune3.worklet.js', 'chiptune3/libopenmpt.worklet.js']) {
    assert.ok(files.get(name)?.length > 0, name);
  }
});

test('damaged packs are refused with a reason', async () => {
  const good = fs.readFileSync(path.join(dist, 'tunnel.pack'));
  const flipped = Buffer.from(good);
  flipped[flipped.length >> 1] ^= 0xff;
  const damaged = [
    ['empty', Buffer.alloc(0)],
    ['not gzip', Buffer.alloc(100, 0x42)],
    ['cut short', good.subarray(0, good.length - 10)],
    ['a flipped byte', flipped],
    ['another magic', gzip(rawPack({ magic: 'XPAK', index: [['a', 1]], dataBytes: 1 }))],
    ['another version', gzip(rawPack({ version: 2, index: [['a', 1]], dataBytes: 1 }))],
    ['a header cut short', gzip(Buffer.from('TPAK\x01\x00', 'latin1'))],
    ['a size past the end', gzip(rawPack({ index: [['a', 0xffffffff]], dataBytes: 10 }))],
    ['bytes the index does not describe', gzip(rawPack({ index: [['a', 1]], dataBytes: 2 }))],
    ['more entries than the index holds', gzip(rawPack({ count: 3, index: [['a', 1]], dataBytes: 1 }))],
    ['a huge count', gzip(rawPack({ count: 0xffffffff, index: [], dataBytes: 0 }))],
    ['a name running past the end', gzip(Buffer.concat([rawPack({ count: 1, index: [], dataBytes: 0 }), Buffer.from([0xff, 0xff, 0x61])]))],
    ['a short name running past the end', gzip(Buffer.concat([rawPack({ count: 1, index: [], dataBytes: 0 }), Buffer.from([3, 0, 0x61])]))],
    ['a size cut short after the name', gzip(Buffer.concat([rawPack({ count: 1, index: [], dataBytes: 0 }), Buffer.from([1, 0, 0x61, 1, 0])]))],
    ['a size cut short after an entry', gzip(Buffer.concat([rawPack({ count: 2, index: [['a', 0]], dataBytes: 0 }), Buffer.from([1, 0, 0x62, 0])]))],
    ['a length cut short', gzip(Buffer.concat([rawPack({ count: 2, index: [['a', 0]], dataBytes: 0 }), Buffer.from([1])]))],
    ['an unsafe name', gzip(rawPack({ index: [['../a', 1]], dataBytes: 1 }))],
    ['a repeated name', gzip(rawPack({ index: [['a', 1], ['a', 1]], dataBytes: 2 }))],
  ];
  for (const [what, bytes] of damaged) {
    await assert.rejects(readPack(bytes), (error) => error instanceof PackError && error.message.length > 0, what);
  }
  // The same builder makes a pack that reads, so the refusals above are the damage's.
  const fine = await readPack(gzip(rawPack({ index: [['a', 1], ['b/c', 2]], dataBytes: 3 })));
  assert.deepEqual([...fine.keys()], ['a', 'b/c']);
  assert.equal(fine.get('b/c').length, 2);
});
