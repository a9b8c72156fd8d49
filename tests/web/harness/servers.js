// The web servers the web tests and benchmarks serve the site with, each as
// a school's would serve it, on free ports of 127.0.0.1, with its
// configuration, logs and pid in a folder of its own that goes when it is
// stopped. No system service is started or changed: Apache and nginx run
// from their programs, with the configuration written here.
//
//   node            scripts/web-serve.js (what `scripts/web --serve` runs),
//                   the site at the server's root
//   apache          Debian's Apache 2.4 with Debian's default modules and
//                   mod_headers, mod_rewrite and mod_brotli, reading the
//                   site's .htaccess; the site at /zorbelinge/
//   apache-default  the same with Debian's default modules only
//   nginx           Debian's nginx with the block docs/deploy/web.md gives (taken
//                   from there, and checked first with `nginx -t`, which
//                   must not warn); the site at /zorbelinge/
//
// startServer(kind, site, { https }) resolves to a server:
//
//   address         http://127.0.0.1:PORT/ and the site's folder there
//   secureAddress   the same over https (with `https`), under a certificate
//                   made for it, which `certificateHash` names for
//                   Chromium's --ignore-certificate-errors-spki-list
//   serve(folder)   serves another folder in the site's place from the next
//                   request on, as a new version unpacked over the old one
//   requests()      what was asked so far: { method, path, status, bytes,
//                   encoding } each, from the server's own access log
//   bytesSent()     the bytes it has sent so far, headers and all
//   stop()          stops it (also where it stopped already)
'use strict';

const { execFileSync, spawn, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const { root } = require('./form.js');
const { sleep } = require('./wait.js');

const kinds = ['node', 'apache', 'apache-default', 'nginx'];

const apache = process.env.ZORBELINGE_APACHE || '/usr/sbin/apache2';
const nginx = process.env.ZORBELINGE_NGINX || '/usr/sbin/nginx';
const apacheModules = '/etc/apache2/mods-available';
const brotliStatic = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

// The modules a fresh install of Debian's apache2 enables (a2enmod's list in
// mods-enabled/), named here so that a machine's own choice does not count.
const debianModules = ['access_compat', 'alias', 'auth_basic', 'authn_core', 'authn_file', 'authz_core',
  'authz_host', 'authz_user', 'autoindex', 'deflate', 'dir', 'env', 'filter', 'mime', 'mpm_event', 'negotiation',
  'reqtimeout', 'setenvif', 'status'];

// Why `kind` cannot be had here, or nothing.
function serverMissing(kind) {
  const needs = {
    node: [],
    apache: [apache, `${apacheModules}/headers.load`, `${apacheModules}/rewrite.load`, `${apacheModules}/brotli.load`],
    'apache-default': [apache],
    nginx: [nginx, brotliStatic],
  }[kind];
  const missing = needs.find((file) => !fs.existsSync(file));
  return missing && `${missing} is not installed (scripts/web installs it)`;
}

// The school's IT's page, whose nginx block is the one the tests serve with.
const serversPage = 'docs/deploy/web.md';

// That page's nginx block: the one fenced as nginx.
function documentedNginxBlock() {
  const blocks = [...fs.readFileSync(path.join(root, serversPage), 'utf8')
    .matchAll(/^( *)```nginx\n([\s\S]*?)^\1```$/gm)];
  if (blocks.length !== 1)
    throw new Error(`${serversPage} has ${blocks.length} nginx blocks, not one`);
  const [, indent, text] = blocks[0];
  return text.split('\n').map((line) => line.slice(indent.length)).join('\n');
}

async function freePort() {
  const probe = net.createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

function answers(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.destroy();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

// Started servers, and their folders: stopped and removed where the test
// ends without stopping them (a server's main process stops its workers).
const running = new Set();
const folders = new Set();
process.on('exit', () => {
  for (const child of running)
    child.kill('SIGTERM');
  for (const dir of folders)
    fs.rmSync(dir, { recursive: true, force: true });
});

// A self-signed certificate for 127.0.0.1 in `dir`, and the hash of its key
// as Chromium takes it.
function makeCertificate(dir) {
  const [cert, key] = [path.join(dir, 'cert.pem'), path.join(dir, 'key.pem')];
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
  { stdio: 'ignore' });
  const spki = new crypto.X509Certificate(fs.readFileSync(cert)).publicKey.export({ type: 'spki', format: 'der' });
  return { cert, key, hash: crypto.createHash('sha256').update(spki).digest('base64') };
}

// Lines of the access log: "METHOD PATH STATUS BYTES ENCODING".
function readLog(file) {
  if (!fs.existsSync(file))
    return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [method, where, status, bytes, encoding] = line.split(' ');
    return { method, path: where, status: Number(status), bytes: Number(bytes) || 0,
      encoding: encoding === '-' ? '' : encoding };
  });
}

