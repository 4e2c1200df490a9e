// Where a start's time goes, from Chromium's own trace of it: a first visit and a reload that the
// service worker serves, in fresh browser contexts, each traced from the navigation to the first
// drawn frame over the page's thread and the game's worker. For each it prints the files'
// downloads, the page's tasks over 12 ms (Lighthouse's simulated phone counts a task's time past
// 50 ms at four times this machine's: any task here over 12.5 ms blocks there) with what fills
// them, the worker's tasks, and the game's functions that V8 compiled on their first call, the
// slowest first. The traces go to OUT/*.json (chrome://tracing or Perfetto opens them); the
// summary to OUT/trace.md. Nothing here passes or fails. --profile adds V8's sampling profiler
// to the trace; --symbols names the functions from a symbol map (a second link of the same
// objects with --emit-symbol-map writes one and the same index.wasm).
//
//   node trace.mjs SITE OUT [--runs N] [--profile] [--symbols index.html.symbols]
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium, servePage } from '../../web/test/support.mjs';

const [site, out] = process.argv.slice(2, 4);
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const runs = Number(option('--runs', 2));
// Emscripten's symbol map (index of each function: its name), when the build wrote one.
const symbolsFile = option('--symbols', null);
if (!site || !out) {
  console.error('usage: node trace.mjs SITE OUT [--runs N] [--profile] [--symbols FILE]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.wasm',
  'disabled-by-default-v8.wasm.detailed', 'blink.user_timing', 'loading', 'toplevel', 'v8.execute', ...(process.argv.includes('--profile') ? ['disabled-by-default-v8.cpu_profiler'] : [])];
const quiet = ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
const asRoot = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

const names = new Map();
if (symbolsFile) {
  for (const line of fs.readFileSync(symbolsFile, 'utf8').split('\n')) {
    const at = line.indexOf(':');
    if (at > 0) names.set(Number(line.slice(0, at)), line.slice(at + 1));
  }
}

// The size in bytes of each function body of a WebAssembly module, by function index
// (imported functions first, as V8 numbers them).
function functionSizes(file) {
  const b = fs.readFileSync(file);
  let at = 8;
  const leb = () => {
    let result = 0, shift = 0, byte;
    do {
      byte = b[at++];
      result += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return result;
  };
  let imported = 0;
  const sizes = new Map();
  while (at < b.length) {
    const id = b[at++];
    const size = leb();
    const end = at + size;
    if (id === 2) {
      const count = leb();
      for (let i = 0; i < count; i++) {
        // Each name's length first: read before `at` moves past it.
        for (let name = 0; name < 2; name++) {
          const length = leb();
          at += length;
        }
        const kind = b[at++];
        if (kind === 0) { leb(); imported++; }
        else if (kind === 1) { at++; const flags = leb(); leb(); if (flags & 1) leb(); }
        else if (kind === 2) { const flags = leb(); leb(); if (flags & 1) leb(); }
        else if (kind === 3) { at += 2; }
        else if (kind === 4) { at++; leb(); }
      }
    } else if (id === 10) {
      const count = leb();
      for (let i = 0; i < count; i++) {
        const bodySize = leb();
        sizes.set(imported + i, bodySize);
        at += bodySize;
      }
    }
    at = end;
  }
  return sizes;
}
const sizes = functionSizes(path.join(site, 'index.wasm'));

const ms = (us) => us / 1000;
const round = (x) => Math.round(x * 10) / 10;

function summarise(trace, label, start) {
  const events = trace.traceEvents;
  const threadNames = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threadNames.set(`${e.pid}:${e.tid}`, e.args.name);
  const nav = events.filter((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame &&
    /^http/.test(e.args.data.documentLoaderURL || '')).sort((a, b) => a.ts - b.ts).pop();
  if (!nav) return `## ${label}\n\nno navigation in the trace\n`;
  const pid = nav.pid;
  const t0 = nav.ts;
  const rel = (ts) => round(ms(ts - t0));
  const thread = (e) => threadNames.get(`${e.pid}:${e.tid}`) || String(e.tid);
  const lines = [`## ${label}`, '', `first frame ${round(start.first)} ms, Game::Start ${round(start.start)} ms; steps: ${
    start.steps.map((s) => `${s.step} ${round(s.ms)}`).join(', ')}`, ''];

  // The downloads, from the renderer's own view.
  const sent = new Map();
  for (const e of events) {
    const d = e.args?.data;
    if (!d || !d.requestId) continue;
    const r = sent.get(d.requestId) || {};
    if (e.name === 'ResourceSendRequest') Object.assign(r, { url: d.url, sent: e.ts });
    if (e.name === 'ResourceReceiveResponse') Object.assign(r, { response: e.ts, fromServiceWorker: d.fromServiceWorker, fromCache: d.fromCache });
    if (e.name === 'ResourceFinish') Object.assign(r, { finished: d.finishTime ? d.finishTime * 1e6 : e.ts, bytes: d.encodedDataLength });
    sent.set(d.requestId, r);
  }
  lines.push('Files (ms from the navigation):', '');
  for (const r of [...sent.values()].filter((r) => r.url).sort((a, b) => a.sent - b.sent)) {
    const name = new URL(r.url).pathname.split('/').pop() || '(page)';
    lines.push(`- ${name}: asked ${rel(r.sent)}, answer ${r.response ? rel(r.response) : '?'}, done ${r.finished ? rel(r.finished) : '?'}${
      r.fromServiceWorker ? ' (service worker)' : ''}${r.fromCache ? ' (cache)' : ''}`);
  }
  lines.push('');

  // Complete events per thread of the page's process, each with the events inside it.
  const byThread = new Map();
  for (const e of events) {
    if (e.pid !== pid || e.ph !== 'X' || !e.dur) continue;
    const t = thread(e);
    if (!byThread.has(t)) byThread.set(t, []);
    byThread.get(t).push(e);
  }
  const inside = (list, task) => list.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur);
  const describe = (list, task) => {
    const totals = new Map();
    for (const e of inside(list, task)) {
      if (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask') continue;
      totals.set(e.name, (totals.get(e.name) || 0) + e.dur);
    }
    return [...totals].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([n, d]) => `${n} ${round(ms(d))}`).join(', ');
  };
  const tasksOf = (list) => list.filter((e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask')
    .filter((e, i, all) => !all.some((o) => o !== e && o.ts <= e.ts && o.ts + o.dur >= e.ts + e.dur && (o.ts < e.ts || o.dur > e.dur)));
  const end = t0 + start.first * 1000;
  for (const [t, list] of byThread) {
    if (!/CrRendererMain|DedicatedWorker/.test(t)) continue;
    const tasks = tasksOf(list).filter((e) => e.ts >= t0 && e.ts <= end);
    const busy = tasks.reduce((s, e) => s + e.dur, 0);
    const limit = /CrRendererMain/.test(t) ? 12000 : 4000;
    lines.push(`${t}: ${tasks.length} tasks to the first frame, ${round(ms(busy))} ms busy; those over ${limit / 1000} ms:`, '');
    for (const task of tasks.filter((e) => e.dur > limit)) {
      lines.push(`- at ${rel(task.ts)}, ${round(ms(task.dur))} ms: ${describe(list, task)}`);
    }
    lines.push('');
  }

  // What V8 did with WebAssembly, all threads of the process, by event name.
  const wasm = new Map();
  for (const e of events) {
    if (e.pid !== pid || e.ph !== 'X' || !/wasm/i.test(e.cat + e.name)) continue;
    const key = `${e.name} (${/CrRendererMain/.test(thread(e)) ? 'page' : /DedicatedWorker/.test(thread(e)) ? 'worker' : 'other threads'})`;
    const w = wasm.get(key) || { n: 0, dur: 0, first: e.ts, last: e.ts + e.dur };
    w.n++;
    w.dur += e.dur;
    w.first = Math.min(w.first, e.ts);
    w.last = Math.max(w.last, e.ts + (e.dur || 0));
    wasm.set(key, w);
  }
  lines.push('WebAssembly events (count, total ms, first start to last end from the navigation):', '');
  for (const [k, w] of [...wasm].sort((a, b) => b[1].dur - a[1].dur).slice(0, 20)) {
    lines.push(`- ${k}: ${w.n}, ${round(ms(w.dur))} ms, ${rel(w.first)}–${rel(w.last)}`);
  }
  lines.push('');

  // Functions compiled on their first call, in the worker, before the first frame.
  const lazy = events.filter((e) => e.pid === pid && e.ph === 'X' && /lazy/i.test(e.name) && e.ts <= end);
  const byFunction = new Map();
  for (const e of lazy) {
    const index = e.args?.func_index ?? e.args?.function_index ?? e.args?.index;
    const f = byFunction.get(index) || { dur: 0, n: 0, thread: thread(e) };
    f.dur += e.dur;
    f.n++;
    byFunction.set(index, f);
  }
  const lazyTotal = lazy.reduce((s, e) => s + e.dur, 0);
  const bySize = [...byFunction.keys()].reduce((s, i) => s + (sizes.get(i) || 0), 0);
  lines.push(`Compiled on the first call: ${byFunction.size} functions, ${round(ms(lazyTotal))} ms, ${Math.round(bySize / 1024)} KiB of code; the slowest:`, '');
  for (const [i, f] of [...byFunction].sort((a, b) => b[1].dur - a[1].dur).slice(0, 25)) {
    lines.push(`- ${i} ${names.get(i) || ''}: ${round(ms(f.dur))} ms, ${sizes.get(i) ?? '?'} bytes (${f.thread})`);
  }
  lines.push('');
  return lines.join('\n');
}

const readStart = () => {
  const s = Module.picquiz.state();
  return { first: s.firstFrameMs, start: s.startMs, steps: s.startSteps || [] };
};
const started = () => window.Module && Module.picquiz && Module.picquiz.state().firstFrameMs > 0;

const server = await servePage(site);
const browser = await chromium.launch({ executablePath: findChromium(), args: [...quiet, ...asRoot], headless: true });
const report = [];
try {
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 360, height: 760 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    for (const [label, go] of [['first visit', () => page.goto(server.url)], ['from the service worker', () => page.reload()]]) {
      if (label !== 'first visit') {
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
        await page.waitForTimeout(500);
      }
      await browser.startTracing(page, { categories });
      await go();
      await page.waitForFunction(started, null, { timeout: 60000 });
      const start = await page.evaluate(readStart);
      await page.waitForTimeout(200);
      const trace = JSON.parse((await browser.stopTracing()).toString());
      const file = `${label.replace(/ /g, '-')}-${i + 1}`;
      fs.writeFileSync(path.join(out, `${file}.json`), JSON.stringify(trace));
      report.push(summarise(trace, `${label}, run ${i + 1}`, start));
    }
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}
fs.writeFileSync(path.join(out, 'trace.md'), report.join('\n'));
console.log(report.join('\n'));
