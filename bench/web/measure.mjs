// Measures the web build as a phone's browser meets it, served compressed by the page's own
// server (web/serve.py, sending the .br and .gz copies beside each file and the headers of a
// cross-origin isolated page):
//   - Lighthouse with its default mobile settings on Debian's Chromium: the four scores, total
//     blocking time, speed index and the bytes transferred;
//   - the processor time of all the browser's processes while the started game sits at rest,
//     beside the same browser showing a static page and a page that only runs an empty
//     animation-frame loop;
//   - from navigation to the first drawn frame, the time in Game::Start and in each step of the
//     page's start, on a first visit and on a start where the service worker has the game.
// Prints a Markdown table and writes every figure to OUT/web.json. Nothing here passes or fails.
//
//   node measure.mjs SITE OUT [--runs N] [--frames-only | --lighthouse-only]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch as launchChrome } from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { chromium } from 'playwright-core';
import { findChromium, servePage } from '../../web/test/support.mjs';

const [site, out] = process.argv.slice(2, 4);
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 5;
// --frames-only: the first drawn frames alone (a minute less), to compare two builds quickly.
const framesOnly = process.argv.includes('--frames-only');
// --lighthouse-only: N Lighthouse runs alone, each one's figures and long tasks, to compare the
// page's own thread between two builds taken in turns.
const lighthouseOnly = process.argv.includes('--lighthouse-only');
if (!site || !out) {
  console.error('usage: node measure.mjs SITE OUT [--runs N] [--frames-only | --lighthouse-only]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const chromiumPath = findChromium();
// The machine's network is closed: Chromium's own calls home would only fail, many at a time.
const quiet = ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
const asRoot = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

// ---- Lighthouse ----
async function runLighthouse(address) {
  const chrome = await launchChrome({ chromePath: chromiumPath, chromeFlags: ['--headless=new', ...quiet, ...asRoot] });
  try {
    const result = await lighthouse(address, {
      port: chrome.port,
      output: 'json',
      logLevel: 'error',
      onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'],
      // --keep-traces --profile: V8's sampling profiler in the kept traces too, naming the functions
      // that fill the page's tasks.
      ...(process.argv.includes('--profile') ? { additionalTraceCategories: 'disabled-by-default-v8.cpu_profiler' } : {}),
    });
    const lhr = result.lhr;
    // --keep-traces: Chromium's trace of each run, for what fills its long tasks (trace.mjs --tasks).
    if (process.argv.includes('--keep-traces') && result.artifacts?.Trace) {
      fs.writeFileSync(path.join(out, `lighthouse-${Date.now()}.trace.json`), JSON.stringify(result.artifacts.Trace));
    }
    const a = lhr.audits;
    const requests = (a['network-requests'].details?.items || []).map((r) => ({ url: r.url, transferSize: r.transferSize }));
    return {
      scores: Object.fromEntries(Object.entries(lhr.categories).map(([k, c]) => [k, Math.round(c.score * 100)])),
      totalBlockingTimeMs: a['total-blocking-time'].numericValue,
      speedIndexMs: a['speed-index'].numericValue,
      largestContentfulPaintMs: a['largest-contentful-paint'].numericValue,
      bytesTransferred: a['total-byte-weight'].numericValue,
      // Longest first, with what Lighthouse could attribute them to.
      longTasks: (a['long-tasks'].details?.items || []).map((t) => ({ url: t.url, startMs: t.startTime, durationMs: t.duration })),
      requests,
      failing: Object.entries(a).filter(([, v]) => v.score !== null && v.score < 1 && v.scoreDisplayMode !== 'informative' &&
        v.scoreDisplayMode !== 'manual').map(([k]) => k),
    };
  } finally {
    await chrome.kill();
  }
}

// ---- Processor time of a browser's whole process tree ----
function cpuSecondsOfTree(rootPid) {
  const tick = 100;   // USER_HZ on Linux
  const stats = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name), { ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / tick });
    } catch {
      // Gone meanwhile.
    }
  }
  let total = 0;
  const walk = (pid) => {
    const s = stats.get(pid);
    if (!s) return;
    total += s.cpu;
    for (const [child, c] of stats) if (c.ppid === pid) walk(child);
  };
  walk(rootPid);
  return total;
}

