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

// What every answer carries, as docs/deploy/web.md asks of a school's server: the
// policy the page keeps to (only the site's own files, WebAssembly
// compiled, nothing made from text at run time, no inline script or style,
// in no other site's frame), the types as they are said, and no address of
// the page for another site.
const policy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; "
  + "connect-src 'self'; manifest-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; "
  + "form-action 'none'; frame-ancestors 'none'";
const common = {
  'Content-Security-Policy': policy,
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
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

// The file a request's path names within `root`, with the path as the
// site names it (from its root, one slash between parts), or null: a path
// with a NUL or a bad escape, or one that climbs out of `root`. The path is
// read as a path only, never as an address: "//host/x" is the folder
// "host" of the root, not another server.
function fileOf(root, url) {
  const [raw] = url.split('?');
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch {
    return null;
  }
  if (!name.startsWith('/') || name.includes('\0'))
    return null;
  const file = path.join(root, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
  if (!file.startsWith(root + path.sep))
    return null;
  return { file, site: '/' + path.relative(root, path.join(root, path.normalize(name))).split(path.sep).join('/') };
}

function handle(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const named = fileOf(root, request.url);
  const file = named && named.file;
  let stat = file && fs.statSync(file, { throwIfNoEntry: false });
  if (stat && stat.isDirectory()) {
    // To the folder's own path on this server, with the query.
    const query = request.url.includes('?') ? request.url.slice(request.url.indexOf('?')) : '';
    response.writeHead(301, { ...common, Location: named.site.replace(/\/?$/, '/') + query }).end();
    return;
  }
  if (!stat || !stat.isFile() || !(path.extname(file) in types)) {
    response.writeHead(404, { ...common, 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
    return;
  }
  const versioned = path.relative(root, file).split(path.sep)[0] === 'versioned';
  const headers = {
    'Content-Type': types[path.extname(file)],
    // A new version is seen at the next load; what has not changed is not
    // sent again.
    'Cache-Control': versioned ? 'public, max-age=31536000, immutable' : 'no-cache',
    'Vary': 'Accept-Encoding',
    ...common,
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
  const server = http.createServer((request, response) => {
    try {
      handle(root, request, response);
    } catch (error) {
      // Whatever a request holds, the server goes on serving the others.
      console.error(`web-serve.js: ${request.method} ${request.url}: ${error.message}`);
      if (!response.headersSent)
        response.writeHead(500, { ...common, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end();
    }
  });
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

module.exports = { serve, headers: common };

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
