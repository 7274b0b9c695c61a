// Reads the page's one download, written by tunnel-pack: gzip around
//   "TPAK", u32 version 1, u32 count, count × { u16 name length, name, u32 size }, the bytes,
// all little-endian. Nothing in it is trusted: the index must describe exactly the bytes after it.

export const packName = 'tunnel.pack';

const version = 1;
const headerBytes = 12;
const maxEntries = 4096;
const maxNameBytes = 255;
const maxPackBytes = 256 * 1024 * 1024;

// A pack that cannot be used; the message says why, and the page names the pack before it.
// reloadHelps: the fault may be the connection's or the server's for a moment, not the pack's.
export class PackError extends Error {
  constructor(message, { reloadHelps = false } = {}) {
    super(message);
    this.reloadHelps = reloadHelps;
  }
}

function validName(name) {
  if (name.length === 0 || /[\\\0]/.test(name)) return false;
  return name.split('/').every((part) => part !== '' && part !== '.' && part !== '..');
}

// The decompressed bytes of a gzip stream, refused when damaged or larger than a pack may be.
async function gunzip(bytes) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  const chunks = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > maxPackBytes + headerBytes) {
        reader.cancel().catch(() => {});
        throw new PackError('larger than a pack may be');
      }
      chunks.push(value);
    }
  } catch (error) {
    if (error instanceof PackError) throw error;
    throw new PackError('not a whole gzip stream');
  }
  const raw = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    raw.set(chunk, at);
    at += chunk.length;
  }
  return raw;
}

// The files of a gzip-compressed pack by name, each a view into one buffer; throws PackError.
export async function readPack(bytes) {
  const raw = await gunzip(bytes);
  const view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
  if (raw.length < headerBytes || String.fromCharCode(...raw.subarray(0, 4)) !== 'TPAK') {
    throw new PackError('no pack header');
  }
  if (view.getUint32(4, true) !== version) throw new PackError('an unknown pack version');
  const count = view.getUint32(8, true);
  if (count > maxEntries) throw new PackError('more than 4096 files');

  // Every field of the index is taken through take(), which refuses a read past the bytes held, so
  // no length or size in the index can move a read outside them.
  let at = headerBytes;
  const take = (length) => {
    if (raw.length - at < length) throw new PackError('the index is cut short');
    at += length;
    return at - length;
  };
  const index = [];
  const names = new Set();
  const decoder = new TextDecoder('utf-8', { fatal: true });
  let total = 0;
  for (let i = 0; i < count; ++i) {
    const length = view.getUint16(take(2), true);
    if (length > maxNameBytes) throw new PackError('the index is cut short');
    const nameAt = take(length);
    let name = '';
    try {
      name = decoder.decode(raw.subarray(nameAt, nameAt + length));
    } catch {
      // Not UTF-8: refused below as a bad name.
    }
    const size = view.getUint32(take(4), true);
    if (!validName(name) || names.has(name)) throw new PackError(`entry ${i} has a bad or repeated name`);
    names.add(name);
    index.push([name, size]);
    total += size;
  }
  if (total !== raw.length - at) {
    throw new PackError(`the index describes ${total} bytes but ${raw.length - at} follow it`);
  }
  const files = new Map();
  for (const [name, size] of index) {
    files.set(name, raw.subarray(at, at + size));
    at += size;
  }
  return files;
}

// Fetches the pack, telling onProgress(loaded, total) as its bytes arrive (total 0 when the
// server does not say), and reads it. Throws PackError when it cannot be fetched or read.
export async function fetchPack(url, onProgress = () => {}) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new PackError(`cannot be fetched (${error.message ?? error})`, { reloadHelps: true });
  }
  if (!response.ok) {
    // A server error or one that asks to come back later may pass; a missing pack will not.
    const passing = response.status >= 500 || response.status === 408 || response.status === 429;
    throw new PackError(`cannot be fetched (${response.status} ${response.statusText})`.trim(), { reloadHelps: passing });
  }
  // Content-Length counts the bytes on the wire, which are these bytes unless the server compressed them.
  const encoded = (response.headers.get('Content-Encoding') ?? 'identity') !== 'identity';
  const total = encoded ? 0 : Number(response.headers.get('Content-Length')) || 0;
  const chunks = [];
  let loaded = 0;
  onProgress(0, total);
  try {
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      onProgress(loaded, Math.max(total, loaded));
    }
  } catch (error) {
    throw new PackError(`cannot be fetched (${error.message ?? error})`, { reloadHelps: true });
  }
  const bytes = new Uint8Array(loaded);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return readPack(bytes);
}
