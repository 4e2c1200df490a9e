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
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { findChromium, freePort } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const site = process.env.PICQUIZ_WEB_SITE || path.join(root, 'build-web', 'site');
const artefacts = process.env.PICQUIZ_WEB_ARTEFACTS || path.join(root, 'build-web', 'test-artefacts');
const phone = { viewport: { width: 360, height: 760 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const desktop = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 };
// How long a wait for something the game does in answer to one input may take: a slow machine
// (two cores, a test build beside it, WebGL on the processor) takes seconds where a phone takes
// a frame; the check is that it happens, not how soon.
const answerMs = 15000;
// The page's own server: it sends the headers that let the game run in a worker beside the page.
const serveScript = path.join(root, 'web', 'serve.py');

let server;
let url;
let browser;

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

// The canvas's backing size as the page sees it. The game draws on the canvas from its worker,
// and the page's element takes the size of the worker's canvas only when a frame of that size
// reaches the screen, a moment after the start: wait (up to answerMs) for the size looked for, then
// give whatever it is, for the test to compare.
async function backingSize(page, [width, height]) {
  await page.waitForFunction(([w, h]) => Module.canvas.width === w && Module.canvas.height === h, [width, height], { timeout: answerMs })
    .catch(() => {});
  return page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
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
      await page.waitForFunction((p) => Module.picquiz.node(p).interactable === false, level.keys[i], { timeout: answerMs });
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
  await page.waitForFunction((p) => Module.picquiz.node(p).shown, target, { timeout: answerMs });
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
  server = spawn('python3', [serveScript, '--port', String(port), '--bind', '127.0.0.1', '--directory', site], {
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

test('phone: the game fills the whole window in portrait, in the device\'s pixels', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const box = await page.locator('#canvas').boundingBox();
    // 360 × 760 is taller than 9:16: the game takes the whole of it, edge to edge.
    assert.ok(Math.abs(box.width - 360) < 1, `canvas width ${box.width}`);
    assert.ok(Math.abs(box.height - 760) < 1, `canvas height ${box.height}`);
    assert.ok(Math.abs(box.x) < 1 && Math.abs(box.y) < 1, `canvas at ${box.x}, ${box.y}`);
    // SDL draws in device pixels, so a phone's screen gets a sharp picture.
    const backing = await backingSize(page, [720, 1520]);
    assert.deepEqual(backing, [720, 1520]);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(191, 232, 240)');
    // The saved game lives in the browser's storage, and the new game wrote its first keys there.
    const state = await probe(page, 'state');
    assert.equal(state.storePath, '/save/settings.db');
    await page.waitForFunction(() => Module.picquizSave.synced > 0 && !Module.picquizSave.busy, null, { timeout: answerMs });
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
    await page.waitForFunction(() => Module.picquiz.state().touches === 2, null, { timeout: answerMs });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => Module.picquiz.state().touches === 0, null, { timeout: answerMs });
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
    await page.waitForFunction((p) => Module.picquiz.node(p).shown, version, { timeout: answerMs });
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
    // A wide window: the whole of it, the game a portrait column in the middle of the canvas.
    assert.ok(Math.abs(box.height - 800) < 1 && Math.abs(box.width - 1280) < 1, `canvas ${box.width} × ${box.height}`);
    const bar = await probe(page, 'node', 'Bar');
    assert.ok(Math.abs(bar.rect[0] + bar.rect[2] / 2 - 640) < 1 && Math.abs(bar.rect[2] - 450) < 1, `the bar at ${bar.rect}`);

    const level = await probe(page, 'level');
    const keys = keysFor(level);
    // A letter typed on the keyboard spends a key with that face, as a tap would.
    const spent = () =>
      page.evaluate((l) => l.keys.filter((p) => Module.picquiz.node(p).interactable === false).length, level);
    assert.equal(await spent(), 0);
    await page.keyboard.press(level.answer[0]);
    await page.waitForFunction((l) => l.keys.some((p) => Module.picquiz.node(p).interactable === false), level, { timeout: answerMs });
    assert.equal(await spent(), 1);
    // Backspace takes it back.
    await page.keyboard.press('Backspace');
    await page.waitForFunction((l) => l.keys.every((p) => Module.picquiz.node(p).interactable === true), level, { timeout: answerMs });

    // The window changes shape: the canvas follows, and so do the places that clicks land on.
    await page.setViewportSize({ width: 900, height: 1000 });
    await page.waitForFunction(() => Module.canvas.height === 1000 && Module.canvas.width === 900, null, {
      timeout: answerMs,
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

// ---- The installable web app: manifest, service worker, offline, new versions ----

// A static server of its own on a folder of its own, which a test can stop (the network gone)
// and start again on the same port. `plain`: a server that sends no isolation headers.
async function serveFolder(dir, port, plain = false) {
  const p = port || (await freePort());
  const command = plain ? ['-m', 'http.server', String(p), '--bind', '127.0.0.1', '--directory', dir]
    : [serveScript, '--port', String(p), '--bind', '127.0.0.1', '--directory', dir];
  const child = spawn('python3', command, {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  child.stderr.on('data', () => {});
  const address = `http://127.0.0.1:${p}/`;
  await waitForServer(address, 15000);
  return {
    url: address,
    port: p,
    stop: () => new Promise((resolve) => {
      child.once('exit', resolve);
      child.kill();
    }),
  };
}

// A copy of the built site in a temporary folder, for a test that publishes a new version.
function copySite() {
  const dir = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), 'picquiz-site-'));
  fs.cpSync(site, dir, { recursive: true, filter: (f) => !f.endsWith('.gz') && !f.endsWith('.br') });
  return dir;
}

function finishSite(dir) {
  const r = spawnSync('python3', [path.join(root, 'web', 'finish_site.py'), dir, '--no-compress'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
}

const versionOf = (html) => /<meta name="picquiz-version" content="([^"]*)"/.exec(html)[1];

// Width and height from a PNG's header.
function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is not a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

// Keeps retrying `f` across the page's own reloads until it returns something true.
async function eventually(page, f, arg, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const v = await page.evaluate(f, arg);
      if (v) return v;
    } catch {
      // The page is between two documents.
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// A browser profile of its own: Chromium judges installability only outside incognito contexts.
async function launchProfile() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'picquiz-profile-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--no-first-run', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, { executablePath: findChromium(), args, headless: true, ...phone });
  const page = context.pages()[0] || (await context.newPage());
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  return { context, page, close: async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

test('web app: on a server that sends no isolation headers, the service worker adds them: one reload, and the game runs', async () => {
  const dir = copySite();
  const server = await serveFolder(dir, 0, true);
  const { page, close } = await launchProfile();
  try {
    let documents = 0;
    page.on('framenavigated', (f) => { if (f === page.mainFrame()) documents++; });
    await page.goto(server.url);
    await eventually(page, () => window.Module && Module.picquiz && Module.picquiz.state().started, null, 60000, 'a start after the reload');
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true, 'the page is not isolated');
    assert.equal(documents, 2, 'the page should have loaded exactly twice: once plain, once isolated');
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'no worker controls the page');
    assert.ok(await page.evaluate(() => document.getElementById('loading').classList.contains('done')));
    assertNoProblems(page);
  } finally {
    await close();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('web app: the manifest is valid, the worker takes control, the page is installable, and offline it starts with the progress kept', async () => {
  const dir = copySite();
  let server = await serveFolder(dir);
  const { context, page, close } = await launchProfile();
  try {
    await page.goto(server.url);
    await waitStarted(page);

    // The manifest, as the page names it.
    const manifest = await page.evaluate(() => fetch(document.querySelector('link[rel="manifest"]').href).then((r) => r.json()));
    const style = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'art', 'style.json'), 'utf8'));
    assert.equal(manifest.name, 'Picture Quiz');
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, `short name "${manifest.short_name}"`);
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'portrait');
    assert.equal(manifest.start_url, './');
    assert.equal(manifest.theme_color, style.palette.primary);
    assert.equal(manifest.background_color, style.palette.background);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content), manifest.theme_color);
    const sizes = new Set();
    for (const icon of manifest.icons) {
      const [w, h] = pngSize(path.join(dir, icon.src));
      assert.equal(`${w}x${h}`, icon.sizes, `${icon.src} is not the size the manifest says`);
      sizes.add(`${icon.purpose}:${icon.sizes}`);
    }
    for (const want of ['any:192x192', 'any:512x512', 'maskable:512x512']) assert.ok(sizes.has(want), `no ${want} icon`);

    // The worker takes the page over on the first visit, and Chromium finds nothing in the way.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    const cdp = await context.newCDPSession(page);
    const parsed = await cdp.send('Page.getAppManifest');
    assert.deepEqual(parsed.errors, [], 'the manifest has errors');
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    const first = await solve(page, (x, y) => page.touchscreen.tap(x, y));
    const next = await waitForLevelAfter(page, first);
    await page.waitForFunction(() => Module.picquizSave.synced > 0 && !Module.picquizSave.busy, null, { timeout: answerMs });

    // No network at all: the server is gone. The game still starts, where the player left it.
    await server.stop();
    await page.reload();
    await waitStarted(page);
    const again = await probe(page, 'level');
    assert.deepEqual({ pack: again.pack, level: again.level }, { pack: next.pack, level: next.level });
    assert.equal((await probe(page, 'state')).store[completeKey(first)], 1);
    assertNoProblems(page);
    server = null;
  } finally {
    await close();
    if (server) await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('web app: a new version replaces the old one at the next start, whole, and the saved game stays', async () => {
  const dir = copySite();
  const server = await serveFolder(dir);
  const { page, close } = await launchProfile();
  try {
    await page.goto(server.url);
    await waitStarted(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    const oldVersion = versionOf(fs.readFileSync(path.join(dir, 'index.html'), 'utf8'));
    const first = await solve(page, (x, y) => page.touchscreen.tap(x, y));
    await waitForLevelAfter(page, first);
    await page.waitForFunction(() => Module.picquizSave.synced > 0 && !Module.picquizSave.busy, null, { timeout: answerMs });

    // Publish: a changed page is a new version, with new addresses for all its files.
    const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(dir, 'index.html'), html.replace('</head>', '<meta name="picquiz-build" content="2">\n</head>'));
    finishSite(dir);
    const newVersion = versionOf(fs.readFileSync(path.join(dir, 'index.html'), 'utf8'));
    assert.notEqual(newVersion, oldVersion);

    // The start after publishing may still play the old version, while the new one installs
    // beside it, all its files or none, and takes over.
    await page.reload();
    await eventually(page, () => Module.picquiz && Module.picquiz.state().started, null, 30000, 'a start after publishing');
    await eventually(page, (v) => caches.keys().then((k) => k.length === 1 && k[0] === `picquiz-${v}`), newVersion, 30000,
      'the new version to replace the old one in the cache');

    // The next start is the new version: every file the page loads is of that version.
    const loaded = [];
    page.on('response', (r) => loaded.push(r.url()));
    await page.reload();
    await waitStarted(page);
    assert.notEqual(await page.evaluate(() => document.querySelector('meta[name="picquiz-build"]')), null, 'the old page started');
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="picquiz-version"]').content), newVersion);
    const code = loaded.filter((u) => /index\.(js|wasm|data)/.test(u));
    assert.ok(code.length >= 3, `the page loaded ${code.join(', ')}`);
    const mixed = code.filter((u) => !u.endsWith(`?v=${newVersion}`));
    assert.deepEqual(mixed, [], 'files of another version');
    // An address of the old version gets no answer at all: nothing can mix the two.
    const old = await page.evaluate((v) => fetch(`index.data?v=${v}`).then((r) => r.status, () => 'refused'), oldVersion);
    assert.equal(old, 'refused');
    assert.equal((await probe(page, 'state')).store[completeKey(first)], 1, 'the saved game was lost');
  } finally {
    await close();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// ---- The page at rest and the page's own messages ----

test('phone: a page at rest runs no frame; a tap wakes it, and once everything stops it rests again', async () => {
  const context = await browser.newContext(phone);
  try {
    // Every animation frame that anything on the page asks for, counted, and those that the
    // game's loop asks for in its worker.
    await context.addInitScript(() => {
      const ask = window.requestAnimationFrame.bind(window);
      window.animationFramesAsked = 0;
      window.requestAnimationFrame = (f) => { window.animationFramesAsked++; return ask(f); };
    });
    const page = await openGame(context);
    const counts = () => page.evaluate(() => [window.animationFramesAsked, Module.picquizLoop.asked, Module.picquizLoop.frames]);
    // The start-up hint grant runs at 0.7 s; after that nothing is due.
    await page.waitForTimeout(1500);
    const [asked0, loopAsked0, frames0] = await counts();
    assert.ok(loopAsked0 > 0, 'the loop asked for no animation frame at all');
    await page.waitForTimeout(2000);
    assert.deepEqual(await counts(), [asked0, loopAsked0, frames0], 'frames ran while nothing moved');

    const level = await probe(page, 'level');
    const { x, y } = await centreOf(page, level.keys[keysFor(level)[0]]);
    await page.touchscreen.tap(x, y);
    await page.waitForFunction((p) => Module.picquiz.node(p).interactable === false, level.keys[keysFor(level)[0]], { timeout: answerMs });
    const [, , frames1] = await counts();
    assert.ok(frames1 > frames0, 'the tap ran no frame');
    // The key's flight to its slot ends, and the page rests again.
    await page.waitForTimeout(1500);
    const rest = await counts();
    await page.waitForTimeout(1500);
    assert.deepEqual(await counts(), rest, 'frames still ran after the move ended');
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('phone: the start runs in steps, each in a task of its own, and the first frame follows the last', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    await page.waitForFunction(() => Module.picquiz.state().firstFrameMs > 0, null, { timeout: 10000 });
    const state = await probe(page, 'state');
    const steps = state.startSteps;
    assert.deepEqual(steps.map((s) => s.step), ['canvas', 'load', 'begin', 'pictures', 'renderer', 'first frame']);
    for (const s of steps) assert.ok(Number.isFinite(s.ms) && s.ms >= 0, `${s.step} took ${s.ms} ms`);
    // Each loop call is a task of its own (an animation frame, a timer or a message), so a step
    // in a later call let the browser run what it had waiting in between.
    const call = Object.fromEntries(steps.map((s) => [s.step, s.call]));
    assert.ok(call.canvas < call.load && call.load < call.begin && call.begin < call.pictures && call.pictures < call.renderer,
      `steps shared a task: ${JSON.stringify(steps)}`);
    assert.equal(call['first frame'], call.renderer, 'the first frame waited for another task after the renderer');
    const ms = (name) => steps.find((s) => s.step === name).ms;
    assert.ok(Math.abs(state.startMs - (ms('load') + ms('begin'))) < 1e-6, 'startMs is not the load and the start-up hooks');
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('the page: a main landmark, a description, zoom allowed, and a title in the player\'s language', async () => {
  for (const [locale, title, lang] of [['en-GB', 'Picture Quiz', 'en'], ['ru-RU', 'Загадки в картинках', 'ru']]) {
    const context = await browser.newContext({ ...phone, locale });
    try {
      const page = await openGame(context);
      const look = await page.evaluate(() => ({
        title: document.title,
        lang: document.documentElement.lang,
        main: document.querySelectorAll('main').length,
        canvasInMain: !!document.querySelector('main #canvas'),
        description: (document.querySelector('meta[name="description"]') || {}).content || '',
        viewport: document.querySelector('meta[name="viewport"]').content,
        noscript: (document.querySelector('noscript') || {}).textContent || '',
      }));
      assert.equal(look.title, title, locale);
      assert.equal(look.lang, lang, locale);
      assert.equal(look.main, 1);
      assert.ok(look.canvasInMain);
      assert.ok(look.description.length > 50, `description "${look.description}"`);
      assert.doesNotMatch(look.viewport, /user-scalable\s*=\s*no|maximum-scale/);
      assert.match(look.noscript, /JavaScript/);
      assertNoProblems(page);
    } finally {
      await context.close();
    }
  }
});

test('the page says so, instead of going blank, when the browser lacks WebAssembly or storage', async () => {
  const cases = [
    { what: 'no WebAssembly', locale: 'en-US', init: () => { delete window.WebAssembly; },
      where: '#status', says: /no WebAssembly/, starts: false },
    { what: 'no WebAssembly, Russian', locale: 'ru-RU', init: () => { delete window.WebAssembly; },
      where: '#status', says: /нет WebAssembly/, starts: false },
    { what: 'no IndexedDB', locale: 'en-US', init: () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); },
      where: '#notice', says: /progress will be lost/, starts: true },
  ];
  for (const c of cases) {
    const context = await browser.newContext({ ...phone, locale: c.locale });
    try {
      await context.addInitScript(c.init);
      const page = await context.newPage();
      await page.goto(url);
      await page.waitForFunction((w) => { const e = document.querySelector(w); return e && !e.hidden && e.textContent.length > 20; },
        c.where, { timeout: 30000 });
      const text = await page.locator(c.where).textContent();
      assert.match(text, c.says, c.what);
      assert.ok(await page.locator(c.where).isVisible(), `${c.what}: the message is not shown`);
      if (c.starts) {
        await waitStarted(page);
        // The game plays on, in memory.
        await page.waitForFunction(() => Module.picquiz.state().store.NowPack !== undefined, null, { timeout: answerMs });
      } else {
        await page.waitForTimeout(1000);
        assert.equal(await page.evaluate(() => !!(window.Module && Module.picquiz)), false, `${c.what}: the game started`);
        assert.match(await page.locator('#status').textContent(), c.says, `${c.what}: the message was replaced`);
      }
    } finally {
      await context.close();
    }
  }
});

test('phone: a full browser storage is named on the page, and the game plays on', async () => {
  const context = await browser.newContext(phone);
  try {
    // While window.storageFull is set, IndexedDB refuses every write as a full storage does.
    await context.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      };
    });
    const page = await openGame(context);
    const tap = (x, y) => page.touchscreen.tap(x, y);
    await page.evaluate(() => { window.storageFull = true; });
    // Solving a level writes it to the store, and the store to IndexedDB, which is full.
    const first = await solve(page, tap);
    await waitForLevelAfter(page, first);
    await page.waitForFunction(() => Module.picquizSave.failed > 0, null, { timeout: 10000 });
    await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: answerMs });
    assert.match(await page.locator('#notice').textContent(), /storage is full/);
    assert.ok(await page.locator('#notice').isVisible());
    assert.equal((await probe(page, 'state')).store[completeKey(first)], 1, 'the game lost what it could not write out');
    // Room again: the next level's write goes through, and the notice goes.
    await page.evaluate(() => { window.storageFull = false; });
    const second = await solve(page, tap);
    await waitForLevelAfter(page, second);
    await page.waitForFunction(() => document.getElementById('notice').hidden, null, { timeout: 10000 });
    // Both levels reached IndexedDB: a fresh start has them.
    await page.reload();
    await waitStarted(page);
    const store = (await probe(page, 'state')).store;
    assert.equal(store[completeKey(first)], 1);
    assert.equal(store[completeKey(second)], 1);
  } finally {
    await context.close();
  }
});

test('phone: a write-out keeps the save folder as it was when written, though it changes before IndexedDB has it', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    await page.waitForFunction(() => Module.picquizSave.synced > 0 && !Module.picquizSave.busy, null, { timeout: answerMs });
    // The game writes on its own thread: its next write can reach the file while IndexedDB is
    // still taking the last one. A file of the save folder stands in for the store here.
    const kept = await page.evaluate(async () => {
      const save = Module.picquizSave;
      const file = save.dir + '/write-out-check';
      const settled = (count) => new Promise((resolve) => {
        const look = () => (save.synced > count && !save.busy ? resolve() : setTimeout(look, 10));
        look();
      });
      const stored = async () => {
        const db = await new Promise((resolve, reject) => {
          const open = indexedDB.open(save.dir);
          open.onsuccess = () => resolve(open.result);
          open.onerror = () => reject(open.error);
        });
        try {
          return await new Promise((resolve, reject) => {
            const get = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get(file);
            get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
            get.onerror = () => reject(get.error);
          });
        } finally {
          db.close();
        }
      };
      Module.FS.writeFile(file, 'as written');
      let count = save.synced;
      save.writeOut();
      Module.FS.writeFile(file, 'changed before IndexedDB had it');
      await settled(count);
      const first = await stored();
      Module.FS.unlink(file);
      count = save.synced;
      save.writeOut();
      await settled(count);
      return { first, afterRemoval: await stored() };
    });
    assert.deepEqual(kept, { first: 'as written', afterRemoval: null });
    assertNoProblems(page);
  } finally {
    await context.close();
  }
});