function apacheConfig(dir, kind, ports, certificate) {
  const modules = [...debianModules];
  if (kind === 'apache')
    modules.push('headers', 'rewrite', 'brotli');
  if (certificate)
    modules.push('ssl');
  const lines = [
    `ServerRoot /etc/apache2`,
    `ServerName 127.0.0.1`,
    `PidFile ${dir}/apache2.pid`,
    `DefaultRuntimeDir ${dir}`,
    `Mutex file:${dir} default`,
    `ErrorLog ${dir}/error.log`,
    `LogLevel warn`,
  ];
  // Started as root, its workers run as nobody, as Debian's as www-data.
  if (process.getuid() === 0)
    lines.push('User nobody', 'Group nogroup');
  // As Debian's apache2.conf takes them: every module, then their settings
  // (but for mod_ssl's, which the https host below has in its place).
  for (const file of [...modules.map((m) => `${m}.load`), ...modules.filter((m) => m !== 'ssl').map((m) => `${m}.conf`)]) {
    if (fs.existsSync(path.join(apacheModules, file)))
      lines.push(`Include ${apacheModules}/${file}`);
  }
  lines.push(
    `Listen 127.0.0.1:${ports.http}`,
    `DocumentRoot ${dir}/www`,
    `<Directory />`, `  AllowOverride None`, `  Require all denied`, `</Directory>`,
    // As a school's web space that allows the site's .htaccess what it
    // needs, as docs/deploy/web.md has it.
    `<Directory ${dir}/www>`, `  Options FollowSymLinks`, `  AllowOverride FileInfo`, `  Require all granted`, `</Directory>`,
    `AccessFileName .htaccess`,
    `<FilesMatch "^\\.ht">`, `  Require all denied`, `</FilesMatch>`,
    `LogFormat "%m %<U%<q %>s %O %{Content-Encoding}o" zorbelinge`,
    `CustomLog ${dir}/access.log zorbelinge`);
  if (certificate) {
    lines.push(`Listen 127.0.0.1:${ports.https}`, `SSLSessionCache none`,
      `<VirtualHost 127.0.0.1:${ports.https}>`, `  SSLEngine on`,
      `  SSLCertificateFile ${certificate.cert}`, `  SSLCertificateKeyFile ${certificate.key}`, `</VirtualHost>`);
  }
  return lines.join('\n') + '\n';
}

function nginxConfig(dir, ports, certificate) {
  const listen = [`listen 127.0.0.1:${ports.http};`];
  if (certificate) {
    listen.push(`listen 127.0.0.1:${ports.https} ssl;`, `ssl_certificate ${certificate.cert};`,
      `ssl_certificate_key ${certificate.key};`);
  }
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((name) => `${name}_temp_path ${dir}/${name};`);
  return `daemon off;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
load_module ${brotliStatic};
events {
    worker_connections 256;
}
http {
    log_format zorbelinge '$request_method $request_uri $status $bytes_sent $sent_http_content_encoding';
    access_log ${dir}/access.log zorbelinge;
    ${temp.join('\n    ')}
    server {
        ${listen.join('\n        ')}
        server_name 127.0.0.1;
        root ${dir}/www;
        ${documentedNginxBlock().trim().split('\n').join('\n        ')}
    }
}
`;
}

// Starts `program` with `args` and waits until it answers on the ports.
async function startProgram(program, args, ports, errorLog) {
  const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  child.stderr.on('data', (data) => {
    said += data;
  });
  let exited = false;
  child.on('exit', () => {
    exited = true;
    running.delete(child);
  });
  running.add(child);
  const end = Date.now() + 20000;
  for (;;) {
    const up = await Promise.all(Object.values(ports).map(answers));
    if (up.every(Boolean))
      return child;
    const log = fs.existsSync(errorLog) ? fs.readFileSync(errorLog, 'utf8') : '';
    if (exited || Date.now() > end) {
      child.kill('SIGKILL');
      throw new Error(`${program} did not start: ${said}${log}`);
    }
    await sleep(50);
  }
}

