// Small helpers shared by the browser test (browser.test.mjs) and the web benchmark
// (bench/web/measure.mjs): which Chromium to drive, and a free port for a local server.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

// The browser: PICQUIZ_CHROMIUM, or chromium on PATH; throws saying how to get one.
export function findChromium() {
  if (process.env.PICQUIZ_CHROMIUM) return process.env.PICQUIZ_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), and PICQUIZ_CHROMIUM is not set');
}

// A TCP port on 127.0.0.1 that nothing listens on just now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}