test('phone: a saved game that is not a database is set aside with a message, and the fresh one that follows is kept', async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context);
    const tap = (x, y) => page.touchscreen.tap(x, y);
    const first = await solve(page, tap);
    await waitForLevelAfter(page, first);
    // Resolves once IndexedDB has every write-out after the `n`th.
    const syncedNow = () => page.evaluate(() => Module.picquizSave.synced);
    const writtenSince = (n) => page.waitForFunction((c) => Module.picquizSave.synced > c && !Module.picquizSave.busy, n, { timeout: answerMs });
    // What a broken storage could leave: the store's file with something else in it, in IndexedDB.
    let n = await syncedNow();
    await page.evaluate(() => {
      Module.FS.writeFile('/save/settings.db', 'not a database: a few words where the saved game was');
      Module.picquizSave.writeOut();
    });
    await writtenSince(n);
    await page.reload();
    await waitStarted(page);
    const folder = await page.evaluate(() => Module.FS.readdir('/save'));
    const aside = folder.filter((f) => f.startsWith('settings.db.damaged-'));
    assert.equal(aside.length, 1, `the broken file is kept aside once: ${folder.join(', ')}`);
    assert.ok(page.problems.some((m) => m.includes('/save/settings.db') && m.includes(aside[0])),
      `the message names the file and where it went: ${page.problems.join(' | ')}`);
    assert.equal((await probe(page, 'state')).store[completeKey(first)], undefined, 'the fresh store holds nothing of the broken one');
    // The fresh store is a database again: a level solved now is there after the next start.
    const again = await probe(page, 'level');
    n = await syncedNow();
    await solve(page, tap);
    await waitForLevelAfter(page, again);
    await writtenSince(n);
    await page.reload();
    await waitStarted(page);
    assert.equal((await probe(page, 'state')).store[completeKey(again)], 1);
  } finally {
    await context.close();
  }
});