async function stopProgram(child) {
  if (!running.has(child))
    return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  if (await Promise.race([exited.then(() => true), sleep(10000).then(() => false)]))
    return;
  child.kill('SIGKILL');
  await exited;
}

async function startServer(kind, site, options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `zorbelinge-${kind}-`));
  folders.add(dir);
  // Readable by the servers' workers, which run as nobody where the test
  // runs as root.
  fs.chmodSync(dir, 0o755);
  fs.mkdirSync(path.join(dir, 'www'));
  const link = path.join(dir, 'www', kind === 'node' ? 'site' : 'zorbelinge');
  // The servers' workers run as another user where the test runs as root,
  // and the build may sit in a folder only its owner can enter (a clone in
  // /root): each site they serve is a copy in this folder, which they can
  // reach, with its files' times (the update's case sets them).
  let copies = 0;
  const reachable = (from) => {
    const copy = path.join(dir, `site-${copies++}`);
    fs.cpSync(path.resolve(from), copy, { recursive: true, dereference: true, preserveTimestamps: true });
    return copy;
  };
  fs.symlinkSync(kind === 'node' ? path.resolve(site) : reachable(site), link);
  const folder = kind === 'node' ? '' : 'zorbelinge/';
  const server = {
    kind,
    dir,
    serve(other) {
      fs.symlinkSync(kind === 'node' ? path.resolve(other) : reachable(other), link + '.new');
      fs.renameSync(link + '.new', link);
    },
  };
  try {
    if (kind === 'node') {
      if (options.https)
        throw new Error('scripts/web-serve.js serves http only');
      const { serve } = require(path.join(root, 'scripts', 'web-serve.js'));
      const node = await serve(link);
      const asked = [];
      node.on('request', (request, response) => {
        response.on('finish', () => asked.push({ method: request.method, path: request.url,
          status: response.statusCode, bytes: 0, encoding: response.getHeader('content-encoding') || '' }));
      });
      // For a case that changes how it answers.
      server.http = node;
      server.address = `http://127.0.0.1:${node.address().port}/`;
      server.requests = () => [...asked];
      server.bytesSent = () => node.bytesSent();
      server.stop = async () => {
        node.close();
        node.closeAllConnections();
        fs.rmSync(dir, { recursive: true, force: true });
        folders.delete(dir);
      };
      return server;
    }
    const ports = { http: await freePort() };
    const certificate = options.https && makeCertificate(dir);
    if (certificate) {
      ports.https = await freePort();
      server.certificateHash = certificate.hash;
      server.secureAddress = `https://127.0.0.1:${ports.https}/${folder}`;
    }
    const errorLog = path.join(dir, 'error.log');
    let child;
    if (kind === 'nginx') {
      const conf = path.join(dir, 'nginx.conf');
      fs.writeFileSync(conf, nginxConfig(dir, ports, certificate));
      const args = ['-p', dir + '/', '-c', conf, '-e', errorLog];
      // What nginx says of the configuration: nothing but that it is fine.
      const check = spawnSync(nginx, [...args, '-t'], { encoding: 'utf8' });
      const said = check.stderr.split('\n').filter((line) => line && !/syntax is ok|test is successful/.test(line));
      if (check.status !== 0 || said.length)
        throw new Error(`nginx -t on ${serversPage}'s block:\n${check.stderr}`);
      child = await startProgram(nginx, args, ports, errorLog);
    } else {
      const conf = path.join(dir, 'apache2.conf');
      fs.writeFileSync(conf, apacheConfig(dir, kind, ports, certificate));
      child = await startProgram(apache, ['-f', conf, '-DFOREGROUND'], ports, errorLog);
    }
    const log = path.join(dir, 'access.log');
    server.address = `http://127.0.0.1:${ports.http}/${folder}`;
    server.requests = () => readLog(log);
    server.bytesSent = () => readLog(log).reduce((sum, request) => sum + request.bytes, 0);
    server.errors = () => (fs.existsSync(errorLog) ? fs.readFileSync(errorLog, 'utf8') : '');
    server.stop = async () => {
      await stopProgram(child);
      fs.rmSync(dir, { recursive: true, force: true });
      folders.delete(dir);
    };
    return server;
  } catch (error) {
    fs.rmSync(dir, { recursive: true, force: true });
    folders.delete(dir);
    throw error;
  }
}

module.exports = { kinds, startServer, serverMissing, documentedNginxBlock };
