// The web build in a real browser: Debian's Chromium, driven by Playwright, opens the page from
// a local static server and plays it as a person would, by tapping and clicking the canvas.
// Where to tap comes from the page's read-only probe (Module.picquiz, see
// src/platform/web_backend.cpp): the screen rectangle of a node and the current level.
//
// Settings (environment): PICQUIZ_WEB_SITE, the built page (default build-web/site);
// PICQUIZ_WEB_ARTEFACTS, where screenshots go (default build-web/test-artefacts);
// PICQUIZ_CHROMIUM, the browser (default: chromium on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const site = process.env.PICQUIZ_WEB_SITE || path.join(root, 'build-web', 'site');
const artefacts = process.env.PICQUIZ_WEB_ARTEFACTS || path.join(root, 'build-web', 'test-artefacts');
const phone = { viewport: { width: 360, height: 760 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const desktop = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };

let server;
let url;
let browser;

function findChromium() {
  if (process.env.PICQUIZ_CHROMIUM) return process.env.PICQUIZ_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), and PICQUIZ_CHROMIUM is not set');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForServer(address, ms) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const r = await fetch(address);
      if (r.ok) return;
    } catch {
      // Not listening yet.
    }
    if (Date.now() > end) throw new Error(`the static server did not answer at ${address}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A page of the game with everything the page reports kept for the checks.
async function openGame(context) {
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.goto(url);
  await waitStarted(page);
  return page;
}

async function waitStarted(page) {
  await page.waitForFunction(() => window.Module && Module.picquiz && Module.picquiz.state().started, null, { timeout: 60000 });
  await page.waitForSelector('#loading.done', { state: 'attached', timeout: 10000 });
}

const probe = (page, what, arg) => page.evaluate(([w, a]) => Module.picquiz[w](a), [what, arg]);

// The keys that spell the answer: one unused key per letter, in order; spaces only split slots.
function keysFor(level) {
  const used = new Set();
  return [...level.answer].filter((c) => c !== ' ').map((c) => {
    const i = [...level.keyboard].findIndex((k, j) => k === c && !used.has(j));
    assert.ok(i >= 0, `no key left for "${c}" of ${level.answer} on ${level.keyboard}`);
    used.add(i);
    return i;
  });
}

// The centre of a node in page pixels, from its rectangle on the canvas.
async function centreOf(page, nodePath) {
  const node = await probe(page, 'node', nodePath);
  assert.ok(node, `no node ${nodePath}`);
  assert.equal(node.shown, true, `${nodePath} is not shown`);
  const box = await page.locator('#canvas').boundingBox();
  const [x, y, w, h] = node.rect;
  return { x: box.x + x + w / 2, y: box.y + y + h / 2, node };
}

async function waitForLevelAfter(page, before) {
  await page.waitForFunction(
    (b) => {
      const l = Module.picquiz.level();
      return l && (l.pack !== b.pack || l.level !== b.level) && Module.picquiz.state().idle;
    },
    before,
    { timeout: 15000 },
  );
  return probe(page, 'level');
}

// Solves the current level with `tap` and checks that every tap used the key it aimed at.
async function solve(page, tap) {
  const level = await probe(page, 'level');
  const keys = keysFor(level);
  for (const [n, i] of keys.entries()) {
    const { x, y, node } = await centreOf(page, level.keys[i]);
    assert.equal(node.interactable, true, `key ${i} was used before it was tapped`);
    await tap(x, y);
    if (n < keys.length - 1) {
      // The key is spent once its letter is in a slot: proof that the tap reached that key.
      await page.waitForFunction((p) => Module.picquiz.node(p).interactable === false, level.keys[i], { timeout: 5000 });
    }
  }
  return level;
}

const completeKey = (level) => `Complete${level.pack} ${level.level}`;

// The label of the bottom bar's play button, wherever the scene puts the bar.
async function playLabel(page) {
  const paths = await probe(page, 'paths');
  const label = paths.find((p) => p.endsWith('/Gameplay Button/Text'));
  assert.ok(label, 'no "Gameplay Button/Text" in the scene');
  return (await probe(page, 'node', label)).text;
}

// Taps the shown node whose path ends with `suffix`, once the popup that holds it has opened.
async function tapWhenShown(page, suffix, tap) {
  const paths = await probe(page, 'paths');
  const target = paths.find((p) => p.endsWith(suffix));
  assert.ok(target, `no node ending in "${suffix}" in the scene`);
  await page.waitForFunction((p) => Module.picquiz.node(p).shown, target, { timeout: 5000 });
  await page.waitForTimeout(1000);   // the popup's opening tween
  const { x, y } = await centreOf(page, target);
  await tap(x, y);
}

const texts = (language) =>
  JSON.parse(fs.readFileSync(path.join(root, 'assets', 'Localization', `${language}.json`), 'utf8'));

function assertNoProblems(page) {
  assert.deepEqual(page.problems, [], 'the page reported errors');
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `${site}/index.html is missing: run scripts/web-build.sh`);
  fs.mkdirSync(artefacts, { recursive: true });
  const port = await freePort();
  url = `http://127.0.0.1:${port}/`;
  server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', site], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  server.stderr.on('data', () => {});   // request lines; drained so the server never blocks
  await waitForServer(url, 15000);
  const args = [
    // Headless Chromium has no GPU here: WebGL runs on SwiftShader.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
  ];
  // The sandbox cannot start as root; everywhere else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: findChromium(), args, headless: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('phone: the page fills the window in portrait with the game letterboxed at 9:16', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const box = await page.locator('#canvas').boundingBox();
    // 360 × 760 is taller than 9:16: the full width, centred vertically.
    assert.ok(Math.abs(box.width - 360) < 1, `canvas width ${box.width}`);
    assert.ok(Math.abs(box.height - 640) < 1, `canvas height ${box.height}`);
    assert.ok(Math.abs(box.y - (760 - box.height) / 2) < 1, `canvas top ${box.y}`);
    // SDL draws in device pixels, so a phone's screen gets a sharp picture.
    const backing = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(backing, [720, 1280]);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(191, 232, 240)');
    // The saved game lives in the browser's storage, and the new game wrote its first keys there.
    const state = await probe(page, 'state');
    assert.equal(state.storePath, '/save/settings.db');
    await page.waitForFunction(() => Module.picquizSave.synced > 0 && !Module.picquizSave.busy, null, { timeout: 5000 });
    // An English browser: the English texts.
    assert.equal(await playLabel(page), texts('EN').menu.gameplay);

    // Two fingers on the screen are two pointers for the game. Held on the empty strip above
    // the progress bar, where they press nothing.
    const cdp = await context.newCDPSession(page);
    const y = box.y + 8;
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchStart',
      touchPoints: [{ x: box.x + box.width * 0.25, y, id: 1 }, { x: box.x + box.width * 0.75, y, id: 2 }],
    });
    await page.waitForFunction(() => Module.picquiz.state().touches === 2, null, { timeout: 5000 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => Module.picquiz.state().touches === 0, null, { timeout: 5000 });
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('phone: tapping the answer solves the level, the next one slides in, and a reload keeps it', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const first = await solve(page, (x, y) => page.touchscreen.tap(x, y));
    const next = await waitForLevelAfter(page, first);
    assert.equal(next.pack, first.pack, 'the first level of a pack leads to the next level of the same pack');
    assert.equal(next.level, first.level + 1);
    let state = await probe(page, 'state');
    assert.equal(state.store[completeKey(first)], 1);
    // The new level's keys are back on the board, ready for taps.
    const key = await probe(page, 'node', next.keys[keysFor(next)[0]]);
    assert.equal(key.shown, true);
    assert.equal(key.interactable, true);
    await page.screenshot({ path: path.join(artefacts, 'play-360x760.png'), scale: 'css' });
    await page.screenshot({ path: path.join(artefacts, 'play-360x760@2x.png') });

    // Like closing the tab and opening it again: only IndexedDB carries the game over.
    await page.reload();
    await waitStarted(page);
    const again = await probe(page, 'level');
    assert.deepEqual({ pack: again.pack, level: again.level }, { pack: next.pack, level: next.level });
    state = await probe(page, 'state');
    assert.equal(state.store[completeKey(first)], 1);
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('phone: the page runs with the developer panel off: the tap stages on the version and the title do nothing', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const tap = (x, y) => page.touchscreen.tap(x, y);
    await tapWhenShown(page, 'Bar/Settings Button', tap);
    const paths = await probe(page, 'paths');
    const version = paths.find((p) => p.endsWith('SettingsPopup/Version'));
    const title = paths.find((p) => p.endsWith('SettingsPopup/DevTitleArea'));
    const panel = paths.find((p) => p.endsWith('DevPanel/Panel'));
    assert.ok(version && title && panel, 'the settings have no version, title area or panel to try');
    await page.waitForFunction((p) => Module.picquiz.node(p).shown, version, { timeout: 5000 });
    await page.waitForTimeout(1000);   // the settings' opening slide
    // More taps than the development build needs for each stage.
    for (let i = 0; i < 8; i++) {
      const { x, y } = await centreOf(page, version);
      await tap(x, y);
    }
    for (let i = 0; i < 6; i++) {
      const { x, y } = await centreOf(page, title);
      await tap(x, y);
    }
    await page.waitForTimeout(1500);
    assert.equal((await probe(page, 'node', panel)).shown, false, 'the developer panel opened in the page');
    assert.equal((await probe(page, 'node', version)).shown, true, 'the settings closed: the taps did something');
    const state = await probe(page, 'state');
    assert.equal(Object.keys(state.store).filter((k) => k.startsWith('Unlock') && !k.startsWith('Unlock0 ')).length, 0);
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('desktop browser: the mouse and the keyboard play too', async () => {
  const context = await browser.newContext(desktop);
  try {
    const page = await openGame(context);
    const box = await page.locator('#canvas').boundingBox();
    // A wide window: the full height, centred across.
    assert.ok(Math.abs(box.height - 800) < 1 && Math.abs(box.width - 450) < 1, `canvas ${box.width} × ${box.height}`);
    assert.ok(Math.abs(box.x - (1280 - box.width) / 2) < 1, `canvas left ${box.x}`);

    const level = await probe(page, 'level');
    const keys = keysFor(level);
    // A letter typed on the keyboard spends a key with that face, as a tap would.
    const spent = () =>
      page.evaluate((l) => l.keys.filter((p) => Module.picquiz.node(p).interactable === false).length, level);
    assert.equal(await spent(), 0);
    await page.keyboard.press(level.answer[0]);
    await page.waitForFunction((l) => l.keys.some((p) => Module.picquiz.node(p).interactable === false), level, { timeout: 5000 });
    assert.equal(await spent(), 1);
    // Backspace takes it back.
    await page.keyboard.press('Backspace');
    await page.waitForFunction((l) => l.keys.every((p) => Module.picquiz.node(p).interactable === true), level, { timeout: 5000 });

    // The window changes shape: the canvas follows, and so do the places that clicks land on.
    await page.setViewportSize({ width: 900, height: 1000 });
    await page.waitForFunction(() => Module.canvas.height === 1000 && Math.abs(Module.canvas.width - 562.5) <= 1, null, {
      timeout: 5000,
    });
    for (const i of keys) {
      const { x, y } = await centreOf(page, level.keys[i]);
      await page.mouse.click(x, y);
    }
    const next = await waitForLevelAfter(page, level);
    assert.equal(next.level, level.level + 1);
    assert.equal((await probe(page, 'state')).store[completeKey(level)], 1);
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('the browser\'s language chooses the game\'s: a Russian browser gets the Russian texts', async () => {
  const context = await browser.newContext({ ...phone, locale: 'ru-RU' });
  try {
    const page = await openGame(context);
    const russian = texts('RU').menu.gameplay;
    assert.notEqual(russian, texts('EN').menu.gameplay);
    assert.equal(await playLabel(page), russian);
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('phone: resetting the progress ends the game, and the page starts afresh with nothing kept', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const tap = (x, y) => page.touchscreen.tap(x, y);
    const first = await solve(page, tap);
    await waitForLevelAfter(page, first);
    assert.equal((await probe(page, 'state')).store[completeKey(first)], 1);

    await tapWhenShown(page, '/Settings Button', tap);
    await tapWhenShown(page, '/Panel/Progress', tap);
    // The game ends itself right after clearing the store; in a tab that is a fresh start.
    const restarted = page.waitForEvent('load', { timeout: 15000 });
    await tapWhenShown(page, 'ProgressPopup/Panel/Ok', tap);
    await restarted;
    await waitStarted(page);
    const level = await probe(page, 'level');
    assert.deepEqual({ pack: level.pack, level: level.level }, { pack: 0, level: 0 });
    const state = await probe(page, 'state');
    assert.equal(state.store[completeKey(first)], undefined, 'the solved level survived the reset');
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});