// The screens that players have, as a browser sees them: CSS pixels and a device pixel ratio.
const screens = [
  { w: 240, h: 400, dpr: 2 }, { w: 360, h: 640, dpr: 2 }, { w: 360, h: 640, dpr: 3 }, { w: 360, h: 800, dpr: 3 },
  { w: 360, h: 800, dpr: 4 }, { w: 768, h: 1024, dpr: 2 }, { w: 1024, h: 768, dpr: 2 }, { w: 1600, h: 900, dpr: 1 },
];

// Pure black pixels along the edges of a screenshot: what a canvas that does not fill the page,
// or a scene laid out for another shape, leaves.
function blackAtEdges(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let black = 0;
    const at = (x, y) => {
      const i = (y * c.width + x) * 4;
      if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0) black++;
    };
    for (let x = 0; x < c.width; x++) { at(x, 0); at(x, c.height - 1); }
    for (let y = 0; y < c.height; y++) { at(0, y); at(c.width - 1, y); }
    return black;
  }, png.toString('base64'));
}

for (const s of screens) {
  const name = `${s.w}x${s.h}@${s.dpr}`;
  test(`screen ${name}: the play screen, the grid and the settings fill it, with every button on it and keys for a finger`, async () => {
    const portrait = s.w <= s.h;
    const context = await browser.newContext({ viewport: { width: s.w, height: s.h }, deviceScaleFactor: s.dpr, isMobile: portrait, hasTouch: portrait });
    try {
      const page = await openGame(context);
      const backing = await backingSize(page, [s.w * s.dpr, s.h * s.dpr]);
      assert.deepEqual(backing, [s.w * s.dpr, s.h * s.dpr], 'the canvas draws in the device\'s pixels');
      await page.waitForFunction(() => Module.picquiz.state().idle, null, { timeout: 10000 });
      await page.waitForTimeout(1200);   // past the start-up grant
      const paths = await probe(page, 'paths');
      const bar = ['Bar/Settings Button', 'Bar/Levels Button', 'Bar/Gameplay Button', 'Bar/Hint Button'];
      const keys = paths.filter((p) => /^Gameplay\/PlayArea\/Keyboard\/Keys\/Key \(\d+\)$/.test(p));
      assert.equal(keys.length, 20);
      const inside = async (p) => {
        const n = await probe(page, 'node', p);
        const [x, y, w, h] = n.rect;
        assert.ok(x >= -0.5 && y >= -0.5 && x + w <= s.w + 0.5 && y + h <= s.h + 0.5, `${p} at ${n.rect} is not inside ${s.w} × ${s.h}`);
        return n;
      };
      for (const p of [...bar, ...keys]) await inside(p);
      // On a phone upright, 360 CSS pixels wide: keys as tall as a finger, as wide as ten to a
      // row allow; the bar's buttons a finger's size both ways.
      if (portrait && s.w >= 360 && s.w < 600) {
        for (const p of keys) {
          const [, , w, h] = (await probe(page, 'node', p)).rect;
          assert.ok(h >= 44 && w >= 0.85 * s.w / 10, `${p} is ${w} × ${h} CSS pixels`);
        }
        for (const p of bar) {
          const [, , w, h] = (await probe(page, 'node', p)).rect;
          assert.ok(w >= 44 && h >= 44, `${p} is ${w} × ${h} CSS pixels`);
        }
      }
      const states = [
        ['play', null],
        ['grid', 'Bar/Levels Button'],
        ['settings', 'Bar/Settings Button'],
      ];
      for (const [state, button] of states) {
        if (button) {
          const { x, y } = await centreOf(page, button);
          await (portrait ? page.touchscreen.tap(x, y) : page.mouse.click(x, y));
          await page.waitForTimeout(800);
          await page.waitForFunction(() => Module.picquiz.state().idle, null, { timeout: 10000 });
        }
        const png = await page.screenshot({ path: path.join(artefacts, `screen-${name}-${state}.png`) });
        assert.equal(await blackAtEdges(page, png), 0, `${state}: a bar the scene does not draw at an edge`);
        if (state === 'grid') await inside('Levels/Scroll');
      }
      assertNoProblems(page);
    } finally {
      await context.close();
    }
  });
}
