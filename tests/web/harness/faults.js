// What a school's network and a hostile neighbour do to the site on its way,
// made on this machine: a proxy in front of a server that damages a file
// (cut short without a length or with a wrong one, one byte changed, a
// filter's page in its place), a server that takes connections and never
// answers, and the reports of a browser's Content-Security-Policy.
'use strict';

const http = require('http');
const net = require('net');

// The proxy's faults, by name: what the browser gets in place of the file,
// from the file's own answer (status, headers in lower case, body, as the
// server sends it uncompressed). Each writes a whole HTTP answer to the
// socket and closes it, as a proxy that gives up there would.
const faults = {
  // 200 without a length: the first MiB, then the connection closed, which
  // to the browser is the whole file.
  'cut': (headers, body) => [withoutLength(headers), body.subarray(0, 2 ** 20)],
  // The first MiB with a length that says so: a whole, short file.
  'short': (headers, body) => [{ ...withoutLength(headers), 'content-length': String(2 ** 20) },
    body.subarray(0, 2 ** 20)],
  // One byte in the middle changed.
  'byte': (headers, body) => {
    const changed = Buffer.from(body);
    changed[changed.length >> 1] ^= 0x20;
    return [headers, changed];
  },
  // A filter's page in its place, with the file's own headers but for its
  // type (the browser keeps it as it would have kept the file).
  'filter-page': (headers) => {
    const page = Buffer.from('<!DOCTYPE html><title>Blocked</title><h1>This page is blocked</h1>\n');
    return [{ ...withoutLength(headers), 'content-type': 'text/html', 'content-length': String(page.length) }, page];
  },
};

function withoutLength(headers) {
  const rest = { ...headers };
  delete rest['content-length'];
  return rest;
}

// Headers that are the connection's, not the file's.
const hopByHop = ['connection', 'keep-alive', 'transfer-encoding', 'content-encoding', 'content-length'];

// A proxy on a free port of 127.0.0.1 in front of the server at `address`
// (its site's folder), which damages the answers for each path that
// `picks` picks with the fault `fault` (above), the first `times` of them
// (by default all) until mend() is called; every other answer it passes on
// as it is. Resolves to { address (the site's folder through it), damaged()
// (how many answers it damaged), mend(), stop() }.
async function damagingProxy(address, { fault, picks, times = Infinity }) {
  const upstream = new URL(address);
  const hits = new Map();
  let damaged = 0;
  let mended = false;
  const sockets = new Set();
  const proxy = http.createServer((request, response) => {
    const path = request.url.split('?')[0];
    const hit = !mended && picks(path) && (hits.get(path) || 0) < times;
    if (hit)
      hits.set(path, (hits.get(path) || 0) + 1);
    const headers = { ...request.headers, host: upstream.host };
    // The file itself, whole and plain, whatever the browser has of it.
    if (hit) {
      headers['accept-encoding'] = 'identity';
      delete headers['if-none-match'];
      delete headers['if-modified-since'];
    }
    const ask = http.request({ host: upstream.hostname, port: upstream.port, method: request.method, path: request.url,
      headers }, (answer) => {
      if (!hit || answer.statusCode !== 200) {
        const passed = Object.fromEntries(Object.entries(answer.headers)
          .filter(([name]) => !['connection', 'keep-alive', 'transfer-encoding'].includes(name)));
        response.writeHead(answer.statusCode, answer.statusMessage, passed);
        answer.pipe(response);
        return;
      }
      const chunks = [];
      answer.on('data', (chunk) => chunks.push(chunk));
      answer.on('end', () => {
        const kept = Object.fromEntries(Object.entries(answer.headers).filter(([name]) => !hopByHop.includes(name)));
        const [sent, body] = faults[fault](kept, Buffer.concat(chunks));
        damaged += 1;
        const lines = Object.entries(sent).map(([name, value]) => `${name}: ${value}`);
        const socket = response.socket;
        socket.write(['HTTP/1.1 200 OK', ...lines, 'connection: close', '', ''].join('\r\n'));
        socket.end(body);
      });
    });
    ask.on('error', () => response.destroy());
    request.pipe(ask);
  });
  proxy.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${proxy.address().port}${upstream.pathname}`,
    port: proxy.address().port,
    damaged: () => damaged,
    mend: () => {
      mended = true;
    },
    stop: () => new Promise((resolve) => {
      for (const socket of sockets)
        socket.destroy();
      proxy.close(resolve);
    }),
  };
}

// From now on the node server (servers.js) takes every connection and
// answers nothing, as a network that holds them (a captive portal, a
// filter); undone by the function returned.
function silence({ http: server }) {
  const listeners = server.listeners('request');
  const held = new Set();
  server.removeAllListeners('request');
  server.on('request', (request) => held.add(request.socket));
  return () => {
    server.removeAllListeners('request');
    for (const listener of listeners)
      server.on('request', listener);
    for (const socket of held)
      socket.destroy();
  };
}

// Has the node server (servers.js) ask browsers to report what its policy
// refuses (report-uri, which all three engines send), and collects the
// reports: the array returned fills as they come.
function reportViolations({ http: server }) {
  const reports = [];
  const [serve] = server.listeners('request');
  server.removeAllListeners('request');
  server.on('request', (request, response) => {
    if (request.method === 'POST' && request.url === '/policy-violation') {
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        try {
          reports.push(JSON.parse(body)['csp-report'] || JSON.parse(body));
        } catch {
          reports.push({ unreadable: body });
        }
        response.writeHead(204).end();
      });
      return;
    }
    const writeHead = response.writeHead.bind(response);
    response.writeHead = (status, headers) => {
      if (headers && headers['Content-Security-Policy'])
        headers['Content-Security-Policy'] += '; report-uri /policy-violation';
      return writeHead(status, headers);
    };
    serve(request, response);
  });
  return reports;
}

// What the server at `port` answers to a request line of its own (`path`
// as it is sent, which fetch() would have made an address of): the status
// and the Location header; null where it closed the connection without an
// answer.
function rawRequest(port, path) {
  return new Promise((resolve, reject) => {
    let answer = '';
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
    });
    socket.setTimeout(20000, () => socket.destroy(new Error(`no answer to GET ${path} in 20 s`)));
    socket.on('data', (data) => { answer += data; });
    socket.on('error', reject);
    socket.on('close', () => {
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(answer);
      const location = /\r\nlocation: *([^\r\n]*)/i.exec(answer);
      resolve(status ? { status: Number(status[1]), location: location ? location[1] : null } : null);
    });
  });
}

module.exports = { faults, damagingProxy, silence, reportViolations, rawRequest };
