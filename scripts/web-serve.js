#!/usr/bin/env node
// Serves a folder (the program's web site, build/web/site) on this machine
// only, as a school's web server should: each file with its type, .wasm as
// application/wasm (without which browsers will not compile it while it
// loads); the compressed copy of a file, where the folder has one, to a
// browser that takes it (brotli before gzip); and what browsers may keep:
// the files in versioned/ for good (their names change with their
// contents), everything else only after asking whether it has changed
// (index.html, the service worker, the manifest, the icons). Node's own
// modules only.
//
//   node scripts/web-serve.js FOLDER [PORT]
//
// Prints the address on its first line and serves until it is stopped.
// PORT 0, or none, takes a free one. Also used by the web tests and the
// benchmarks (require(...).serve).
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// A file's entity tag: a hash of its contents, so that a file replaced by
// another of the same size and time (a new version, unpacked with the
// release's time) is told apart. Kept while the file stays the same.
const tags = new Map();
function tagOf(file, stat) {
  const key = `${file} ${stat.dev} ${stat.ino} ${stat.size} ${stat.mtimeMs}`;
  if (!tags.has(key))
    tags.set(key, crypto.createHash('sha256').update(fs.readFileSync(file)).digest('base64url').slice(0, 22));
  return tags.get(key);
}

// Whether the request's Accept-Encoding takes `coding` (gzip, br).
function takes(request, coding) {
  for (const part of (request.headers['accept-encoding'] || '').split(',')) {
    const [name, ...parameters] = part.split(';').map((item) => item.trim());
    if (name.toLowerCase() !== coding)
      continue;
    const quality = parameters.find((parameter) => parameter.startsWith('q='));
    return !quality || Number(quality.slice(2)) > 0;
  }
  return false;
}

function fileOf(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (name.endsWith('/'))
    name += 'index.html';
  const file = path.join(root, path.normalize(name));
  return file.startsWith(root + path.sep) ? file : null;
}

function handle(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = fileOf(root, request.url);
  let stat = file && fs.statSync(file, { throwIfNoEntry: false });
  if (stat && stat.isDirectory()) {
    response.writeHead(301, { Location: request.url.replace(/\?|$/, '/$&') }).end();
    return;
  }
  if (!stat || !stat.isFile() || !(path.extname(file) in types)) {
    response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
    return;
  }
  const versioned = path.relative(root, file).split(path.sep)[0] === 'versioned';
  const headers = {
    'Content-Type': types[path.extname(file)],
    // A new version is seen at the next load; what has not changed is not
    // sent again.
    'Cache-Control': versioned ? 'public, max-age=31536000, immutable' : 'no-cache',
    'Vary': 'Accept-Encoding',
    'X-Content-Type-Options': 'nosniff',
  };
  let body = file;
  for (const [coding, extension] of [['br', '.br'], ['gzip', '.gz']]) {
    const copy = fs.statSync(file + extension, { throwIfNoEntry: false });
    if (copy && copy.isFile() && takes(request, coding)) {
      body = file + extension;
      stat = copy;
      headers['Content-Encoding'] = coding;
      break;
    }
  }
  const tag = '"' + tagOf(body, stat) + '"';
  headers['ETag'] = tag;
  if (request.headers['if-none-match'] === tag) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD')
    response.end();
  else
    fs.createReadStream(body).pipe(response);
}

// Serves `folder` on 127.0.0.1 at `port` (0: a free one); resolves to the
// server, whose address() names the port, and whose bytesSent() says how
// many bytes it has sent, headers and all.
function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => handle(root, request, response));
  let sent = 0;
  const open = new Set();
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => {
      sent += socket.bytesWritten;
      open.delete(socket);
    });
  });
  server.bytesSent = () => [...open].reduce((sum, socket) => sum + socket.bytesWritten, sent);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error('usage: web-serve.js FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port)).then((server) => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
  }, (error) => {
    console.error(`web-serve.js: cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
