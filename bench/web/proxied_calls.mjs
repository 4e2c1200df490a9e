// Counts the calls that the game's worker hands to the page's thread during the start (the file
// system lives there, and so do the page's own calls), by function, with the time the page's
// thread spends in them and the files opened. Serves a copy of the built page whose index.js
// counts every call as the page's thread runs it, opens it in a fresh phone-sized Chromium
// (a first visit) and prints the counts once the game has started; with --reload, those of a
// reload that the service worker serves as well. Nothing here passes or fails.
//
//   node proxied_calls.mjs SITE [--reload]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium, servePage } from '../../web/test/support.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node proxied_calls.mjs SITE');
  process.exit(2);
}

// Emscripten's page-side entry for a worker's proxied JavaScript call; wrapped to count.
const entry = 'function _emscripten_receive_on_main_thread_js(index,numCallArgs,args){';
const counting = `function _emscripten_receive_on_main_thread_js(index,numCallArgs,args){
var c=self.picquizProxied||(self.picquizProxied={calls:{},ms:0,opened:[]});
var name=index<0?"EM_ASM":proxiedFunctionTable[index].name;
if(name==="___syscall_open"||name==="___syscall_stat64")c.opened.push(name.slice(10)+" "+UTF8ToString(GROWABLE_HEAP_F64()[args>>3]));
var t=performance.now();try{return picquizCountedReceive(index,numCallArgs,args)}finally{
var e=c.calls[name]||(c.calls[name]={n:0,ms:0});e.n++;e.ms+=performance.now()-t;c.ms+=performance.now()-t}}
function picquizCountedReceive(index,numCallArgs,args){`;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'picquiz-proxied-'));
fs.cpSync(site, dir, { recursive: true, filter: (f) => !f.endsWith('.gz') && !f.endsWith('.br') });
const js = fs.readFileSync(path.join(dir, 'index.js'), 'utf8');
if (!js.includes(entry)) throw new Error(`${site}/index.js has no ${entry}: not a threaded build of Emscripten 3.1`);
fs.writeFileSync(path.join(dir, 'index.js'), js.replace(entry, counting));

const server = await servePage(dir);
const url = server.url;
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: findChromium(), args, headless: true });
try {
  const context = await browser.newContext({ viewport: { width: 360, height: 760 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.picquiz && Module.picquiz.state().started, null, { timeout: 60000 });
  await report(page, 'a first visit');
  if (process.argv.includes('--reload')) {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await page.waitForTimeout(500);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.picquiz && Module.picquiz.state().started, null, { timeout: 60000 });
    await report(page, 'a start from the service worker');
  }
} finally {
  await browser.close();
  server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}

// Prints the counts of the page's start so far (each page load counts afresh).
async function report(page, what) {
  const r = await page.evaluate(() => ({ proxied: self.picquizProxied || { calls: {}, ms: 0, opened: [] }, state: Module.picquiz.state() }));
  const calls = Object.entries(r.proxied.calls).sort((a, b) => b[1].n - a[1].n);
  const total = calls.reduce((s, [, e]) => s + e.n, 0);
  console.log(`${what}: ${total} proxied calls to the page's thread during the start, ${r.proxied.ms.toFixed(1)} ms of the page's thread in them`);
  for (const [name, e] of calls) console.log(`  ${String(e.n).padStart(6)}  ${e.ms.toFixed(1).padStart(7)} ms  ${name}`);
  const opened = {};
  for (const o of r.proxied.opened) opened[o] = (opened[o] || 0) + 1;
  console.log('files opened or looked at:');
  for (const [o, n] of Object.entries(opened).sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(4)}  ${o}`);
  console.log('start steps:', JSON.stringify(r.state.startSteps), 'firstFrameMs', r.state.firstFrameMs, 'startMs', r.state.startMs);
}
