// A network slower than the machine's own address, between the browser and
// a server: a TCP proxy that holds each piece of data back by half the round
// trip in each direction, and lets what comes back from the server through
// no faster than the given rate, shared by all the browser's connections as
// a pupil's share of a school's line is shared by their tabs and workers.
'use strict';

const net = require('net');

// Listens on the machine's own address, on a free port; `target` is the
// server's port. Resolves with the proxy's net.Server.
function slowNetwork(target, { roundTripMs, bitsPerSecond }) {
  const bytesPerMs = bitsPerSecond / 8 / 1000;
  let lineFreeAt = 0;  // when the shared downlink has sent what it holds
  const sockets = new Set();

  // Writes `chunk` to `to` at `at` (ms), after what is queued before it.
  function sender(to) {
    const queue = [];
    let timer = null;
    function pump() {
      timer = null;
      while (queue.length && queue[0].at <= Date.now()) {
        const { chunk, end } = queue.shift();
        if (end)
          to.end();
        else if (!to.destroyed)
          to.write(chunk);
      }
      if (queue.length)
        timer = setTimeout(pump, queue[0].at - Date.now());
    }
    return (item) => {
      queue.push(item);
      if (!timer)
        timer = setTimeout(pump, Math.max(0, queue[0].at - Date.now()));
    };
  }

  const server = net.createServer((client) => {
    const upstream = net.connect(target, '127.0.0.1');
    for (const socket of [client, upstream]) {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
      socket.on('error', () => { client.destroy(); upstream.destroy(); });
    }
    const toServer = sender(upstream);
    const toClient = sender(client);
    client.on('data', (chunk) => toServer({ chunk, at: Date.now() + roundTripMs / 2 }));
    client.on('end', () => toServer({ end: true, at: Date.now() + roundTripMs / 2 }));
    upstream.on('data', (chunk) => {
      const now = Date.now();
      lineFreeAt = Math.max(lineFreeAt, now) + chunk.length / bytesPerMs;
      toClient({ chunk, at: lineFreeAt + roundTripMs / 2 });
    });
    upstream.on('end', () => toClient({ end: true, at: Math.max(lineFreeAt, Date.now()) + roundTripMs / 2 }));
  });
  const close = server.close.bind(server);
  server.close = (...args) => {
    for (const socket of sockets)
      socket.destroy();
    return close(...args);
  };
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = { slowNetwork };