// chrome-launcher starts the browser, so that its process id is known; Playwright drives it.
async function cpuAtRest(address, seconds, prepare) {
  const chrome = await launchChrome({ chromePath: chromiumPath, chromeFlags: ['--headless=new', ...quiet, ...asRoot] });
  try {
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${chrome.port}`);
    const context = browser.contexts()[0];
    const page = await context.newPage();
    await page.setViewportSize({ width: 360, height: 640 });
    await prepare(page, address);
    await page.waitForTimeout(3000);
    const before = cpuSecondsOfTree(chrome.pid);
    await page.waitForTimeout(seconds * 1000);
    const used = cpuSecondsOfTree(chrome.pid) - before;
    await browser.close();
    return (100 * used) / seconds;
  } finally {
    await chrome.kill();
  }
}

const startGame = async (page, address) => {
  await page.goto(address);
  await page.waitForFunction(() => window.Module && Module.picquiz && Module.picquiz.state().firstFrameMs > 0, null, { timeout: 60000 });
};
const staticPage = async (page) => page.setContent('<!doctype html><title>static</title><p>Nothing moves here.</p>');
const emptyLoop = async (page) => {
  await page.setContent('<!doctype html><title>loop</title><canvas width="720" height="1280"></canvas>');
  await page.evaluate(() => { const f = () => requestAnimationFrame(f); requestAnimationFrame(f); });
};

// ---- First drawn frame ----
const readStart = () => {
  const s = Module.picquiz.state();
  return { first: s.firstFrameMs, start: s.startMs, steps: s.startSteps || [] };
};

async function firstFrames(address) {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: [...quiet, ...asRoot], headless: true });
  const cold = [];
  const warm = [];
  try {
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext({ viewport: { width: 360, height: 760 }, deviceScaleFactor: 2 });
      const page = await context.newPage();
      await startGame(page, address);
      cold.push(await page.evaluate(readStart));
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      await page.waitForTimeout(500);
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.picquiz && Module.picquiz.state().firstFrameMs > 0, null, { timeout: 60000 });
      warm.push(await page.evaluate(readStart));
      await context.close();
    }
  } finally {
    await browser.close();
  }
  // Each start step's median, in the order the page ran them.
  const stepMedians = (xs) => Object.fromEntries((xs[0]?.steps || []).map(({ step }) =>
    [step, median(xs.map((x) => (x.steps.find((s) => s.step === step) || { ms: NaN }).ms))]));
  const sum = (xs) => ({ firstFrameMs: median(xs.map((x) => x.first)), gameStartMs: median(xs.map((x) => x.start)),
    stepsMs: stepMedians(xs), all: xs.map((x) => Math.round(x.first)) });
  return { firstVisit: sum(cold), serviceWorkerStart: sum(warm) };
}

const server = await servePage(site);
try {
  if (framesOnly) {
    const frames = await firstFrames(server.url);
    fs.writeFileSync(path.join(out, 'frames.json'), JSON.stringify(frames, null, 2));
    for (const [name, f] of Object.entries(frames)) {
      console.log(`${name}: first frame ${Math.round(f.firstFrameMs)} ms (${f.all.join(', ')}), Game::Start ${Math.round(f.gameStartMs)} ms, steps ${
        Object.entries(f.stepsMs).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ')} ms`);
    }
    server.stop();
    process.exit(0);
  }
  if (lighthouseOnly) {
    const all = [];
    for (let i = 0; i < runs; i++) {
      const r = await runLighthouse(server.url);
      all.push({ load: os.loadavg()[0], ...r });
      const tasks = r.longTasks.map((t) => `${Math.round(t.durationMs)} (${t.url.split('/').pop() || t.url})`).join(', ');
      console.log(`run ${i + 1}, load ${os.loadavg()[0].toFixed(1)}: performance ${r.scores.performance}, total blocking time ${
        Math.round(r.totalBlockingTimeMs)} ms, largest paint ${(r.largestContentfulPaintMs / 1000).toFixed(2)} s, ${
        (r.bytesTransferred / 1e6).toFixed(2)} MB; long tasks (simulated ms): ${tasks}`);
    }
    fs.writeFileSync(path.join(out, 'lighthouse.json'), JSON.stringify(all, null, 2));
    console.log(`median total blocking time ${Math.round(median(all.map((r) => r.totalBlockingTimeMs)))} ms, median performance ${
      median(all.map((r) => r.scores.performance))}`);
    server.stop();
    process.exit(0);
  }
  const lighthouseRuns = [];
  for (let i = 0; i < 3; i++) lighthouseRuns.push(await runLighthouse(server.url));
  // The run with the median performance score stands for all three.
  const lh = [...lighthouseRuns].sort((a, b) => a.scores.performance - b.scores.performance)[1];
  const rest = {
    gamePercent: await cpuAtRest(server.url, 10, startGame),
    staticPercent: await cpuAtRest(server.url, 10, staticPage),
    emptyLoopPercent: await cpuAtRest(server.url, 10, emptyLoop),
  };
  const frames = await firstFrames(server.url);
  const figures = { machine: `${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)}`, lighthouse: lh,
    lighthousePerformanceRuns: lighthouseRuns.map((r) => r.scores.performance), rest, frames };
  fs.writeFileSync(path.join(out, 'web.json'), JSON.stringify(figures, null, 2));

  const kb = (b) => `${(b / 1024).toFixed(0)} KiB`;
  const byFile = (name) => lh.requests.filter((r) => new URL(r.url).pathname.endsWith(name)).reduce((s, r) => s + r.transferSize, 0);
  const steps = (m) => Object.entries(m).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ') + ' ms';
  const row = (what, goal, got, met) => `| ${what} | ${goal} | ${got} | ${met === undefined ? '' : met ? 'met' : '**missed**'} |`;
  const lines = [
    '| Figure | Goal | Measured | |',
    '|---|---|---|---|',
    row('Lighthouse performance (mobile)', '≥ 95', `${lh.scores.performance} (runs: ${figures.lighthousePerformanceRuns.join(', ')})`, lh.scores.performance >= 95),
    row('Lighthouse accessibility', '100', lh.scores.accessibility, lh.scores.accessibility === 100),
    row('Lighthouse best practices', '100', lh.scores['best-practices'], lh.scores['best-practices'] === 100),
    row('Lighthouse SEO', '100', lh.scores.seo, lh.scores.seo === 100),
    row('Total blocking time (simulated phone)', '< 200 ms', `${Math.round(lh.totalBlockingTimeMs)} ms`, lh.totalBlockingTimeMs < 200),
    row('Speed index (simulated phone)', '', `${(lh.speedIndexMs / 1000).toFixed(1)} s`),
    row('Transferred, first start', '< 3 MB', `${(lh.bytesTransferred / 1e6).toFixed(2)} MB (index.wasm ${kb(byFile('index.wasm'))}, index.data ${kb(byFile('index.data'))}, index.js ${kb(byFile('index.js'))})`, lh.bytesTransferred < 3e6),
    row('Processor at rest, all browser processes', '< 1 %', `${rest.gamePercent.toFixed(2)} % (static page ${rest.staticPercent.toFixed(2)} %, empty animation loop ${rest.emptyLoopPercent.toFixed(2)} %)`, rest.gamePercent < 1),
    row('Navigation to first drawn frame, first visit', '< 300 ms', `${Math.round(frames.firstVisit.firstFrameMs)} ms (${frames.firstVisit.all.join(', ')})`, frames.firstVisit.firstFrameMs < 300),
    row('Navigation to first drawn frame, from the service worker', '< 300 ms', `${Math.round(frames.serviceWorkerStart.firstFrameMs)} ms (${frames.serviceWorkerStart.all.join(', ')})`, frames.serviceWorkerStart.firstFrameMs < 300),
    row('Game::Start in the page, first visit', '', `${frames.firstVisit.gameStartMs.toFixed(0)} ms`),
    row('Game::Start in the page, from the service worker', '', `${frames.serviceWorkerStart.gameStartMs.toFixed(0)} ms`),
    row('The start\'s steps, first visit', '', steps(frames.firstVisit.stepsMs)),
    row('The start\'s steps, from the service worker', '', steps(frames.serviceWorkerStart.stepsMs)),
    row('Main-thread tasks over 50 ms (simulated phone)', '', `${lh.longTasks.length}: ${lh.longTasks.map((t) => Math.round(t.durationMs)).join(', ')} ms`),
  ];
  const table = lines.join('\n');
  fs.writeFileSync(path.join(out, 'web.md'), `${table}\n`);
  console.log(table);
  console.log(`\nLighthouse audits below full marks (median run): ${lh.failing.join(', ')}`);
} finally {
  server.stop();
}
