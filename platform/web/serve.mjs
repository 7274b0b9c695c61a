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

// Serves root on 127.0.0.1 (port 0: any free port), never compressed. Resolves to { url, close }.
// For tests: holdMs(path) delays the answer for a path by that many milliseconds, and
// onResponse({ path, status, bytes }) is told of each answer once its body has been sent.
export function serve(root, { port = 0, holdMs = () => 0, onResponse = () => {} } = {}) {
  const base = path.resolve(root);
  const answer = (request, response, url) => {
    const done = (status, bytes) => onResponse({ path: url.pathname, status, bytes });
    const refuse = (status, text) => {
      const body = `${text}\n`;
      response.writeHead(status, { 'Content-Type': 'text/plain', 'Content-Length': body.length }).end(body);
      done(status, body.length);
    };
    let name;
    try {
      name = decodeURIComponent(url.pathname);
    } catch {
      refuse(400, 'bad request');
      return;
    }
    let file = path.join(base, name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      refuse(403, 'forbidden');
      return;
    }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.stat(file, (error, info) => {
      if (error || !info.isFile()) {
        refuse(404, 'not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': info.size,
        'Cache-Control': 'no-cache',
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
    });
  };
  const server = http.createServer((request, response) => {
    let url;
    try {
      url = new URL(request.url, 'http://127.0.0.1');
    } catch {
      url = new URL('http://127.0.0.1/%');  // answered as a malformed address
    }
    const hold = holdMs(url.pathname);
    if (hold > 0) setTimeout(() => answer(request, response, url), hold);
    else answer(request, response, url);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  let root = path.dirname(fileURLToPath(import.meta.url));
  let port = 8000;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') port = Number(args[++i]);
    else root = args[i];
  }
  const { url } = await serve(root, { port });
  console.log(`Serving ${root} at ${url} (Ctrl-C stops)`);
}
