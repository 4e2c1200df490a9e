// Small helpers shared by the browser test (browser.test.mjs) and the web benchmarks
// (bench/web/): which Chromium to drive, a free port for a local server, and the page's own
// server on a folder.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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

// The built page in `dir` served by its own server (web/serve.py: the headers that let the game
// run in a worker beside the page, and the .br and .gz copies) on a free port, once it answers.
export async function servePage(dir) {
  const port = await freePort();
  const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'serve.py');
  const child = spawn('python3', [script, '--port', String(port), '--bind', '127.0.0.1', '--directory', dir], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(url)).ok) break;
    } catch {
      // Not listening yet.
    }
    if (i > 150) {
      child.kill();
      throw new Error(`web/serve.py did not answer at ${url}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return { url, stop: () => child.kill() };
}
