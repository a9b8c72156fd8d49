// The page opened from a file (a USB stick, a folder on the desktop) rather
// than from a web server: it says, in place of the window, that it needs
// one, and how to start one on this computer. Browsers either will not hand
// such a page its program (Chromium, WebKit) or run it without what a web
// server gives it (Firefox): the page says the same in every one.
//
// The one file index.html names without its integrity: Chromium and WebKit
// take no file with one at a file:// address (there is no origin to check
// it for), and so run none of the page's others there. Over http and https
// it does nothing; the service worker checks its bytes as any other file's.
'use strict';

(function () {
  if (location.protocol !== 'file:')
    return;
  document.addEventListener('DOMContentLoaded', () => {
    // The page's style sheet, which those browsers refused for its integrity.
    const refused = document.querySelector('link[rel=stylesheet]');
    const style = document.createElement('link');
    style.rel = 'stylesheet';
    style.href = refused.href;
    document.head.append(style);
    const status = document.getElementById('status');
    status.textContent = 'Zorbelinge runs from a web server, not from a file opened in the browser. To try it on '
      + 'this computer, start a web server in this folder (for example "python3 -m http.server" in a terminal '
      + 'there) and open http://127.0.0.1:8000/ in the browser; from Zorbelinge\'s sources, "scripts/web --serve" '
      + 'does both. For pupils, put the folder on the school\'s web server.';
    status.setAttribute('role', 'alert');
  });
})();
