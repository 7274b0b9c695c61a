// A static file server on 127.0.0.1 for the page (module scripts cannot be loaded from file://).
//   node serve.mjs [DIR] [--port N]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.ico': 'image/x-icon',
};

// The validator of a file's version: its size and modification time.
const entityTag = (info) => `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;

// Whether the browser's copy (its If-None-Match, else its If-Modified-Since) is this version.
function unchanged(request, info, tag) {
  const tags = request.headers['if-none-match'];
  if (tags !== undefined) return tags.split(',').some((each) => each.trim().replace(/^W\//, '') === tag || each.trim() === '*');
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return Number.isFinite(since) && Math.floor(info.mtimeMs / 1000) * 1000 <= since;
}

// Serves root on 127.0.0.1 (port 0: any free port), never compressed: GET and HEAD only, files
// inside root only (after following symlinks), each with an ETag and Last-Modified so that a
// browser's second visit costs a 304 per file. Resolves to { url, port, bytesSent(), close }
// (bytesSent: every byte written to every connection so far, headers included).
// For tests: holdMs(path) delays the answer for a path by that many milliseconds, and
// onResponse({ path, status, bytes }) is told of each answer once its body has been sent.
export async function serve(root, { port = 0, holdMs = () => 0, onResponse = () => {} } = {}) {
  const base = await fs.promises.realpath(root);
  const answer = async (request, response, url) => {
    const done = (status, bytes) => onResponse({ path: url?.pathname ?? request.url, status, bytes });
    const refuse = (status, text, headers = {}) => {
      const body = `${text}\n`;
      response.writeHead(status, { 'Content-Type': 'text/plain', 'Content-Length': body.length, ...headers });
      response.end(request.method === 'HEAD' ? undefined : body);
      done(status, body.length);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      refuse(405, 'method not allowed', { Allow: 'GET, HEAD' });
      return;
    }
    let name;
    try {
      name = decodeURIComponent(url.pathname);
    } catch {
      name = null;
    }
    // An address no file can have: unparsable, badly escaped, or holding a null byte.
    if (name === null || name.includes('\0')) {
      refuse(400, 'bad request');
      return;
    }
    let file = path.join(base, name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      refuse(403, 'forbidden');
      return;
    }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    let info;
    try {
      // A symlink leading out of the folder is refused as a path that leads out is.
      const real = await fs.promises.realpath(file);
      if (real !== base && !real.startsWith(base + path.sep)) {
        refuse(403, 'forbidden');
        return;
      }
      info = await fs.promises.stat(real);
      file = real;
    } catch {
      info = null;
    }
    if (!info?.isFile()) {
      refuse(404, 'not found');
      return;
    }
    const tag = entityTag(info);
    const headers = {
      // Kept, but asked after every time: a rebuilt page shows at once.
      'Cache-Control': 'no-cache',
      ETag: tag,
      'Last-Modified': info.mtime.toUTCString(),
    };
    if (unchanged(request, info, tag)) {
      response.writeHead(304, headers).end();
      done(304, 0);
      return;
    }
    response.writeHead(200, {
      ...headers,
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': info.size,
    });
    if (request.method === 'HEAD') {
      response.end();
      done(200, 0);
      return;
    }
    const stream = fs.createReadStream(file);
    stream.on('error', () => response.destroy());
    stream.pipe(response);
    response.on('finish', () => done(200, info.size));
  };
  const respond = (request, response, url) =>
    answer(request, response, url).catch(() => {
      if (!response.headersSent) response.writeHead(500, { 'Content-Type': 'text/plain' }).end('server error\n');
      else response.destroy();
    });

  let closedBytes = 0;
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    let url;
    try {
      url = new URL(request.url, 'http://127.0.0.1');
    } catch {
      url = null; // answered as a malformed address
    }
    const hold = url ? holdMs(url.pathname) : 0;
    if (hold > 0) setTimeout(() => respond(request, response, url), hold);
    else respond(request, response, url);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const bound = server.address().port;
  return {
    url: `http://127.0.0.1:${bound}/`,
    port: bound,
    bytesSent: () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, closedBytes),
    close: () =>
      new Promise((closed) => {
        server.close(closed);
        server.closeAllConnections();
      }),
  };
}

// The one line a server that cannot start says, naming the port.
export function listenFailure(error, port) {
  if (error.code === 'EADDRINUSE') return `serve: port ${port} is in use: stop what serves there, or choose another with PORT=<n>`;
  if (error.code === 'EACCES') return `serve: port ${port} may not be used by this user: choose another with PORT=<n>`;
  return `serve: cannot serve on port ${port}: ${error.message}`;
}

// A port as given on the command line: a whole number from 0 (any free port) to 65535, or null.
export function parsePort(text) {
  if (!/^\d{1,5}$/.test(text ?? '')) return null;
  const port = Number(text);
  return port <= 65535 ? port : null;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  let root = path.dirname(fileURLToPath(import.meta.url));
  let portText = '8000';
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') portText = args[++i];
    else root = args[i];
  }
  const port = parsePort(portText);
  if (port === null) {
    console.error(`serve: '${portText}' is not a port: give PORT a number from 0 to 65535`);
    process.exit(2);
  }
  let server;
  try {
    server = await serve(root, { port });
  } catch (error) {
    console.error(error.code === 'ENOENT' ? `serve: ${root}: no such folder` : listenFailure(error, port));
    process.exit(1);
  }
  console.log(`Serving ${root} at ${server.url} (Ctrl-C stops)`);
}
